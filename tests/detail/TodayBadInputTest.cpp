// Bad input for the readers of today's pages: documents cut off, nested 10,000 deep, a wrong type
// at every key the readers use, 10,000 images, a 5 MB description, "</script>" inside a string,
// two __NEXT_DATA__ scripts. No crash, no hang, every field one line, the other columns in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/pages/today/TodayFleaReader.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/pages/today/TodayJson.h"
#include "engine/pages/today/TodaySellerReader.h"
#include "tests/detail/TodaySamples.h"
#include "web/Text.h"

namespace {

using namespace engine;
using nlohmann::json;
using todaysample::ItemDocument;
using todaysample::Page;

// A fixed current time for the seller list reader, so results do not depend on the clock.
constexpr long long kNow = 1785121200;

// A field containing CR or LF fails the test, and the field itself is printed with the failure.
void ExpectOneLineFields(const ItemRecord& record)
{
    for (const std::string& field : record.fields)
        EXPECT_EQ(field.find_first_of("\r\n"), std::string::npos) << field;
}

// Counts the fields whose bytes differ; each comparison adds 0 or 1.
int ChangedFields(const ItemRecord& a, const ItemRecord& b)
{
    int changed = 0;
    for (int field = 0; field < FieldCount; ++field)
        changed += a[field] != b[field];
    return changed;
}

// Every value under root, in turn replaced by each value of another type; visit gets the
// changed document and the path of the value.
void ForEachWrongType(const json& root, const std::function<void(const json&, const std::string&)>& visit)
{
    // Seven replacements covering string, null, array, object, integer, boolean and floating-point
    // values.
    const json replacements[] = {json("7"), json(nullptr), json::array({1}), json::object({{"x", 1}}),
                                 json(7),   json(true),    json(-1.5)};
    // A linear find keeps each pointer once, in the order it was first met.
    std::vector<json::json_pointer> pointers;
    // flatten gives one key per leaf path. Walking parent_pointer up from each leaf collects every
    // container on the way, but stops before the empty root pointer, so the whole document is
    // never replaced.
    const json flat = root.flatten();
    // Every ancestor of every leaf, and the leaves.
    for (const auto& [key, value] : flat.items()) {
        json::json_pointer pointer(key);
        while (!pointer.empty()) {
            if (std::find(pointers.begin(), pointers.end(), pointer) == pointers.end())
                pointers.push_back(pointer);
            pointer = pointer.parent_pointer();
        }
    }
    for (const auto& pointer : pointers) {
        for (const json& replacement : replacements) {
            // A value is never replaced by one of its own type. A string leaf gets six
            // replacements, while an integer leaf still gets -1.5, because integer and
            // floating-point values are different types.
            if (root.at(pointer).type() == replacement.type())
                continue;
            // Each replacement starts from a fresh copy of root, so changes never accumulate.
            json changed = root;
            changed.at(pointer) = replacement;
            visit(changed, pointer.to_string() + " = " + replacement.dump());
        }
    }
}

std::string Nested(int depth)
{
    // For example, Nested(3) is "[[[]]]".
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(TodayBadInputTest, ItemPageWithAWrongTypeAtEveryKeyKeepsTheOtherColumns)
{
    ItemRecord baseline;
    // The unchanged sample gives the baseline that every altered document is measured against.
    const TodayItemPage base = ReadTodayItemPage(Page(ItemDocument()), baseline);
    ASSERT_TRUE(base.recognised);
    ForEachWrongType(json::parse(todaysample::kItem), [&](const json& item, const std::string& where) {
        SCOPED_TRACE(where);
        ItemRecord record;
        const TodayItemPage page = ReadTodayItemPage(Page(ItemDocument(item.dump())), record);
        ASSERT_TRUE(page.recognised);
        ExpectOneLineFields(record);
        ExpectOneLineFields(page.listing);
        // One odd value costs its own columns only (the seller object holds three).
        EXPECT_LE(ChangedFields(record, baseline), 3);
        EXPECT_LE(ChangedFields(page.listing, base.listing), 2);
    });
}

TEST(TodayBadInputTest, ItemPageDocumentsThatCannotBeRead)
{
    const std::string document = ItemDocument();
    std::vector<std::string> pages;
    // Prefixes grow in 37-byte steps, starting at one byte and stopping short of the full
    // document.
    for (size_t cut = 1; cut < document.size(); cut += 37)
        pages.push_back(Page(document.substr(0, cut)));
    const std::string page = Page(document);
    // The page's own closing tag is cut away, so the script never ends.
    pages.push_back(page.substr(0, page.find("</script>")));
    pages.push_back(Page(Nested(10000)));
    // A real item path leads into 10,000 levels of nesting, so the reader meets the depth after it
    // has begun filling fields.
    pages.push_back(Page(R"({"props":{"pageProps":{"initialState":{"item":{"detail":{"item":{"quantity":1,"x":)" +
                         Nested(10000) + "}}}}}}}"));
    pages.push_back(Page(std::string(10000, '{')));
    pages.push_back(Page("\xff\xfe{}"));
    // A literal </script> inside a string ends the script there: the rest is cut off.
    json cutByTitle = json::parse(todaysample::kItem);
    cutByTitle["title"] = "a</script>b";
    pages.push_back(Page(ItemDocument(cutByTitle.dump())));
    for (const std::string& bad : pages) {
        // Only the first 120 characters go into the trace, since some pages are very long.
        SCOPED_TRACE(bad.substr(0, 120));
        ItemRecord record;
        EXPECT_FALSE(ReadTodayItemPage(bad, record).recognised);
        ExpectOneLineFields(record);
    }
}

TEST(TodayBadInputTest, ItemPageEscapedScriptEndTwoScriptsManyImagesHugeDescription)
{
    json item = json::parse(todaysample::kItem);
    item["title"] = "a</script>b";
    // json's dump never escapes "/": written the way the site writes it, "<\/script>".
    std::string escaped = item.dump();
    // Swaps the 9 bytes of "</script>" for the 10-byte escaped form, which the reader must read
    // back as the original title.
    escaped.replace(escaped.find("</script>"), 9, "<\\/script>");
    ItemRecord record;
    TodayItemPage page = ReadTodayItemPage(Page(ItemDocument(escaped)), record);
    ASSERT_TRUE(page.recognised);
    EXPECT_EQ(page.listing[Title], "a</script>b");

    // Two scripts: the first is read, also when it is the broken one.
    json other = json::parse(todaysample::kItem);
    other["quantity"] = 2;
    ItemRecord first;
    // The two pages are concatenated, so a quantity of 1 shows the first script was read.
    EXPECT_TRUE(ReadTodayItemPage(Page(ItemDocument()) + Page(ItemDocument(other.dump())), first).recognised);
    EXPECT_EQ(first[Quantity], "1");
    ItemRecord broken;
    // A broken first script makes the whole page unrecognised even though a good one follows.
    EXPECT_FALSE(ReadTodayItemPage(Page("{") + Page(ItemDocument()), broken).recognised);

    json many = json::parse(todaysample::kItem);
    many["img"] = json::array();
    for (int i = 0; i < 10000; ++i)
        many["img"].push_back({{"image", "https://auctions.c.yimg.jp/i" + std::to_string(i) + ".jpg"}});
    many["descriptionHtml"] = std::string();
    // get_ref gives a reference to the string held inside the json value, so the loop grows it in
    // place.
    std::string& description = many["descriptionHtml"].get_ref<std::string&>();
    while (description.size() < 5 * 1024 * 1024)
        description += "<p>説明の行です&nbsp;&amp;  続き</p>\n";
    ItemRecord big;
    ASSERT_TRUE(ReadTodayItemPage(Page(ItemDocument(many.dump())), big).recognised);
    EXPECT_EQ(big[Image1 + 9], "https://auctions.c.yimg.jp/i9.jpg");
    // Entities become a blank and "&", tags drop, and the double blank folds to one. In code page
    // 932 each Japanese character takes 2 bytes, so 32 bytes are 12 for the first phrase, 3 for "
    // & ", 4 for 続き, 1 for the joining blank, and 12 for the next line's phrase.
    EXPECT_EQ(web::Cp932ToUtf8(big[Description].substr(0, 32)), "説明の行です & 続き 説明の行です");
    EXPECT_GT(big[Description].size(), 2u * 1024 * 1024);
    ExpectOneLineFields(big);
}

TEST(TodayBadInputTest, SellerListWithAWrongTypeAtEveryKey)
{
    const TodaySellerList baseline = ReadTodaySellerList(Page(todaysample::kSellerList), "s", kNow);
    // The three-item baseline is what each altered list is compared with, item by item.
    ASSERT_EQ(baseline.items.size(), 3u);
    const json listing =
        json::parse(todaysample::kSellerList)["props"]["pageProps"]["initialState"]["search"]["items"]["listing"];
    ForEachWrongType(listing, [&](const json& changed, const std::string& where) {
        SCOPED_TRACE(where);
        json document = json::parse(todaysample::kSellerList);
        document["props"]["pageProps"]["initialState"]["search"]["items"]["listing"] = changed;
        const TodaySellerList list = ReadTodaySellerList(Page(document.dump()), "s", kNow);
        EXPECT_TRUE(list.recognised);
        // When a change alters how many items are read, only the one-line check applies, because
        // positions no longer line up with the baseline.
        for (size_t i = 0; i < list.items.size(); ++i) {
            ExpectOneLineFields(list.items[i]);
            if (list.items.size() == baseline.items.size()) {
                EXPECT_LE(ChangedFields(list.items[i], baseline.items[i]), 2);
            }
        }
    });
}

// One bad value in the text of the document, where a browser reads on: the value is repaired or
// read as absent, and every other value of the page is read.
struct BadValue
{
    const char* name;
    // from is the exact text searched for, and to replaces it. The title cases add the damage just
    // before the title's first character.
    std::string from;
    std::string to;
    const char* fieldUtf8; // the damaged field as written (code page 932 shown as UTF-8); null: not checked
};

// Each lone surrogate or bad byte becomes one "?". Raw control bytes and line breaks are dropped,
// and an unknown escape keeps only its letter.
const BadValue kBadTitles[] = {
    {"lone high surrogate", "\"title\":\"", "\"title\":\"\\ud83d", "?"},
    {"lone low surrogate", "\"title\":\"", "\"title\":\"\\ude00", "?"},
    {"high surrogate before a letter", "\"title\":\"", "\"title\":\"\\ud83dA", "?A"},
    {"invalid UTF-8", "\"title\":\"", "\"title\":\"\xff\xc0\xaf", "???"},
    {"encoded surrogate", "\"title\":\"", "\"title\":\"\xed\xa0\xbd", "???"},
    {"raw control byte", "\"title\":\"", "\"title\":\"\x01\x1f", ""},
    {"raw line break", "\"title\":\"", "\"title\":\"\n", ""},
    {"unknown escape", "\"title\":\"", "\"title\":\"\\x", "x"},
};

TEST(TodayBadInputTest, SellerListWithOneBadValueKeepsEveryOtherValue)
{
    const TodaySellerList baseline = ReadTodaySellerList(Page(todaysample::kSellerList), "s", kNow);
    ASSERT_EQ(baseline.items.size(), 3u);
    std::vector<BadValue> cases(std::begin(kBadTitles), std::end(kBadTitles));
    // Numbers beyond a double or beyond 64 bits are read as absent, costing only their own field.
    cases.push_back({"number past a double", "\"price\":5000", "\"price\":1e400", ""});
    cases.push_back({"negative number past a double", "\"price\":5000", "\"price\":-1e400", ""});
    cases.push_back({"integer past 64 bits", "\"bidCount\":0", "\"bidCount\":123456789012345678901234", ""});
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.name);
        // The second item's value.
        std::string document = todaysample::kSellerList;
        // The search starts at the second item's id, so the first item's value is never the one
        // damaged.
        const size_t second = document.find(c.from, document.find("w1190000012"));
        ASSERT_NE(second, std::string::npos);
        document.replace(second, c.from.size(), c.to);
        const TodaySellerList list = ReadTodaySellerList(Page(document), "s", kNow);
        EXPECT_TRUE(list.recognised);
        ASSERT_EQ(list.items.size(), 3u);
        EXPECT_EQ(ChangedFields(list.items[0], baseline.items[0]), 0);
        EXPECT_EQ(ChangedFields(list.items[2], baseline.items[2]), 0);
        EXPECT_LE(ChangedFields(list.items[1], baseline.items[1]), 1);
        if (c.from == "\"title\":\"") {
            EXPECT_EQ(web::Cp932ToUtf8(list.items[1][Title]), c.fieldUtf8 + std::string("OLYMPUS PEN-F"));
        }
        ExpectOneLineFields(list.items[1]);
    }
}

