// Tests of the text helpers: trimming, code page 932 conversion, tags, splitting, double-byte aware
// search and replace.
#include "web/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Code page 932 bytes of a few characters, spelled out so the tests do not depend on the converter.
const std::string kSmallA = "\x83\x40";         // ァ
const std::string kKatakanaA = "\x83\x41";      // ア
const std::string kKatakanaDi = "\x83\x61";     // ヂ
const std::string kKakaku = "\x89\xbf\x8a\x69"; // 価格

struct ConversionCase
{
    const char* name;
    std::string utf8;
    std::string cp932;
};

TEST(Utf8ToCp932, ConvertsWhatCodePage932HoldsAndMarksTheRest)
{
    const ConversionCase cases[] = {
        {"ascii", "abc 123 <div>", "abc 123 <div>"},
        {"empty", "", ""},
        {"hiragana and kanji", "価格", kKakaku},
        {"circled one", "①", "\x87\x40"},
        {"fullwidth tilde U+FF5E", "～", "\x81\x60"},
        {"fullwidth hyphen-minus U+FF0D", "－", "\x81\x7c"},
        {"ladder-form taka", "髙", "\xfb\xfc"},
        {"halfwidth katakana", "ｱ", "\xb1"},
        {"ideographic space", "　", "\x81\x40"},
        {"emoji", "a😀b", "a?b"},
        {"euro sign", "€1", "?1"},
        {"e acute", "caf\xc3\xa9", "caf?"},
        {"kanji outside the code page", "森鷗外", "\x90\x58?\x8a\x4f"},
        {"character beyond the basic plane", "𠮷野", "?\x96\xec"},
        {"invalid byte keeps the rest",
         "a\xff"
         "価格",
         "a?" + kKakaku},
        {"two stray continuation bytes", "\x80\x80x", "??x"},
        {"overlong slash", "\xc0\xafz", "??z"},
        {"encoded surrogate", "\xed\xa0\x80!",
         "??"
         "?!"},
        {"sequence cut off at the end", "a\xe3\x81", "a??"},
        {"lead byte followed by ascii",
         "\xe3"
         "abc",
         "?abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::Utf8ToCp932(c.utf8), c.cp932);
    }
}

TEST(Cp932ToUtf8, ConvertsAndMarksInvalidBytes)
{
    const ConversionCase cases[] = {
        {"ascii", "abc", "abc"},
        {"kanji", "価格", kKakaku},
        {"0x81 0x60 is the fullwidth tilde", "～", "\x81\x60"},
        {"circled one", "①", "\x87\x40"},
        {"halfwidth katakana", "ｱ", "\xb1"},
        {"undefined single byte", "a?b",
         "a\xa0"
         "b"},
        {"lead byte cut off at the end", "x?", "x\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::Cp932ToUtf8(c.cp932), c.utf8);
    }
}

TEST(Cp932Conversion, LongTextSurvivesBothWays)
{
    std::string utf8;
    for (int i = 0; i < 5000; ++i)
        utf8 += "商品説明①～－髙 ｱ abc\n";
    const std::string cp932 = web::Utf8ToCp932(utf8);
    EXPECT_EQ(cp932.find('?'), std::string::npos);
    EXPECT_EQ(web::Cp932ToUtf8(cp932), utf8);
}

TEST(Cp932Conversion, ThreadsConvertIndependently)
{
    auto work = [](const std::string& utf8, bool& ok) {
        const std::string cp932 = web::Utf8ToCp932(utf8);
        ok = true;
        for (int i = 0; i < 2000 && ok; ++i)
            ok = web::Utf8ToCp932(utf8) == cp932 && web::Cp932ToUtf8(cp932) == utf8;
    };
    bool firstOk = false;
    bool secondOk = false;
    std::thread first(work, std::string("価格①～ 100円"), std::ref(firstOk));
    std::thread second(work, std::string("出品者ｱｲｳ 髙橋"), std::ref(secondOk));
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

// The UTF-8 form of a code point of the basic plane (surrogates included, as ill-formed input).
std::string Utf8Of(std::uint32_t codePoint)
{
    std::string utf8;
    if (codePoint < 0x80) {
        utf8 += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return utf8;
}

// The table conversions against iconv itself: every code point of the basic plane alone, between
// other characters and all in one text; every byte and every pair of bytes back; and the texts
// that iconv refuses in part.
TEST(Cp932Table, GivesIconvsBytesForEveryCharacter)
{
    std::string all;
    int differing = 0;
    for (std::uint32_t codePoint = 0; codePoint <= 0xFFFF; ++codePoint) {
        const std::string alone = Utf8Of(codePoint);
        const std::string framed = "a" + alone + "\xe4\xbe\xa1" + alone + "z";
        all += alone;
        if (web::Utf8ToCp932(alone) != web::Utf8ToCp932ByIconv(alone) ||
            web::Utf8ToCp932(framed) != web::Utf8ToCp932ByIconv(framed)) {
            ADD_FAILURE() << "U+" << std::hex << codePoint;
            if (++differing > 20)
                return;
        }
    }
    EXPECT_EQ(web::Utf8ToCp932(all), web::Utf8ToCp932ByIconv(all));

    std::string every;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            every += pair;
            const std::string framed = "a" + pair + "\x89\xbf" + pair;
            if (web::Cp932ToUtf8(pair) != web::Cp932ToUtf8ByIconv(pair) ||
                web::Cp932ToUtf8(framed) != web::Cp932ToUtf8ByIconv(framed)) {
                ADD_FAILURE() << "bytes " << std::hex << lead << " " << trail;
                if (++differing > 20)
                    return;
            }
        }
        const std::string alone(1, static_cast<char>(lead));
        EXPECT_EQ(web::Cp932ToUtf8(alone), web::Cp932ToUtf8ByIconv(alone)) << std::hex << lead;
    }
    EXPECT_EQ(web::Cp932ToUtf8(every), web::Cp932ToUtf8ByIconv(every));
    EXPECT_EQ(web::Cp932ToUtf8(every.substr(1)), web::Cp932ToUtf8ByIconv(every.substr(1)));

    const char* const partly[] = {
        "\xff\xfe",
        "a\xc0\xaf",
        "\xed\xa0\x80\xed\xbf\xbf",
        "\xf0\x9f\x98\x80\xf0\x9f",
        "\xf4\x90\x80\x80",
        "\xf8\x88\x80\x80\x80",
        "\xe3\x81",
        "\xe3\x81\xe3\x81\x82",
        "\xc3",
        "\x80\xbf",
        "\xef\xbb\xbf\xe4\xbe\xa1",
    };
    for (const char* text : partly) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(web::Utf8ToCp932(text), web::Utf8ToCp932ByIconv(text));
        EXPECT_EQ(web::Cp932ToUtf8(text), web::Cp932ToUtf8ByIconv(text));
    }
}

TEST(Sjis, GivesTheCodePage932FormOfALiteral)
{
    EXPECT_EQ(web::Sjis("個数"), "\x8c\xc2\x90\x94");
    EXPECT_EQ(web::Sjis("件"), "\x8c\x8f");
}

TEST(Trim, RemovesControlBytesAndBlanksAtBothEndsOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"  a b \t\r\n", "a b"},
        {std::string("\0\x01x\x1f y\x20", 7), "x\x1f y"},
        {"", ""},
        {" \t\r\n ", ""},
        {"\x81\x40"
         "a\x81\x40",
         "\x81\x40"
         "a\x81\x40"}, // the ideographic space is not trimmed
        {"\xa0z\xff", "\xa0z\xff"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(web::Trim(text), expected);
    }
}

