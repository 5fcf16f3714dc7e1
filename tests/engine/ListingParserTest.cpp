// The listing parsers: fields taken from item blocks of result pages and seller pages.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/pages/line2020/ListingParser.h"

namespace {

using namespace enginetest;
using engine::Field;

// Each test gets its own RunFixture. Start() gives the run state the parsers write into, and Field
// reads a written field back.
class ListingParserTest : public ::testing::Test
{
  protected:
    RunFixture fixture;
};

TEST_F(ListingParserTest, TypicalSearchBlockFillsEveryListingField)
{
    engine::RunState& run = fixture.Start();
    const auto lines = SplitLines(SearchItemBlock("k0000000001") + SearchItemBlock("k0000000002"));
    HandleSearchItem(run, lines, 1);

    EXPECT_EQ(fixture.Field(engine::AuctionId), "k0000000001");
    EXPECT_EQ(fixture.Field(engine::Title), "Canon EOS 5D レンズキット");
    EXPECT_EQ(fixture.Field(engine::CategoryPath), "家電、AV、カメラ ＞ カメラ、光学機器");
    EXPECT_EQ(fixture.Field(engine::CurrentPrice), "4,770円");
    // The buy-now price keeps the blank before its amount.
    EXPECT_EQ(fixture.Field(engine::BuyNowPrice), " 9,770円");
    EXPECT_EQ(fixture.Field(engine::ListingTerms), "送料無料、ストア");
    EXPECT_EQ(fixture.Field(engine::Bids), "12");
    EXPECT_EQ(fixture.Field(engine::TimeLeft), "2日");
    EXPECT_EQ(fixture.Field(engine::SellerId), "photo-market");
    EXPECT_EQ(fixture.Field(engine::SellerPageUrl), "https://auctions.yahoo.co.jp/seller/photo-market");
    EXPECT_EQ(fixture.Field(engine::Image1),
              "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/k0000000001.jpg");
    EXPECT_EQ(fixture.Field(engine::PageUrl), "https://page.auctions.yahoo.co.jp/jp/auction/k0000000001");
    EXPECT_EQ(fixture.Field(engine::FetchedAt), kStamp);
    // The handler records this item's ID as the run's last and marks that a row was written.
    EXPECT_EQ(run.lastItemId, "k0000000001");
    EXPECT_TRUE(run.rowsWritten);
}

struct RuleCase
{
    const char* name;
    const char* block; // lines after the block's first line
    // An engine field index, read back through Field.
    int field;
    const char* expected; // UTF-8
};

// Each case is one small block; the parser starts at its "<div class="Product__image">" line.
const RuleCase kSearchRules[] = {
    {"image without query kept whole", "data-auction-img=\"https://img.example/a.jpg\"", engine::Image1,
     "https://img.example/a.jpg"},
    {"image cut before first question mark", "data-auction-img=\" https://img.example/a.jpg?x=1?y \"", engine::Image1,
     "https://img.example/a.jpg"},
    {"title keeps character references", "data-auction-title=\"Tom &amp; Jerry\"", engine::Title, "Tom &amp; Jerry"},
    {"line with image and title markers is the image line",
     "data-auction-img-title=\"x\" data-auction-title=\"y\"\ndata-auction-img=\"z\"", engine::Title, ""},
    {"title without closing quote leaves the field", "data-auction-title=\"open", engine::Title, ""},
    {"seller id gives the seller page", "data-auction-sellerid=\"abc\"", engine::SellerPageUrl,
     "https://auctions.yahoo.co.jp/seller/abc"},
    {"seller link with /user/ gives the ID",
     "class=\"Product__sellerLink\"\n  href=\"http://sellinglist.auctions.yahoo.co.jp/user/Seller_9\">x</a>",
     engine::SellerId, "Seller_9"},
    {"seller link sets the seller page",
     "class=\"Product__sellerLink\"\n  href=\"http://sellinglist.auctions.yahoo.co.jp/user/Seller_9\">x</a>",
     engine::SellerPageUrl, "http://sellinglist.auctions.yahoo.co.jp/user/Seller_9"},
    {"class line without the quote after the marker is no seller link",
     "class=\"Product__sellerLinkX\"\nhref=\"http://x/user/zz\">", engine::SellerId, ""},
    {"item link gives ID without query", "href=\"https://page.auctions.yahoo.co.jp/jp/auction/x123?ref=1\"",
     engine::AuctionId, "x123"},
    {"flea-market link is an item link", "href=\"https://paypayfleamarket.yahoo.co.jp/item/z55\"", engine::PageUrl,
     "https://paypayfleamarket.yahoo.co.jp/item/z55"},
    {"link with /user/ is not an item link", "href=\"https://page.auctions.yahoo.co.jp/user/abc\"", engine::AuctionId,
     ""},
    {"link with /seller/ is not an item link", "href=\"https://page.auctions.yahoo.co.jp/seller/abc\"", engine::PageUrl,
     ""},
    {"link to another host is not an item link", "href=\"https://example.com/jp/auction/x1\"", engine::PageUrl, ""},
    {"current price on the next line", "<span class=\"Product__label\">現在</span>\n<span>1,000円</span>",
     engine::CurrentPrice, "1,000円"},
    {"current price on the same line", "<span class=\"Product__label\">現在 2,500円</span>", engine::CurrentPrice,
     "2,500円"},
    {"buy-now price keeps its leading blank", "<span class=\"Product__label\">即決</span> 9,770円", engine::BuyNowPrice,
     " 9,770円"},
    {"buy-now price loses dashes", "<span class=\"Product__label\">即決 - 500円</span>", engine::BuyNowPrice,
     "  500円"},
    {"time left cleaned", "   <span class=\"Product__time\"> 3日 </span>  ", engine::TimeLeft, "3日"},
    {"bid text from two lines above",
     "<dd class=\"Product__bid\"><a href=\"#bid\">\n 7</a>\n</dd>\n<dt class=\"Product__timeLabel\">残り</dt>",
     engine::Bids, "7"},
    {"bid text keeps the rest after the first '>'", "<dd>\n<b>5</b></a>\n</dd>\n<dt class=\"x\">", engine::Bids,
     "<b5</b>"},
    {"new icon comes first",
     "<span class=\"Product__icon--new\">NEW</span>\n"
     "<div class=\"Product__icons\"><span>送料無料</span><span> </span></div>",
     engine::ListingTerms, "新着商品、送料無料"},
    {"icons without span end give nothing", "<div class=\"Product__icons\">送料無料</div>", engine::ListingTerms, ""},
    {"category path stops at </ul>",
     "<ul class=\"Product__categoryItems\">\n<li><a>\nA</a>\n</li>\n</ul>\n<li><a>\nB</a>\n</li>\n</div>",
     engine::CategoryPath, "A"},
    {"category path skips empty names",
     "<ul class=\"Product__categoryItems\">\n<li><a>\n</a>\n</li>\n<li><a>\nC</a>\n</li>\n</ul>", engine::CategoryPath,
     "C"},
};

TEST_F(ListingParserTest, SearchPageRules)
{
    for (const RuleCase& rule : kSearchRules) {
        SCOPED_TRACE(rule.name);
        RunFixture local;
        engine::RunState& run = local.Start();
        const auto lines = SplitLines(std::string("<div class=\"Product__image\">\n") + rule.block + "\n</div>\n");
        HandleSearchItem(run, lines, 0);
        EXPECT_EQ(local.Field(rule.field), rule.expected);
    }
}

// The block ends at the line holding <li class="Product">, even with leading blanks. Within the
// block a later title line overwrites an earlier one, so "second" is kept and "third" is never
// read.
TEST_F(ListingParserTest, BlockEndsAtNextProductAndLaterLinesWin)
{
    engine::RunState& run = fixture.Start();
    const auto lines = SplitLines("<div class=\"Product__image\">\n"
                                  "data-auction-title=\"first\"\n"
                                  "data-auction-title=\"second\"\n"
                                  "  <li class=\"Product\">\n"
                                  "data-auction-title=\"third\"\n");
    HandleSearchItem(run, lines, 0);
    EXPECT_EQ(fixture.Field(engine::Title), "second");
}

TEST_F(ListingParserTest, BidRuleNeedsIndexAboveTwo)
{
    engine::RunState& run = fixture.Start();
    // The "<dt" line stands at index 2: the line two above (index 0) is not looked at.
    const auto lines = SplitLines("1</a>\n<div class=\"Product__image\">\n<dt>\n");
    HandleSearchItem(run, lines, 1);
    EXPECT_EQ(fixture.Field(engine::Bids), "");
}

TEST_F(ListingParserTest, CategoryPathLooksAtMost79LinesBelow)
{
    // Name lines at k = 77 (taken, its end at k = 78) and at k = 79 (its end at k = 80: not looked at).
    std::string block = "<div class=\"Product__image\">\n<ul class=\"Product__categoryItems\">\n";
    // All lines other than the name and end lines are filler that matches no rule. Running to 90
    // puts "Far" and its end past the window, present but unread.
    for (int k = 1; k <= 90; ++k) {
        if (k == 77)
            block += "Near</a>\n";
        else if (k == 78 || k == 80)
            block += "</li>\n";
        else if (k == 79)
            block += "Far</a>\n";
        else
            block += "<span>filler</span>\n";
    }
    engine::RunState& run = fixture.Start();
    HandleSearchItem(run, SplitLines(block), 0);
    EXPECT_EQ(fixture.Field(engine::CategoryPath), "Near");
}

// The closing "</li>" is the final line, which the category rule never reads. "B" therefore has no
// end in view, and only "A" is taken.
TEST_F(ListingParserTest, CategoryPathNeverReadsTheLastLine)
{
    engine::RunState& run = fixture.Start();
    HandleSearchItem(run,
                     SplitLines("<div class=\"Product__image\">\n<ul class=\"Product__categoryItems\">\n"
                                "A</a>\n</li>\nB</a>\n</li>"),
                     0);
    EXPECT_EQ(fixture.Field(engine::CategoryPath), "A");
}

TEST_F(ListingParserTest, SellerBlockFillsSellerFieldsFromTheJob)
{
    // The job's seller ID, trimmed of its blanks, gives both SellerId and the seller page address.
    fixture.job.sellerMode = true;
    fixture.job.sellerId = " camera_shop ";
    engine::RunState& run = fixture.Start();
    const auto lines = SplitLines(SellerItemBlock("k0000000800") + SellerItemBlock("k0000000801"));
    HandleSellerItem(run, lines, 1);

    EXPECT_EQ(fixture.Field(engine::AuctionId), "k0000000800");
    // Character references stay as written, just as on the result page.
    EXPECT_EQ(fixture.Field(engine::Title), "ニコン F3 &amp; 50mm");
    EXPECT_EQ(fixture.Field(engine::SellerId), "camera_shop");
    EXPECT_EQ(fixture.Field(engine::SellerPageUrl), "http://sellinglist.auctions.yahoo.co.jp/user/camera_shop");
    EXPECT_EQ(fixture.Field(engine::CurrentPrice), "47,000円");
    EXPECT_EQ(fixture.Field(engine::BuyNowPrice), "51,000円");
    EXPECT_EQ(fixture.Field(engine::TimeLeft), "19時間");
    EXPECT_EQ(fixture.Field(engine::Bids), "3");
    EXPECT_EQ(fixture.Field(engine::ListingTerms), "送料無料、匿名配送");
    EXPECT_EQ(fixture.Field(engine::CategoryPath), "家電、AV、カメラ ＞ フィルムカメラ");
    EXPECT_EQ(fixture.Field(engine::Image1), "https://auctions.c.yimg.jp/img/k0000000800.jpg");
}

// Seller pages treat links differently from result pages: a flea-market link is not an item link
// here, while a /user/ link is.
const RuleCase kSellerRules[] = {
    {"flea-market link is not an item link on the seller page",
     "href=\"https://paypayfleamarket.yahoo.co.jp/item/z55\"", engine::PageUrl, ""},
    {"seller item link takes /user/ links too", "href=\"https://page.auctions.yahoo.co.jp/user/u1\"", engine::AuctionId,
     "u1"},
    {"unknown label sets nothing", "<dt class=\"Product__label\">送料</dt>\n<dd>\n500円</dd>\n<p>",
     engine::CurrentPrice, ""},
    {"bid needs '</a>' on the line above", "<dd>\n4\n</dd>\n", engine::Bids, ""},
    {"label list with a single item", "<ul class=\"Product__labelList\"><li>匿名配送</li></ul>", engine::ListingTerms,
     "匿名配送"},
};

// Seller mode and a seller ID are set as in a seller run, and each rule gets a fresh fixture.
TEST_F(ListingParserTest, SellerPageRules)
{
    for (const RuleCase& rule : kSellerRules) {
        SCOPED_TRACE(rule.name);
        RunFixture local;
        local.job.sellerMode = true;
        local.job.sellerId = "s";
        engine::RunState& run = local.Start();
        const auto lines = SplitLines(std::string("<div class=\"Product__image\">\n") + rule.block + "\n</div>\n");
        HandleSellerItem(run, lines, 0);
        EXPECT_EQ(local.Field(rule.field), rule.expected);
    }
}

// The stop flag is already up when the block is handled, so nothing is written: lastItemId keeps
// "before" and the CSV stays empty.
TEST_F(ListingParserTest, StopDuringTheBlockWritesNothing)
{
    engine::RunState& run = fixture.Start();
    run.lastItemId = "before";
    fixture.control.stopRequested = true;
    HandleSearchItem(run, SplitLines(SearchItemBlock("k1")), 1);
    EXPECT_EQ(run.lastItemId, "before");
    EXPECT_FALSE(run.rowsWritten);
    EXPECT_EQ(fixture.Csv(), "");
}

} // namespace
