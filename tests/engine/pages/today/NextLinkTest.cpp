// The next link of a result page's head: found as a browser reads tags, only its b= value taken.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/pages/today/NextLink.h"

namespace {

// Builds a whole result page around the head fragment under test. The default body is an empty
// product list, so only the head differs between cases. Whatever is passed as body lands after
// </head>, which lets a case check that a next link in the body is not taken.
std::string Page(const std::string& head, const std::string& body = "<ul class=\"Products__items\"></ul>")
{
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>x</title>\n" + head +
           "\n</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

TEST(NextLinkTest, ReadsTheStartOfTheHeadsNextLink)
{
    // The expected outcome has two parts. shown says whether a next link was found at all. start
    // holds its b= value only when that value is a usable positive number. So a link that is
    // present but unusable still reads shown true with no start, as in the b=0, b=5x and no-href
    // cases.
    struct Case
    {
        const char* name;
        std::string page;
        bool shown;
        std::optional<long long> start;
    };
    // The cases cover tag and attribute spelling, more than one rel name, entities, the first of
    // several next links and where the head ends. The last two cases are passed as raw strings
    // rather than through Page. That way one page stops inside an unclosed tag and the other is
    // empty.
    const Case cases[] = {
        {"today's canonical short form",
         Page("<link rel=\"next\" href=\"https://auctions.yahoo.co.jp/search/search/遊戯王%20psa%20初期/0/?b=51\">"),
         true, 51},
        {"one attribute a line, href first, single quotes",
         Page("<link\n  href='https://auctions.yahoo.co.jp/category/list/23632/?b=101&n=50'\n  rel='next'\n/>"), true,
         101},
        {"any case, unquoted", Page("<LINK REL=Next HREF=/search/search?p=x&b=151>"), true, 151},
        {"&amp; in the href", Page("<link rel=\"next\" href=\"/search/search?p=x&amp;b=201&amp;n=50\">"), true, 201},
        {"rel with more than one name", Page("<link rel=\"prefetch next\" href=\"?b=51\">"), true, 51},
        {"another host: only the number counts", Page("<link rel=\"next\" href=\"https://evil.example/x?b=51\">"), true,
         51},
        {"the first next link counts",
         Page("<link rel=\"prev\" href=\"?b=1\">\n<link rel=\"next\" href=\"?b=51\">\n<link rel=\"next\" "
              "href=\"?b=9\">"),
         true, 51},
        {"a fragment is not part of b", Page("<link rel=\"next\" href=\"?b=51#top\">"), true, 51},
        {"no b= in the href", Page("<link rel=\"next\" href=\"/search/search?p=x\">"), true, std::nullopt},
        {"b=0", Page("<link rel=\"next\" href=\"?b=0\">"), true, std::nullopt},
        {"b=-50", Page("<link rel=\"next\" href=\"?b=-50\">"), true, std::nullopt},
        {"b=5x", Page("<link rel=\"next\" href=\"?b=5x\">"), true, std::nullopt},
        {"b= beyond any list", Page("<link rel=\"next\" href=\"?b=99999999999999999999\">"), true, std::nullopt},
        {"no href", Page("<link rel=\"next\">"), true, std::nullopt},
        {"the last page: prev only", Page("<link rel=\"prev\" href=\"?b=51\">"), false, std::nullopt},
        {"rel=nextpage is not next", Page("<link rel=\"nextpage\" href=\"?b=51\">"), false, std::nullopt},
        {"<linkx> is no link", Page("<linkx rel=\"next\" href=\"?b=51\">"), false, std::nullopt},
        {"the pager's anchor in the body is no head link",
         Page("", "<a class=\"Pager__link\" rel=\"next\" href=\"?b=51\">次へ</a><link rel=\"next\" href=\"?b=51\">"),
         false, std::nullopt},
        {"a quoted > inside the tag", Page("<link title=\"a>b\" rel=\"next\" href=\"?b=51\">"), true, 51},
        {"a tag never closed", "<html><head><link rel=\"next\" href=\"?b=51\"", false, std::nullopt},
        {"empty page", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the case name, since all cases share one test.
        SCOPED_TRACE(c.name);
        const engine::NextLink link = engine::ReadNextLink(c.page);
        EXPECT_EQ(link.shown, c.shown);
        EXPECT_EQ(link.start, c.start);
    }
}

} // namespace
