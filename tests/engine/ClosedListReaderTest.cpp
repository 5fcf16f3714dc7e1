// A closed search's page read into closed rows: the columns of auction and flea-market items, pages
// not recognised or empty, and bad prices (no figure counts them).
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/output/ClosedFigures.h"
#include "engine/pages/today/ClosedListReader.h"
#include "tests/support/ClosedPages.h"
#include "web/Text.h"

namespace {

using namespace engine;
using testsupport::ClosedDocument;
using testsupport::ClosedItemFields;
using testsupport::ClosedItemJson;
using testsupport::ClosedPage;

// Gathers each row's parsed price in row order, keeping an empty optional where no price was read,
// so FiguresOfRows sees the same rows as the 落札価格 column and can leave the empty ones out.
std::vector<std::optional<long long>> PricesOf(const ClosedListReading& reading)
{
    std::vector<std::optional<long long>> prices;
    for (const ClosedItem& item : reading.items)
        prices.push_back(item.price);
    return prices;
}

TEST(ClosedListReaderTest, AuctionAndFleaMarketItemsIntoTheClosedColumns)
{
    ClosedItemFields auction;
    auction.id = "k1190000101";
    auction.price = "28000";
    auction.buyNow = "30000";
    auction.bids = "12";
    ClosedItemFields flea;
    flea.id = "z1190000102";
    flea.title = "FUJIFILM X100V\nシルバー";
    flea.price = "168000";
    flea.bids = "0";
    flea.flea = true;
    flea.seller = "flea_user";
    flea.start = "2026-07-31T09:05:00+09:00";
    flea.end = "2026-07-31T23:59:59+09:00";
    flea.image = "https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/flea/f-102.jpg";
    // Only the auction's id, price, buy-now and bids are set here. Its title, category, times,
    // seller and image in the expectations below come from the support helpers' defaults. The
    // document announces 833 while holding two items, so announced is taken from the document and
    // not from counting items.
    const ClosedListReading reading =
        ReadClosedList(ClosedPage(ClosedDocument({ClosedItemJson(auction), ClosedItemJson(flea)}, "833")));
    ASSERT_TRUE(reading.recognised);
    EXPECT_EQ(reading.announced, 833);
    ASSERT_EQ(reading.items.size(), 2u);
    EXPECT_FALSE(reading.items[0].flea);
    EXPECT_TRUE(reading.items[1].flea);
    EXPECT_EQ(reading.items[0].price, 28000);
    EXPECT_EQ(reading.items[1].price, 168000);

    // Row index, column index into the record, and the expected text in UTF-8. Records hold code
    // page 932 bytes, so each cell is converted before it is compared.
    struct Expected
    {
        size_t item;
        int field;
        const char* utf8;
    };
    const Expected expected[] = {
        {0, AuctionId, "k1190000101"},
        {0, Title, "Nikon F3 アイレベル \"美品\""},
        {0, CategoryPath, "家電、AV、カメラ ＞ フィルムカメラ"},
        {0, CurrentPrice, "28,000円"},
        {0, BuyNowPrice, "30,000円"},
        {0, Bids, "12"},
        {0, StartTime, "2026.07.25（土）20:00"},
        {0, EndTime, "2026.08.01（土）22:17"},
        {0, SellerId, "camera_seller"},
        {0, SellerPageUrl, "https://auctions.yahoo.co.jp/seller/camera_seller"},
        {0, Image1,
         "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/c-101.jpg"},
        {0, PageUrl, "https://auctions.yahoo.co.jp/jp/auction/k1190000101"},
        {0, TimeLeft, ""},
        {0, ListingTerms, ""},
        {0, FetchedAt, ""},
        {1, AuctionId, "z1190000102"},
        {1, Title, "FUJIFILM X100V シルバー"},
        {1, CurrentPrice, "168,000円"},
        {1, BuyNowPrice, ""},
        {1, Bids, "0"},
        {1, StartTime, "2026.07.31（金）09:05"},
        {1, EndTime, "2026.07.31（金）23:59"},
        {1, SellerId, "flea_user"},
        {1, SellerPageUrl, ""},
        {1, Image1, "https://auctions.c.yimg.jp/flea/f-102.jpg"},
        {1, PageUrl, "https://paypayfleamarket.yahoo.co.jp/item/z1190000102"},
    };
    for (const Expected& e : expected) {
        // Names the row and column number, so a failing cell can be found among the many checks.
        SCOPED_TRACE(std::to_string(e.item) + " " + std::to_string(e.field));
        EXPECT_EQ(web::Cp932ToUtf8(reading.items[e.item].record[e.field]), e.utf8);
    }
}

TEST(ClosedListReaderTest, PagesNotRecognisedAndPagesWithNothingFound)
{
    // A well-formed document of two default items; the cases below cut it in half, or cut its page
    // short, to make broken input.
    const std::string two = ClosedDocument({ClosedItemJson({}), ClosedItemJson({})});
    struct Case
    {
        const char* name;
        std::string page;
        bool recognised;
        long long announced;
        size_t items;
    };
    // A page is recognised only when it holds a parsable document whose listing is an object. An
    // empty listing is still recognised, with no items. A null total falls back to the number of
    // items, so it gives 2. A negative total gives 0. Items that are not objects are dropped, but
    // the announced total stays 3.
    const Case cases[] = {
        {"no document", "<html><body><ul class=\"Products\"></ul></body></html>", false, 0, 0},
        {"document cut off", ClosedPage(two.substr(0, two.size() / 2)), false, 0, 0},
        {"script not closed", ClosedPage(two).substr(0, ClosedPage(two).find("</script>")), false, 0, 0},
        {"not JSON", ClosedPage("{props: 1}"), false, 0, 0},
        {"no listing", ClosedPage(R"({"props":{"pageProps":{"initialState":{"search":{}}}}})"), false, 0, 0},
        {"listing not an object",
         ClosedPage(R"({"props":{"pageProps":{"initialState":{"search":{"items":{"listing":[]}}}}}})"), false, 0, 0},
        {"the site's empty 404 page", ClosedPage(ClosedDocument({}, "0")), true, 0, 0},
        {"no items key",
         ClosedPage(
             R"({"props":{"pageProps":{"initialState":{"search":{"items":{"listing":{"totalResultsAvailable":0}}}}}}})"),
         true, 0, 0},
        {"no total: the items' count", ClosedPage(ClosedDocument({ClosedItemJson({}), ClosedItemJson({})}, "null")),
         true, 2, 2},
        {"negative total", ClosedPage(ClosedDocument({}, "-4")), true, 0, 0},
        {"items that are no objects are left out", ClosedPage(ClosedDocument({"1", "null", ClosedItemJson({})}, "3")),
         true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClosedListReading reading = ReadClosedList(c.page);
        EXPECT_EQ(reading.recognised, c.recognised);
        EXPECT_EQ(reading.announced, c.announced);
        EXPECT_EQ(reading.items.size(), c.items);
    }
}

// A price is kept only when it is a JSON number from 0 up to the largest long long. Strings, null,
// negatives, objects, booleans and absent keys give an empty column and no price.
TEST(ClosedListReaderTest, BadPricesGiveAnEmptyColumnAndCountInNoFigure)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> prices; // raw JSON, empty: no price key
        std::vector<const char*> column; // 落札価格 of each row
        const char* figures;
    };
    // Worked numbers for the first case: only 3000 and 12000 count. The quartiles are interpolated
    // between them, so Q1 = 3000 + 0.25 × 9000 = 5250, the median is 7500 and Q3 is 9750. In the
    // fifth case 2^63 is one past the largest integer and is dropped, 1500.7 is cut to 1500 rather
    // than rounded, and 0 counts as a price.
    const Case cases[] = {
        {"strings, null, negative and absent beside two prices",
         {"\"3000\"", "null", "12000", "-1", "", "3000", "{}", "true"},
         {"", "", "12,000円", "", "", "3,000円", "", ""},
         "落札相場: 2件 最低 3,000円 / 第1四分位 5,250円 / 中央値 7,500円 / 平均 7,500円 / 第3四分位 9,750円 / 最高 "
         "12,000円"},
        {"one item: every figure is its price",
         {"4200"},
         {"4,200円"},
         "落札相場: 1件 最低 4,200円 / 第1四分位 4,200円 / 中央値 4,200円 / 平均 4,200円 / 第3四分位 4,200円 / 最高 "
         "4,200円"},
        {"all prices equal",
         {"1000", "1000", "1000"},
         {"1,000円", "1,000円", "1,000円"},
         "落札相場: 3件 最低 1,000円 / 第1四分位 1,000円 / 中央値 1,000円 / 平均 1,000円 / 第3四分位 1,000円 / 最高 "
         "1,000円"},
        {"2^53 exactly, and the largest integer",
         {"9007199254740992", "9223372036854775807"},
         {"9,007,199,254,740,992円", "9,223,372,036,854,775,807円"},
         "落札相場: 2件 最低 9,007,199,254,740,992円 / 第1四分位 2,312,598,408,654,749,695.75円 / 中央値 "
         "4,616,189,618,054,758,399.5円 / 平均 4,616,189,618,054,758,400円 / 第3四分位 "
         "6,919,780,827,454,767,103.25円 / 最高 9,223,372,036,854,775,807円"},
        {"beyond the integers, a fraction cut to the yen, zero",
         {"9223372036854775808", "1500.7", "0"},
         {"", "1,500円", "0円"},
         "落札相場: 2件 最低 0円 / 第1四分位 375円 / 中央値 750円 / 平均 750円 / 第3四分位 1,125円 / 最高 1,500円"},
        {"no price at all", {"null", "\"\""}, {"", ""}, "落札相場: 0件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> items;
        for (const std::string& price : c.prices) {
            ClosedItemFields fields;
            fields.price = price;
            items.push_back(ClosedItemJson(fields));
        }
        // Each item carries only its price; every other field takes the helper defaults.
        const ClosedListReading reading = ReadClosedList(ClosedPage(ClosedDocument(items)));
        ASSERT_TRUE(reading.recognised);
        ASSERT_EQ(reading.items.size(), c.column.size());
        for (size_t i = 0; i < c.column.size(); ++i)
            EXPECT_EQ(web::Cp932ToUtf8(reading.items[i].record[CurrentPrice]), c.column[i]) << i;
        // Eight items give eight rows, but only the rows that have a price reach the figures: "2件"
        // in the first case.
        EXPECT_EQ(FiguresLine(FiguresOfRows(PricesOf(reading))), c.figures);
    }
}

// A document holding more items than a page keeps only the first kClosedPageItems, in document
// order. The last kept id ends in 049, so here that is the first 50. The announced total still
// reports all 10000.
TEST(ClosedListReaderTest, ADocumentOfTenThousandItemsGivesOnePageOfThem)
{
    std::vector<std::string> items;
    for (int i = 0; i < 10000; ++i) {
        ClosedItemFields fields;
        fields.id = "k" + std::to_string(1190000000 + i);
        fields.price = std::to_string(1000 + i);
        items.push_back(ClosedItemJson(fields));
    }
    const ClosedListReading reading = ReadClosedList(ClosedPage(ClosedDocument(items)));
    ASSERT_TRUE(reading.recognised);
    EXPECT_EQ(reading.announced, 10000);
    ASSERT_EQ(reading.items.size(), static_cast<size_t>(kClosedPageItems));
    EXPECT_EQ(reading.items.front().record[AuctionId], "k1190000000");
    EXPECT_EQ(reading.items.back().record[AuctionId], "k1190000049");
}

TEST(ClosedListReaderTest, IdsThatCannotBeAnAddressGiveNoPageAddress)
{
    // A path separator, a blank, an empty id and a query character each leave the page address
    // empty. The row itself is still kept, as the size check shows.
    const char* ids[] = {"../seller/x", "k1 2", "", "k119?b=2"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        ClosedItemFields fields;
        fields.id = id;
        const ClosedListReading reading = ReadClosedList(ClosedPage(ClosedDocument({ClosedItemJson(fields)})));
        ASSERT_EQ(reading.items.size(), 1u);
        EXPECT_EQ(reading.items[0].record[PageUrl], "");
    }
}

// Reads a saved page from the offline site tree, using the target's path and query as they stand
// for the file name. A missing file yields an empty string, which the test rejects before reading.
std::string SitePage(const std::string& target)
{
    std::ifstream file(std::string(LOTSCOPE_SITE_ROOT) + "/auctions.yahoo.co.jp" + target, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(ClosedListReaderTest, TheOfflineSitesClosedPages)
{
    // The keyword query shared by the two paged cases, kept as percent-encoded text.
    const std::string keyword = "p=%E3%83%8B%E3%82%B3%E3%83%B3+F3&va=%E3%83%8B%E3%82%B3%E3%83%B3+F3&";
    struct Case
    {
        std::string target;
        long long announced;
        size_t items;
        size_t flea;
    };
    // The two keyword pages together hold all 57 items, 50 and then 7. The search with no results
    // is still recognised, with nothing in it.
    const Case cases[] = {
        {"/closedsearch/closedsearch?" + keyword + "b=1&n=50", 57, 50, 10},
        {"/closedsearch/closedsearch?" + keyword + "n=50&b=51", 57, 7, 1},
        {"/closedsearch/closedsearch?b=1&n=50&auccat=23632", 6, 6, 1},
        {"/closedsearch/closedsearch?p=%E5%AD%98%E5%9C%A8%E3%81%97%E3%81%AA%E3%81%84%E5%95%86%E5%93%81&va=%E5%AD%98%"
         "E5%9C%A8%E3%81%97%E3%81%AA%E3%81%84%E5%95%86%E5%93%81&b=1&n=50",
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string page = SitePage(c.target);
        ASSERT_FALSE(page.empty());
        const ClosedListReading reading = ReadClosedList(page);
        EXPECT_TRUE(reading.recognised);
        EXPECT_EQ(reading.announced, c.announced);
        EXPECT_EQ(reading.items.size(), c.items);
        // Counts the flea items on each page to compare against the expected number.
        size_t flea = 0;
        for (const ClosedItem& item : reading.items) {
            flea += item.flea ? 1 : 0;
            // A find result of 0 means the address starts with the prefix. Flea rows must start
            // with the flea-market item address, and all other rows with the auction address.
            EXPECT_EQ(item.record[PageUrl].find(item.flea ? "https://paypayfleamarket.yahoo.co.jp/item/z"
                                                          : "https://auctions.yahoo.co.jp/jp/auction/k"),
                      0u);
        }
        EXPECT_EQ(flea, c.flea);
    }
    // The first page is read again to spot-check single rows: a buy-now price, zero bids kept as
    // "0" rather than emptied, and a row with no price read.
    const ClosedListReading first = ReadClosedList(SitePage(cases[0].target));
    EXPECT_EQ(web::Cp932ToUtf8(first.items[2].record[BuyNowPrice]), "30,000円");
    EXPECT_EQ(first.items[1].record[Bids], "0");
    EXPECT_FALSE(first.items[6].price);
}

} // namespace