TEST(TodayBadInputTest, ItemPageWithOneBadValueKeepsEveryOtherValue)
{
    ItemRecord baseline;
    const TodayItemPage base = ReadTodayItemPage(Page(ItemDocument()), baseline);
    ASSERT_TRUE(base.recognised);
    std::vector<BadValue> cases(std::begin(kBadTitles), std::end(kBadTitles));
    cases.push_back({"number past a double", "\"price\":3440", "\"price\":1e400", ""});
    cases.push_back({"integer past 64 bits", "\"quantity\":1", "\"quantity\":99999999999999999999", ""});
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.name);
        std::string item = todaysample::kItem;
        const size_t at = item.find(c.from);
        ASSERT_NE(at, std::string::npos);
        item.replace(at, c.from.size(), c.to);
        ItemRecord record;
        const TodayItemPage page = ReadTodayItemPage(Page(ItemDocument(item)), record);
        ASSERT_TRUE(page.recognised);
        EXPECT_LE(ChangedFields(record, baseline), 1);
        EXPECT_LE(ChangedFields(page.listing, base.listing), 1);
        // A damaged value elsewhere must never disturb the description.
        EXPECT_EQ(record[Description], baseline[Description]);
        if (c.from == "\"title\":\"") {
            EXPECT_EQ(web::Cp932ToUtf8(page.listing[Title]), c.fieldUtf8 + std::string("Nikon D750 ボディ \"美品\""));
        }
        ExpectOneLineFields(record);
        ExpectOneLineFields(page.listing);
    }
}

