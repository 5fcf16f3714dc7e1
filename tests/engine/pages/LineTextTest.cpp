// The line readers' one-string texts against the web::Text steps they stand for: the same bytes for
// ASCII, Japanese, tags, upper-case end tags, stray brackets, broken UTF-8 and blank text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/pages/LineText.h"
#include "web/Text.h"

namespace {

// Inputs run through both the line helpers and the web::Text steps; every assertion below covers
// each entry, so adding a line here needs no other change.
constexpr std::string_view kLines[] = {
    "",
    "   \t ",
    "1</a>",
    "  家電、AV、カメラ</a>  ",
    "カメラ、光学機器</A>",
    "<a href=\"https://auctions.yahoo.co.jp/category/list/23632/\">\xE5\xAE\xB6\xE9\x9B\xBB</a>",
    "<span class=\"Product__label\">現在</span>",
    "<span class=\"Product__price\"><span class=\"Product__label\">即決</span> 9,770円</span>",
    "a>b</a></a>c",
    "</a</a>>x",
    "> lone > brackets <",
    "<unclosed tag",
    "ｶﾒﾗ</a>",
    "\xE3\x82\xAB\xE3\x83 cut\xFF\xFE</a>",
    "\xF0\x9F\x93\xB7 camera</a>",
    "<b>残り</b>2日<br>",
    "①②③</a>",
    "ソ表能</a>",
};

TEST(LineText, OneStringTextsMatchTheStepByStepTexts)
{
    for (const std::string_view line : kLines) {
        SCOPED_TRACE(std::string(line));
        EXPECT_EQ(engine::line::CleanLine(line), web::CleanLine(line));
        // The link text reference trims, converts, removes every "</a>", drops the first remaining
        // ">" and trims again, in that order; the converted text also feeds the searches below.
        const std::string converted = web::Utf8ToCp932(web::TrimView(line));
        EXPECT_EQ(engine::line::LinkText(line),
                  web::Trim(web::ReplaceFirst(web::ReplaceAll(converted, "</a>", ""), ">", "")));
        // Here conversion comes before trimming, the reverse of the link text's order.
        EXPECT_EQ(engine::line::ConvertTrimmed(line), web::Trim(web::Utf8ToCp932(line)));
        for (const std::string_view needle : {"</a>", ">", "</span>", "A>", "\x83\x5C"}) {
            // Start offsets step by 3 up to and including the size, so a search from the very end
            // is compared too: a 7-byte text is searched from 0, 3 and 6.
            for (size_t from = 0; from <= converted.size(); from += 3) {
                SCOPED_TRACE(std::string(needle) + " from " + std::to_string(from));
                EXPECT_EQ(engine::line::FindFrom(converted, needle, from, true),
                          web::FindText(converted, needle, from, true));
                // Both sides are also compared with their default last argument.
                EXPECT_EQ(engine::line::FindFrom(converted, needle, from), web::FindText(converted, needle, from));
            }
        }
    }
}

} // namespace