TEST(StripTags, RemovesEveryTagAndNothingElse)
{
    const std::pair<std::string, std::string> cases[] = {
        {web::Sjis("<p>商品<br>説明</p>"), web::Sjis("商品説明")},
        {web::Sjis("価格 < 100"), web::Sjis("価格 < 100")},
        {"", ""},
        {"a<b<c>d", "ad"},
        {"a > b", "a > b"},
        {"x<>y", "xy"},
        {"<a href=\"u\">link</a> tail <", "link tail <"},
        {"<only>", ""},
        {"1 < 2 <b>bold</b> 3 > 2", "1 bold 3 > 2"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(web::StripTags(text), expected);
    }
}

struct SplitCase
{
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
};

TEST(SplitText, AppendsTheNonEmptyPieces)
{
    const SplitCase cases[] = {
        {"3,7,12,", ",", {"3", "7", "12"}},
        {",a,,b", ",", {"a", "b"}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"xabyab", "ab", {"x", "y"}},
        {" a , b ", ",", {" a ", " b "}},
        {"aaa", "aa", {"a"}},
        // "@" is the trail byte of ァ: only the standalone "@" splits.
        {kSmallA + "@x" + kSmallA, "@", {kSmallA, "x" + kSmallA}},
        {kSmallA + kSmallA, "@", {kSmallA + kSmallA}},
        // A double-byte delimiter never matches across two characters.
        {"\x83\x83\x40", "\x83\x40", {"\x83\x83\x40"}},
        {"a\x81\x40"
         "b",
         "\x81\x40",
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.delimiter);
        std::vector<std::string> pieces;
        web::SplitText(c.text, c.delimiter, pieces);
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST(SplitText, AppendsToWhatTheListHolds)
{
    std::vector<std::string> pieces = {"kept"};
    web::SplitText("a,b", ",", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b"}));
}

struct FindCase
{
    const char* name;
    std::string text;
    std::string needle;
    size_t from;
    bool ignoreCase;
    size_t expected;
};

TEST(FindText, MatchesOnlyAtCharacterStarts)
{
    const size_t npos = std::string::npos;
    const FindCase cases[] = {
        {"plain", "abcabc", "ca", 0, false, 2},
        {"from skips earlier matches", "a,b,c", ",", 2, false, 3},
        {"from at the end", "abc", "c", 3, false, npos},
        {"from beyond the end", "abc", "c", 9, false, npos},
        {"not found", "abc", "x", 0, false, npos},
        {"case differs", "Class", "class", 0, false, npos},
        {"case folded", "<DIV Class=x>", "class", 0, true, 5},
        {"trail byte is not a character", kSmallA, "@", 0, false, npos},
        {"standalone after a double-byte character", kSmallA + "@", "@", 0, false, 2},
        {"trail A is not folded to a", kKatakanaA, "A", 0, true, npos},
        {"double-byte needle compared exactly", kKatakanaA, kKatakanaDi, 0, true, npos},
        {"double-byte needle found", "x" + kKakaku, "\x8a\x69", 0, false, 3},
        {"no match across two characters", "\x83\x83\x40\x40", "\x83\x40", 0, false, npos},
        {"halfwidth katakana is single-byte", "\xb1\x40", "@", 0, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::FindText(c.text, c.needle, c.from, c.ignoreCase), c.expected);
        EXPECT_EQ(
            web::ContainsText(c.text.substr(c.from < c.text.size() ? c.from : c.text.size()), c.needle, c.ignoreCase),
            c.expected != npos);
    }
}

struct ReplaceCase
{
    const char* name;
    std::string text;
    std::string from;
    std::string to;
    bool ignoreCase;
    std::string all;
    std::string first;
};

TEST(Replace, AllAndFirstInOneLeftToRightPass)
{
    const ReplaceCase cases[] = {
        {"removes a marker", "1,234,567", ",", "", true, "1234567", "1234,567"},
        {"keeps the ァ when removing @", "a@" + kSmallA + "@b", "@", "", true, "a" + kSmallA + "b",
         "a" + kSmallA + "@b"},
        {"one pass", "aaa", "aa", "a", true, "aa", "aa"},
        {"replacement is not rescanned", "a,,b", ",", ",,", true, "a,,,,b", "a,,,b"},
        {"ignores ASCII case", "Yen yen YEN", "yen", "X", true, "X X X", "X yen YEN"},
        {"case-sensitive when asked", "Yen yen", "yen", "X", false, "Yen X", "Yen X"},
        {"double-byte text", kKakaku + ":100", kKakaku, "P", true, "P:100", "P:100"},
        {"nothing to replace", "abc", "x", "y", true, "abc", "abc"},
        {"empty from changes nothing", "abc", "", "y", true, "abc", "abc"},
        {"empty text", "", "a", "b", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::ReplaceAll(c.text, c.from, c.to, c.ignoreCase), c.all);
        EXPECT_EQ(web::ReplaceFirst(c.text, c.from, c.to, c.ignoreCase), c.first);
    }
}

TEST(Replace, IgnoresCaseByDefault)
{
    EXPECT_EQ(web::ReplaceAll("A-a", "a", ""), "-");
    EXPECT_EQ(web::ReplaceFirst("A-a", "a", ""), "-a");
}

TEST(StartsWith, ComparesTheFirstBytes)
{
    EXPECT_TRUE(web::StartsWith("<div class", "<di"));
    EXPECT_TRUE(web::StartsWith("abc", ""));
    EXPECT_FALSE(web::StartsWith("<DIV", "<di"));
    EXPECT_FALSE(web::StartsWith("<d", "<di"));
}

// Whole decimal texts only, with the limits of long long; a failed read leaves the value alone.
TEST(ParseDecimal, ReadsWholeDecimalTextsWithinRange)
{
    struct Case
    {
        std::string text;
        bool ok;
        long long value;
    };
    const std::vector<Case> cases = {
        {"0", true, 0},
        {"+42", true, 42},
        {"-42", true, -42},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"-9223372036854775808", true, -9223372036854775807LL - 1},
        {"9223372036854775808", false, 7},
        {"", false, 7},
        {"-", false, 7},
        {"+-5", false, 7},
        {" 5", false, 7},
        {"5x", false, 7},
    };
    for (const Case& c : cases) {
        long long value = 7;
        EXPECT_EQ(web::ParseDecimal(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(web::DecimalOrZero("2147483648"), 0);
    EXPECT_EQ(web::DecimalOrZero("-2147483648"), -2147483647 - 1);
}

} // namespace
