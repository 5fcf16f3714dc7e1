// Walking a loaded page: the announced count, the item scan with its limits, status and progress,
// and pages that are broken in every way a site or a network can break them.
#include <climits>
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/run/PageWalker.h"
#include "web/PageFile.h"

namespace {

using namespace enginetest;

TEST(PageWalkerTest, ParseAnnouncedCount)
{
    struct Case
    {
        const char* text;
        bool seller;
        int count;
    };
    // "約" before the digits gives 0, overflow clamps to INT_MAX only when positive, and "-3" is
    // kept as -3. Seller mode needs the 件 and rejects a leading "の検索結果" that search mode reads
    // past.
    const Case cases[] = {
        {"1,234件", false, 1234},
        {"7件", false, 7},
        {"約1,234件", false, 0},
        {"", false, 0},
        {"カメラの検索結果", false, 0},
        {"の検索結果 35 件", false, 35},
        {"-3件", false, -3},
        {"12a件", false, 0},
        {"99999999999件", false, INT_MAX}, // too large for an int: as many as can be
        {"-99999999999件", false, 0},
        {"12件", true, 12},
        {"1,2,0件", true, 120},
        {"12", true, 0}, // the seller page needs its 件
        {"の検索結果12件", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.seller ? " (seller)" : ""));
        // The texts are written in UTF-8 here and converted to CP932, the encoding the parser is
        // given.
        EXPECT_EQ(engine::ParseAnnouncedCount(web::Utf8ToCp932(c.text), c.seller), c.count);
    }
}

