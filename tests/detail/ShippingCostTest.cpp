// The shipments answer's price line, the "送料" text made from it, the prefecture table and the
// request address.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/pages/DetailText.h"
#include "engine/pages/shipments/ShippingCost.h"
#include "web/Text.h"

namespace {

using namespace engine;

// Splits the answer into lines, hands the reader a stop flag preset to stopped, and returns the
// price text as UTF-8.
std::string Price(std::string_view answer, bool stopped = false)
{
    const std::atomic<bool> stop{stopped};
    return web::Cp932ToUtf8(ReadShipmentsPrice(detail::SplitLines(answer), stop));
}

TEST(ReadShipmentsPriceTest, TheFirstLineBeginningWithTheQuotedKeyDecides)
{
    struct Case
    {
        const char* answer;
        const char* price;
    } cases[] = {
        {"xKgwfr({\n  \"ResultSet\": {\n    \"price\":1200,\n    \"method\": \"x\"\n}})", "1200"},
        {"\"price\":null,\n", "落札者負担"},
        {"\"price\": null,\n", "null"},
        {"\"price\":980.5,\n", "980"},
        {"\"price\" : 1,234 ,\n", "1234"},
        {"\"price\": 0\n", "0"},
        {"\"price\": \"送料\",\n", "\"送料\""},
        {"\"price\"\n\"price\": 500\n", ""}, // a price line without a colon ends the scan
        {"\"priceType\": 3\n\"price\": 700\n", "700"},
        {"xKgwfr({\"price\":1200,\"method\":\"x\"})", ""}, // all on one line
        {"", ""},
        {"\"method\": \"x\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(Price(c.answer), c.price);
    }
}

TEST(ReadShipmentsPriceTest, StopFlagGivesNoPrice)
{
    // With the flag already set, the answer is not read at all.
    EXPECT_EQ(Price("\"price\": 1200\n", true), "");
}

TEST(ShippingCostTextTest, NumbersAboveZeroAreGroupedWithYenAndPrefecture)
{
    struct Case
    {
        const char* price;
        int prefCode;
        const char* text;
    } cases[] = {
        {"1200", 13, "1,200円 （東京都）"},
        {"980", 13, "980円 （東京都）"},
        {"1234567", 1, "1,234,567円 （北海道）"},
        {"100", 47, "100円 （沖縄県）"},
        {"1200", 48, "1,200円"},
        {"1200", 0, "1,200円"},
        {"999", 5, "999円 （秋田県）"},
        {"", 13, "落札者負担"},
        {"落札者負担", 13, "落札者負担"},
        {"0", 13, "0"},
        {"null", 13, "null"},
        {"-5", 13, "-5"},
        {"12a", 13, "12a"},
        {"99999999999999999999", 13, "99999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(web::Cp932ToUtf8(ShippingCostText(web::Sjis(c.price), c.prefCode)), c.text);
    }
}

TEST(PrefectureNameTest, FortySevenNamesInCodeOrder)
{
    // Only codes 1 to 47 have a name; zero, negative and 48 give empty text.
    EXPECT_EQ(PrefectureName(0), "");
    EXPECT_EQ(PrefectureName(48), "");
    EXPECT_EQ(PrefectureName(-1), "");
    EXPECT_EQ(web::Cp932ToUtf8(PrefectureName(1)), "北海道");
    EXPECT_EQ(web::Cp932ToUtf8(PrefectureName(14)), "神奈川県");
    EXPECT_EQ(web::Cp932ToUtf8(PrefectureName(26)), "京都府");
    EXPECT_EQ(web::Cp932ToUtf8(PrefectureName(46)), "鹿児島県");
    EXPECT_EQ(web::Cp932ToUtf8(PrefectureName(47)), "沖縄県");
}

TEST(ShipmentsRequestUrlTest, PageValuesStayOnePathSegmentAndOneQueryValue)
{
    // Only the id and app id vary between these calls; the callback and pref_code parts are fixed.
    EXPECT_EQ(ShipmentsRequestUrl("x1234", 13, "dj00aiZpPWx0c2NvcGU-"),
              "https://auctions.yahooapis.jp/v1/public/items/x1234/shipments"
              "?callback=xKgwfr702375484099183003962_2658979322733&pref_code=13&eappid=dj00aiZpPWx0c2NvcGU-");
    // The item id is percent-encoded so "/" and "#" cannot leave its path segment, and the app id
    // so "&" and "=" cannot start a new query parameter. A "-" is kept as it is.
    EXPECT_EQ(ShipmentsRequestUrl("../x#1", 13, "dj00a&b=c"),
              "https://auctions.yahooapis.jp/v1/public/items/..%2Fx%231/shipments"
              "?callback=xKgwfr702375484099183003962_2658979322733&pref_code=13&eappid=dj00a%26b%3Dc");
}

} // namespace
