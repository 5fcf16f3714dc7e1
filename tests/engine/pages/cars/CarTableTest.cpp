// The car categories' table: each block's columns, the featured blocks that repeat items of the
// plain list, the count the page does not announce, broken blocks, long tables, pages that are not
// car tables, and what the chooser gives the car table (cards and car blocks at once).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/pages/Chooser.h"
#include "engine/pages/cars/CarTable.h"
#include "tests/support/CarTablePages.h"
#include "web/Text.h"

namespace {

using testsupport::CarBlock;
using testsupport::CarBlockFields;
using testsupport::CarTablePage;

const std::string kImage = "https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/"
                           "dr000/auc0302/users/lotscope/i-car-1.jpg";

// The listing columns of a record in UTF-8, by header name, in the simple row's order.
std::vector<std::pair<std::string, std::string>> Columns(const engine::ItemRecord& record)
{
    std::vector<std::pair<std::string, std::string>> columns;
    for (const int field : {engine::AuctionId, engine::Title, engine::CategoryPath, engine::CurrentPrice,
                            engine::BuyNowPrice, engine::ListingTerms, engine::Bids, engine::TimeLeft, engine::SellerId,
                            engine::SellerPageUrl, engine::Image1, engine::PageUrl, engine::FetchedAt})
        columns.emplace_back(engine::FieldHeaderUtf8(field), web::Cp932ToUtf8(record[field]));
    return columns;
}

std::vector<std::pair<std::string, std::string>> Expected(const std::string& id, const std::string& title,
                                                          const std::string& current, const std::string& buyNow,
                                                          const std::string& terms, const std::string& bids,
                                                          const std::string& timeLeft,
                                                          const std::string& image = kImage)
{
    return {
        {"オークションID", id},  {"商品名", title},      {"カテゴリ", ""},
        {"現在価格", current},   {"即決価格", buyNow},   {"出品形態・落札条件等", terms},
        {"入札数", bids},        {"残り日数", timeLeft}, {"出品者ID", ""},
        {"出品者ページURL", ""}, {"画像URL1", image},    {"ページURL", "https://auctions.yahoo.co.jp/jp/auction/" + id},
        {"取得日時", ""}};
}

std::vector<std::string> IdsOf(const engine::CarTableReading& reading)
{
    std::vector<std::string> ids;
    for (const engine::ListEntry& item : reading.items)
        ids.push_back(item.record[engine::AuctionId]);
    return ids;
}

CarBlockFields Car(const std::string& id, const std::string& module = "aal")
{
    CarBlockFields car;
    car.id = id;
    car.module = module;
    return car;
}

// Every field stays one CSV field: no line break, no NUL; every ID is one the run can use.
void ExpectFieldsInPlace(const engine::CarTableReading& reading)
{
    EXPECT_LE(reading.items.size(), 20u);
    for (const engine::ListEntry& item : reading.items) {
        EXPECT_TRUE(engine::IsUsableItemId(item.record[engine::AuctionId]));
        for (const std::string& field : item.record.fields)
            EXPECT_EQ(field.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << field;
    }
}

TEST(CarTableReader, EachBlockGivesTheListingColumns)
{
    CarBlockFields withBids;
    withBids.id = "x1187654321";
    withBids.title = "GR86 RZ 6MT\n  ワンオーナー &amp; 禁煙車";
    withBids.bids = "12";
    withBids.timeLeft = "8日";
    CarBlockFields buyNow;
    buyNow.id = "b1100000001";
    buyNow.current = "1980000円";
    buyNow.buyNow = "2,200,000 円";
    buyNow.bids = "-";
    buyNow.labels = {"新着", "ストア"};
    CarBlockFields oldHost;
    oldHost.id = "c1100000002";
    oldHost.link = "https://page.auctions.yahoo.co.jp/jp/auction/c1100000002?sid=x#top";
    oldHost.image = "//auc-pctr.c.yimg.jp/i/car-2.jpg";
    CarBlockFields relative;
    relative.id = "d1100000003";
    relative.link = "/jp/auction/d1100000003/";
    relative.image = "data:image/gif;base64,R0lGODlhAQABAAAAACw=";
    const struct
    {
        const char* name;
        CarBlockFields car;
        std::vector<std::pair<std::string, std::string>> columns;
    } cases[] = {
        {"no bids (－), no buy-now price", CarBlockFields(),
         Expected("v1216426850", "スープラ 2.5 GTツインターボ 5速MT 車検R8年6月", "3,080,000円", "", "", "0",
                  "23時間")},
        {"bids, days left, title on two lines", withBids,
         Expected("x1187654321", "GR86 RZ 6MT ワンオーナー & 禁煙車", "3,080,000円", "", "", "12", "8日")},
        {"buy-now price, labels beside the watch link", buyNow,
         Expected("b1100000001", "スープラ 2.5 GTツインターボ 5速MT 車検R8年6月", "1,980,000円", "2,200,000円",
                  "新着、ストア", "0", "23時間")},
        {"link on the older item host, image without scheme", oldHost,
         Expected("c1100000002", "スープラ 2.5 GTツインターボ 5速MT 車検R8年6月", "3,080,000円", "", "", "0", "23時間",
                  "https://auc-pctr.c.yimg.jp/i/car-2.jpg")},
        {"relative link, inline image", relative,
         Expected("d1100000003", "スープラ 2.5 GTツインターボ 5速MT 車検R8年6月", "3,080,000円", "", "", "0", "23時間",
                  "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::CarTableReading reading = engine::ReadCarTablePage(CarTablePage({CarBlock(c.car)}));
        ASSERT_EQ(reading.items.size(), 1u);
        EXPECT_EQ(Columns(reading.items[0].record), c.columns);
        EXPECT_EQ(reading.items[0].categoryIds, std::optional(std::vector<std::string>{"2084016664"}));
        EXPECT_FALSE(reading.items[0].shownShippingFee);
        EXPECT_EQ(reading.announcedCount, 1);
        EXPECT_EQ(reading.blocksFound, 1);
    }
}

// The featured blocks at the top repeat items of the plain list: each item once, where the plain
// list has it; a featured item the list does not hold keeps its place at the top. The page
// announces no count: it is the number of distinct items, at most 20.
TEST(CarTableReader, FeaturedRepeatsGiveEachItemOnceAndTheCountIsTheDistinctItems)
{
    const struct
    {
        const char* name;
        std::vector<CarBlockFields> cars;
        std::vector<std::string> ids;
        int repeats;
    } cases[] = {
        {"two featured repeating the plain list",
         {Car("v3", "sfdu"), Car("v1", "sfdu"), Car("v1"), Car("v2"), Car("v3"), Car("v4")},
         {"v1", "v2", "v3", "v4"},
         2},
        {"featured item not in the plain list stays at the top",
         {Car("f9", "sfdu"), Car("v1", "sfdu"), Car("v1"), Car("v2")},
         {"f9", "v1", "v2"},
         1},
        {"the same featured item twice, the same plain item twice",
         {Car("v2", "sfdu"), Car("v2", "sfdu"), Car("v1"), Car("v2"), Car("v1")},
         {"v1", "v2"},
         3},
        {"featured block below its plain block", {Car("v1"), Car("v2"), Car("v1", "sfdu")}, {"v1", "v2"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> blocks;
        for (const CarBlockFields& car : c.cars)
            blocks.push_back(CarBlock(car));
        const engine::CarTableReading reading = engine::ReadCarTablePage(CarTablePage(blocks));
        EXPECT_EQ(IdsOf(reading), c.ids);
        EXPECT_EQ(reading.repeats, c.repeats);
        EXPECT_EQ(reading.announcedCount, static_cast<int>(c.ids.size()));
        EXPECT_EQ(reading.blocksFound, static_cast<int>(c.cars.size()));
    }

    // 3 featured, 30 plain: the first 20 of the plain list, the count capped at 20.
    std::vector<std::string> blocks{CarBlock(Car("v2", "sfdu")), CarBlock(Car("v25", "sfdu")),
                                    CarBlock(Car("v7", "sfdu"))};
    std::vector<std::string> expected;
    for (int n = 1; n <= 30; ++n) {
        blocks.push_back(CarBlock(Car("v" + std::to_string(n))));
        if (n <= 20)
            expected.push_back("v" + std::to_string(n));
    }
    const engine::CarTableReading reading = engine::ReadCarTablePage(CarTablePage(blocks));
    EXPECT_EQ(IdsOf(reading), expected);
    EXPECT_EQ(reading.announcedCount, 20);
    ExpectFieldsInPlace(reading);
}

// Broken blocks: a block without an item link or with an ID the run cannot use gives no row (and
// so no request); a block without prices, or with prices and bids that are no numbers, gives its
// row with those columns empty. The blocks around them are read as usual.
TEST(CarTableReader, BrokenBlocksArePassedOverOrGiveEmptyColumns)
{
    CarBlockFields noLink;
    noLink.withLink = false;
    CarBlockFields notItem;
    notItem.link = "https://auctions.yahoo.co.jp/category/list/26360/";
    CarBlockFields emptyLink;
    emptyLink.link = " ";
    const struct
    {
        const char* name;
        std::string block;
        int withoutLink;
        int oddId;
    } passedOver[] = {
        {"no title link", CarBlock(noLink), 1, 0},
        {"title link that is no item link", CarBlock(notItem), 1, 0},
        {"title link of blanks", CarBlock(emptyLink), 1, 0},
        {"ID with an encoded slash", CarBlock(Car("..%2F..%2Fetc")), 0, 1},
        {"ID with a quote and a bracket",
         "<div class=\"a cf\"><div class=\"a__title\"><h3><a "
         "href='https://auctions.yahoo.co.jp/jp/auction/v1\"&lt;x'>x</a></h3></div></div>",
         0, 1},
        {"ID of Japanese text", CarBlock(Car("スープラ")), 0, 1},
        {"empty ID", CarBlock(Car("")), 0, 1},
        {"ID longer than 64 characters", CarBlock(Car(std::string(65, 'v'))), 0, 1},
    };
    for (const auto& c : passedOver) {
        SCOPED_TRACE(c.name);
        const std::string page = CarTablePage({CarBlock(Car("v1")), c.block, CarBlock(Car("v2"))});
        const engine::CarTableReading reading = engine::ReadCarTablePage(page);
        EXPECT_EQ(IdsOf(reading), (std::vector<std::string>{"v1", "v2"}));
        EXPECT_EQ(reading.blocksFound, 3);
        EXPECT_EQ(reading.blocksWithoutLink, c.withoutLink);
        EXPECT_EQ(reading.blocksWithOddId, c.oddId);
        EXPECT_EQ(reading.announcedCount, 2);
    }

    const auto with = [](const std::string& current, const std::string& buyNow, const std::string& bids) {
        CarBlockFields car;
        car.current = current;
        car.buyNow = buyNow;
        car.bids = bids;
        return car;
    };
    const struct
    {
        const char* name;
        CarBlockFields car;
        std::string current, buyNow, bids;
    } emptied[] = {
        {"no pri1", with("", "", "3"), "", "", "3"},
        {"prices in words", with("応談", "ASK", "3"), "", "", "3"},
        {"prices with letters", with("3,08O,000円", "12a円", "3"), "", "", "3"},
        {"a note after the yen sign", with("3,080,000円（税込）", "3,300,000円 税込", "3"), "3,080,000円",
         "3,300,000円", "3"},
        {"misplaced commas", with(",080,000円", "3,080,円", "3"), "", "", "3"},
        {"a dash for a price", with("－", "-", "－"), "", "", "0"},
        {"a price too long for any number", with(std::string(40, '9') + "円", "1円", "3"), "", "1円", "3"},
        {"negative price and bids", with("-5円", "1,000円", "-3"), "", "1,000円", ""},
        {"bids in words", with("1,000円", "", "なし"), "1,000円", "", ""},
        {"price after the yen sign", with("円 1,000", "", "3"), "", "", "3"},
    };
    for (const auto& c : emptied) {
        SCOPED_TRACE(c.name);
        const engine::CarTableReading reading = engine::ReadCarTablePage(CarTablePage({CarBlock(c.car)}));
        ASSERT_EQ(reading.items.size(), 1u);
        const engine::ItemRecord& record = reading.items[0].record;
        EXPECT_EQ(web::Cp932ToUtf8(record[engine::CurrentPrice]), c.current);
        EXPECT_EQ(web::Cp932ToUtf8(record[engine::BuyNowPrice]), c.buyNow);
        EXPECT_EQ(web::Cp932ToUtf8(record[engine::Bids]), c.bids);
        EXPECT_EQ(record[engine::AuctionId], "v1216426850");
    }
}

// A table of 2,000 blocks is read to its end (a featured block at the top waits for its repeat in
// the last block) and gives the first 20 items. How the time grows with the table is measured in
// bench/cars, not here.
TEST(CarTableReader, LongTableIsReadToItsEnd)
{
    std::vector<std::string> blocks{CarBlock(Car("v2000", "sfdu"))};
    for (int n = 1; n <= 2000; ++n)
        blocks.push_back(CarBlock(Car("v" + std::to_string(n))));
    const engine::CarTableReading reading = engine::ReadCarTablePage(CarTablePage(blocks));
    std::vector<std::string> expected;
    for (int n = 1; n <= 20; ++n)
        expected.push_back("v" + std::to_string(n));
    EXPECT_EQ(IdsOf(reading), expected);
    EXPECT_EQ(reading.blocksFound, 2001);
    EXPECT_EQ(reading.repeats, 1);
    EXPECT_EQ(reading.announcedCount, 20);

    // Without a featured block waiting, the reader stops once the plain list has given 20 items.
    blocks.erase(blocks.begin());
    EXPECT_EQ(IdsOf(engine::ReadCarTablePage(CarTablePage(blocks))), expected);
}

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// What makes a page a car table: a div.a holding a title. Class names in styles,
// a div.a of something else, today's cards and the line markup are no car table.
TEST(CarTableReader, OnlyPagesWithCarBlocksHoldACarTable)
{
    testsupport::TodayCardFields card;
    const struct
    {
        const char* name;
        std::string page;
        bool holds;
        int blocks;
    } cases[] = {
        {"car table", CarTablePage({CarBlock(Car("v1"))}), true, 1},
        {"car table without any link",
         CarTablePage({"<div class=\"cf a\"><div class=\"a__title\">x</div><dl class=\"pri1\"></dl></div>"}), true, 1},
        {"div.a without a title",
         "<div class=\"a\"><dl class=\"pri1\"><dt>現在</dt><dd>1,000円</dd></dl>"
         "<a href=\"https://auctions.yahoo.co.jp/jp/auction/v55\">v55</a></div>",
         false, 0},
        {"class names in a style only", "<style>.a .a__title{} .pri1{}</style><div class=\"a\">x</div>", false, 0},
        {"class names in a text", "<div class=\"a\"><p>a__title pri1</p></div>", false, 0},
        {"title outside any div.a",
         "<div class=\"b\"><div class=\"a__title\"><a href=\"/jp/auction/v1\">x</a></div></div>", false, 0},
        {"div.ab holding a title",
         "<div class=\"ab\"><div class=\"a__title\"><a href=\"/jp/auction/v1\">x</a></div></div>", false, 0},
        {"today's cards", testsupport::TodayPage("1件", {testsupport::Card2026(card)}), false, 0},
        {"empty page", "", false, 0},
        {"class names without any tag, again and again", Repeated("a__title pri1 ", 1000), false, 0},
        {"tags never closed", Repeated("<div <div class=\"a__title\" ", 1000), false, 0},
        {"a thousand blocks without a link", Repeated("<div class=\"a\"><div class=\"a__title\">x</div></div>", 1000),
         true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::IsCarTable(c.page), c.holds);
        EXPECT_EQ(engine::ReadCarTablePage(c.page).blocksFound, c.blocks);
    }
}

// The chooser gives a result page to the car table when none of the other layouts claims it: a page
// with both today's cards and car blocks is read as cards (the list the site serves today, with its
// count and sellers; the blocks would be another list under that count), the site's "nothing
// found" page stays nothing found, and a table without any item is not recognised.
TEST(CarTableReader, TheChooserGivesTheCarTableWhatNoOtherLayoutClaims)
{
    testsupport::TodayCardFields card;
    card.id = "s1238539612";
    const std::string cards = testsupport::TodayPage("1件", {testsupport::Card2026(card)});
    const std::string cars = CarBlock(Car("v1")) + CarBlock(Car("v2"));
    const std::string empty = "<html><body><h2 class=\"Empty__title\">条件に一致する商品は見つかりませんでした。</h2>";
    CarBlockFields noLink;
    noLink.withLink = false;
    const struct
    {
        const char* name;
        std::string page;
        bool recognised;
        bool nothingFound;
        std::vector<std::string> ids;
        std::optional<int> announced;
    } cases[] = {
        {"car table", CarTablePage({cars}), true, false, {"v1", "v2"}, 2},
        {"cards and car blocks",
         cards.substr(0, cards.find("</body>")) + cars + "</body></html>",
         true,
         false,
         {"s1238539612"},
         1},
        {"nothing found with car blocks below", empty + cars + "</body></html>", true, true, {}, std::nullopt},
        {"car table without any item", CarTablePage({CarBlock(noLink)}), false, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ListRequest request;
        request.kind = engine::PageKind::ResultList;
        const engine::ListReading reading = engine::ReadListPage(engine::PageText{{}, c.page}, request);
        EXPECT_EQ(reading.recognised, c.recognised);
        EXPECT_EQ(reading.nothingFound, c.nothingFound);
        EXPECT_EQ(reading.announced, c.announced);
        EXPECT_FALSE(reading.suspect);
        std::vector<std::string> ids;
        for (const engine::ListEntry& item : reading.items)
            ids.push_back(item.record[engine::AuctionId]);
        EXPECT_EQ(ids, c.ids);
    }
}

} // namespace