// The repair itself: what changes, and that a repaired text repairs to itself.
TEST(TodayBadInputTest, RepairKeepsGoodTextAndMendsEachBadValue)
{
    struct Case
    {
        std::string text;
        std::string repaired;
    };
    const Case cases[] = {
        {R"({"a":"x\ud83d\ude00y","b":[1,-2.5e3,true,null]})", R"({"a":"x\ud83d\ude00y","b":[1,-2.5e3,true,null]})"},
        {R"(["\ud83d"])", R"(["\uFFFD"])"},
        {R"(["\ud83d\u0041"])", R"(["\uFFFD\u0041"])"},
        {R"(["\udc00\ud800"])", R"(["\uFFFD\uFFFD"])"},
        {R"(["\u12G"])", R"(["\uFFFDG"])"},
        {"[\"a\xff"
         "b\"]",
         "[\"a\xef\xbf\xbd"
         "b\"]"},
        {"[\"\xe3\x81\x82\"]", "[\"\xe3\x81\x82\"]"},
        {"[\"a\x01\tb\"]", "[\"ab\"]"},
        {"[1,\x01 2]\xff", "[1,  2] "},
        {"[1e400,-1e400,1e-400,18446744073709551615,18446744073709551616,-9223372036854775808]",
         "[null,null,null,18446744073709551615,null,-9223372036854775808]"},
        {R"(["\q\/"])", R"(["q\/"])"},
        {"[\"end\\", "[\"end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string repaired = todayjson::RepairJsonText(c.text);
        EXPECT_EQ(repaired, c.repaired);
        // Repair must be idempotent, so repairing a repaired text changes nothing.
        EXPECT_EQ(todayjson::RepairJsonText(repaired), repaired);
    }
}

TEST(TodayBadInputTest, SellerListCutDeepOrHuge)
{
    const std::string document = todaysample::kSellerList;
    // Every prefix, in 41-byte steps, must be rejected rather than read in part.
    for (size_t cut = 1; cut < document.size(); cut += 41)
        EXPECT_FALSE(ReadTodaySellerList(Page(document.substr(0, cut)), "s", kNow).recognised);
    EXPECT_FALSE(ReadTodaySellerList(Page(Nested(10000)), "s", kNow).recognised);
    std::string huge =
        R"({"props":{"pageProps":{"initialState":{"search":{"items":{"listing":{"totalResultsAvailable":10000,"items":[)";
    for (int i = 0; i < 10000; ++i)
        huge += std::string(i ? "," : "") + R"({"auctionId":"w1","imageUrl":"x/i/)" + std::string(100, 'a') + "\"}";
    huge += "]}}}}}}}";
    // Of 10,000 listed items only 20 are read.
    EXPECT_EQ(ReadTodaySellerList(Page(huge), "s", kNow).items.size(), 20u);
}

TEST(TodayBadInputTest, FleaPageWithAWrongTypeAtEveryKey)
{
    // Flea pages are checked only for one-line fields, since a wrong type may change any number of
    // them.
    ForEachWrongType(json::parse(todaysample::kFleaDocument), [&](const json& document, const std::string& where) {
        SCOPED_TRACE(where);
        ItemRecord record;
        ReadTodayFleaPage(Page(document.dump()), record);
        ExpectOneLineFields(record);
    });
    ItemRecord record;
    // Nesting 10,000 deep must not count as read from the document.
    EXPECT_FALSE(ReadTodayFleaPage(Page(Nested(10000)), record).fromDocument);
}

} // namespace