TEST(PageWalkerTest, ReadAnnouncedCount)
{
    struct Case
    {
        const char* name;
        const char* page;
        bool seller;
        int total;
    };
    // itemTotal is capped at 20: 1,234 and an overflowing count both give 20. In search mode the
    // first Info__subText or Tab__subText span line wins, while seller mode ignores Info__subText.
    // The first count line ends the scan even when its text is not a number.
    const Case cases[] = {
        {"capped at 20", "<span class=\"Tab__subText\">1,234件</span>", false, 20},
        {"below the cap", "  <span class=\"x Tab__subText\"><b>7</b>件</span>", false, 7},
        {"info span first wins", "<span class=\"Info__subText\">3件</span>\n<span class=\"Tab__subText\">9件</span>",
         false, 3},
        {"seller page ignores the info span",
         "<span class=\"Info__subText\">3件</span>\n<span class=\"Tab__subText\">9件</span>", true, 9},
        {"marker outside a span line", "<div class=\"Tab__subText\">5件</div>", false, 0},
        {"no count line", "<p>nothing</p>", false, 0},
        {"count not a number", "<span class=\"Tab__subText\">多数</span>", false, 0},
        {"count too large for an int", "<span class=\"Tab__subText\">12,345,678,901件</span>", false, 20},
        {"first count line ends the scan",
         "<span class=\"Tab__subText\">x</span>\n<span class=\"Tab__subText\">4件</span>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so no itemTotal carries over.
        RunFixture fixture;
        fixture.job.sellerMode = c.seller;
        engine::RunState& run = fixture.Start();
        engine::ReadAnnouncedCount(run, web::PageLines(c.page));
        EXPECT_EQ(run.itemTotal, c.total);
    }
}

// With the stop flag set, the scan never reaches the 4件 line and itemTotal stays 0.
TEST(PageWalkerTest, StopWhileLookingForTheCountLine)
{
    RunFixture fixture;
    fixture.control.stopRequested = true;
    engine::RunState& run = fixture.Start();
    engine::ReadAnnouncedCount(run, web::PageLines("<p>\n<span class=\"Tab__subText\">4件</span>"));
    EXPECT_EQ(run.itemTotal, 0);
}

// The count text is free, so the announced count and the blocks present can differ.
web::PageLines ResultPage(int blocks, const std::string& countText)
{
    std::string page = PageHead("<span class=\"SearchMode__subText Tab__subText\">" + countText + "</span>");
    for (int i = 1; i <= blocks; ++i)
        page += SearchItemBlock("k" + std::to_string(i));
    return web::PageLines(page + PageTail());
}

// One CRLF is counted per row written.
int RowCount(const std::string& csv)
{
    int rows = 0;
    for (size_t pos = csv.find("\r\n"); pos != std::string::npos; pos = csv.find("\r\n", pos + 2))
        ++rows;
    return rows;
}

TEST(PageWalkerTest, ItemScanTakesTheAnnouncedCountUpToTwenty)
{
    struct Case
    {
        int blocks;
        const char* count;
        int rows;
        const char* lastStatus;
    };
    // Rows are the announced count, capped at 20, or the blocks present if fewer: 50 blocks under
    // 1,234件 give 20, and 2 blocks under 9件 give 2, with the status showing 2/約9件. 0件 gives no row
    // and no status.
    const Case cases[] = {
        {50, "1,234件", 20, "Status 分類 : 全カテゴリ - 20/約20件 取得中"},
        {5, "3件", 3, "Status 分類 : 全カテゴリ - 3/約3件 取得中"},
        {2, "9件", 2, "Status 分類 : 全カテゴリ - 2/約9件 取得中"},
        {4, "0件", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + " blocks, " + c.count);
        RunFixture fixture;
        engine::RunState& run = fixture.Start();
        run.categoryLabel = web::Sjis("全カテゴリ");
        const auto lines = ResultPage(c.blocks, c.count);
        engine::ReadAnnouncedCount(run, lines);
        engine::ScanResultItems(run, lines);
        EXPECT_EQ(RowCount(fixture.Csv()), c.rows);
        const auto statuses = fixture.host.CallsStartingWith("Status");
        // One status line per row.
        ASSERT_EQ(static_cast<int>(statuses.size()), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(statuses.back(), c.lastStatus);
        }
    }
}

TEST(PageWalkerTest, ItemMarkerOnTheLastLineIsNotTaken)
{
    RunFixture fixture;
    engine::RunState& run = fixture.Start();
    // itemTotal is set directly, so the announced count is not what stops the scan: a marker with
    // no line after it is not taken.
    run.itemTotal = 5;
    engine::ScanResultItems(run, web::PageLines("<p>\n<div class=\"Product__image\">"));
    EXPECT_EQ(run.itemCount, 0);
}

TEST(PageWalkerTest, SellerScanStepsProgressPerItem)
{
    RunFixture fixture;
    fixture.job.sellerMode = true;
    fixture.job.sellerId = "shop";
    engine::RunState& run = fixture.Start();
    // Three blocks under 2件: the third is never read, and each item gets a Step before its status.
    std::string page = PageHead("<span class=\"Tab__subText\">2件</span>");
    for (int i = 1; i <= 3; ++i)
        page += SellerItemBlock("s" + std::to_string(i));
    const auto lines = web::PageLines(page + PageTail());
    engine::ReadAnnouncedCount(run, lines);
    engine::ScanSellerItems(run, lines);
    EXPECT_EQ(fixture.host.calls, (std::vector<std::string>{"Step", "Status 「shop」出品商品 - 1/約2件 取得中", "Step",
                                                            "Status 「shop」出品商品 - 2/約2件 取得中"}));
}

// Pages a broken site or network can deliver: the run takes the rows it can read and goes on.
TEST(PageWalkerTest, BrokenPagesEndNormally)
{
    const std::string head = PageHead("<span class=\"Tab__subText\">5件</span>");
    const std::string block = SearchItemBlock("k1");
    // One 6 MiB line, used twice in a single block.
    const std::string hugeLine(6 * 1024 * 1024, 'x');
    struct Case
    {
        const char* name;
        std::string page;
        int rows;
    };
    // Without a count line no row is read even when blocks are present; a block cut off halfway
    // still gives its row.
    const Case cases[] = {
        {"empty page", "", 0},
        {"no count line", "<html>\n" + block + block, 0},
        {"cut off inside an item block", head + block + SearchItemBlock("k2").substr(0, block.size() / 2), 2},
        {"fewer blocks than announced", head + block + SearchItemBlock("k2") + PageTail(), 2},
        {"several megabytes on one line",
         head + "<div class=\"Product__image\">" + hugeLine + "\n" +
             "href=\"https://page.auctions.yahoo.co.jp/jp/auction/big1\"\n" + "<span class=\"Product__time\">" +
             hugeLine + "</span>\n" + SearchItemBlock("k2") + PageTail(),
         2},
        {"NUL bytes",
         head + "<li class=\"Product\">\n<div class=\"Product__image\">\ndata-auction-title=\"a" + '\0' +
             "b\"\nhref=\"https://page.auctions.yahoo.co.jp/jp/auction/n" + '\0' + "1\"\n" + PageTail(),
         1},
        {"invalid UTF-8",
         head +
             "<div class=\"Product__image\">\ndata-auction-title=\"\xE3\x82\"\n"
             "href=\"https://page.auctions.yahoo.co.jp/jp/auction/x\xFF\xC0y\"\n" +
             PageTail(),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture fixture;
        engine::RunState& run = fixture.Start();
        const auto lines = web::PageLines(c.page);
        engine::ReadAnnouncedCount(run, lines);
        engine::ScanResultItems(run, lines);
        EXPECT_EQ(RowCount(fixture.Csv()), c.rows);
    }
}

TEST(PageWalkerTest, NulAndInvalidBytesReachTheRowConverted)
{
    RunFixture fixture;
    engine::RunState& run = fixture.Start();
    // Each invalid byte becomes "?".
    const std::string page = PageHead("<span class=\"Tab__subText\">5件</span>") +
                             "<div class=\"Product__image\">\ndata-auction-title=\"\xE3\x82\"\n"
                             "href=\"https://page.auctions.yahoo.co.jp/jp/auction/x\xFF\"\n" +
                             PageTail();
    const auto lines = web::PageLines(page);
    engine::ReadAnnouncedCount(run, lines);
    engine::ScanResultItems(run, lines);
    // The two bytes "\xE3\x82" start a three-byte UTF-8 sequence and are cut off, so each becomes
    // "?".
    EXPECT_EQ(fixture.Field(engine::Title), "??");
    // The byte that became "?" starts what reads as a query part.
    EXPECT_EQ(fixture.Field(engine::AuctionId), "x");
}

// An item block reads at most 2000 lines: on a page without block ends, each of the 20 items
// would otherwise read to the page's end. A title further down than that is not the item's.
TEST(PageWalkerTest, AnItemBlockReadsAtMostTwoThousandLines)
{
    // With 1990 filler lines the title falls within an item block's reach, and with 2010 beyond
    // it; the expectation switches at 1998.
    for (const size_t fillerLines : {1990, 2010}) {
        SCOPED_TRACE(fillerLines);
        std::string page = "<span class=\"Tab__subText\">1件</span>\n<div class=\"Product__image\">\n";
        for (size_t i = 0; i < fillerLines; ++i)
            page += "<p>\n";
        page += "data-auction-title=\"far\"\n</ul>\n";
        RunFixture fixture;
        engine::RunState& run = fixture.Start();
        const web::PageLines lines(page);
        engine::ReadAnnouncedCount(run, lines);
        engine::ScanResultItems(run, lines);
        EXPECT_EQ(fixture.Field(engine::Title), fillerLines < 1998 ? "far" : "");
    }
}

} // namespace
