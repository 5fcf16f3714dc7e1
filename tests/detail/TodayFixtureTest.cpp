// The offline site's pages of today's layouts read by their readers, and left alone by the
// line readers of the 2020 pages (so a run can tell which layout a page has).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/pages/DetailText.h"
#include "engine/pages/line2020/FleaMarketParser.h"
#include "engine/pages/line2020/ItemPageParser.h"
#include "engine/pages/today/TodayFleaReader.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/pages/today/TodaySellerReader.h"
#include "web/Text.h"

namespace {

using namespace engine;

// SitePage reads a stored page in binary mode, so its CP932 bytes reach the readers exactly as
// saved. The path is the site root from LOTSCOPE_SITE_ROOT, a slash, then the host and path. A
// missing file fails the expectation and returns an empty string, so the caller's own checks
// report the failure instead of the test crashing.
std::string SitePage(const std::string& hostAndPath)
{
    std::ifstream file(std::string(LOTSCOPE_SITE_ROOT) + "/" + hostAndPath, std::ios::binary);
    EXPECT_TRUE(file.good()) << hostAndPath;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

constexpr long long kNow = 1785121200; // 2026-07-27 12:00 Japan time
// Every item page in the cases below must report this seller id, and the seller list's address and
// query are built from it.
const std::string kSeller = "2mXqLotsCopeSellerToday01aB";

TEST(TodayFixtureTest, ItemPagesOpenBidOnlyAndEnded)
{
    // Each case names a stored item page and what today's reader must take from it: whether it has
    // ended, the buy-now text (empty when there is none), the end time, and how many image columns
    // it fills.
    const struct
    {
        const char* id;
        bool ended;
        const char* buyNow;
        const char* endTime;
        int images;
    } cases[] = {
        {"w1190000001", false, "30,000円", "2026.07.27（月）00:58", 10},
        {"w1190000002", false, "", "2026.07.30（木）22:15", 3},
        {"w1190000003", true, "", "2026.07.08（水）21:30", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string page = SitePage(std::string("auctions.yahoo.co.jp/jp/auction/") + c.id);
        ItemRecord record;
        const TodayItemPage read = ReadTodayItemPage(page, record);
        ASSERT_TRUE(read.recognised);
        EXPECT_EQ(read.ended, c.ended);
        EXPECT_EQ(web::Cp932ToUtf8(read.listing[BuyNowPrice]), c.buyNow);
        EXPECT_EQ(web::Cp932ToUtf8(record[EndTime]), c.endTime);
        EXPECT_EQ(read.listing[SellerId], kSeller);
        EXPECT_FALSE(record[Image1 + c.images - 1].empty());
        // The column after the last image must be empty. With ten images, Image1 + images % 10
        // wraps back to Image1, so the check then compares Image1 with itself. For example, 3
        // images require Image1 + 3 to be "", and 10 images compare against record[Image1].
        EXPECT_EQ(record[Image1 + c.images % 10], c.images == 10 ? record[Image1] : "");

        // The same page goes through the 2020 line readers into a fresh record. That record must
        // stay empty and the scan's appId must stay empty, because this is what lets a run tell
        // the two layouts apart.
        ItemRecord byLines;
        // The flag is never set, so both scans run to the end of the lines.
        const std::atomic<bool> stop{false};
        const ItemPageScan scan = ScanItemPage(detail::SplitLines(page), byLines, stop);
        ScanFleaMarketPage(detail::SplitLines(page), byLines, stop);
        EXPECT_TRUE(scan.appId.empty());
        for (const std::string& field : byLines.fields)
            EXPECT_EQ(field, "");
    }
}

TEST(TodayFixtureTest, SellerListsWithItemsAndEmpty)
{
    const std::string query = "?sid=" + kSeller + "&n=20&mode=2&s1=score2";
    const TodaySellerList list =
        ReadTodaySellerList(SitePage("auctions.yahoo.co.jp/seller/" + kSeller + query), kSeller, kNow);
    ASSERT_TRUE(list.recognised);
    EXPECT_EQ(list.announced, 3);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0][AuctionId], "w1190000001");
    EXPECT_EQ(web::Cp932ToUtf8(list.items[1][ListingTerms]), "送料無料、未使用");
    EXPECT_EQ(web::Cp932ToUtf8(list.items[1][TimeLeft]), "3日");
    EXPECT_EQ(web::Cp932ToUtf8(list.items[2][TimeLeft]), "終了");

    // This second seller's stored list page has no items. It must still be recognised, with zero
    // announced, which separates an empty list from a page that is not a list at all.
    const std::string empty = "2mXqLotsCopeSellerEmpty02cD";
    const TodaySellerList none = ReadTodaySellerList(
        SitePage("auctions.yahoo.co.jp/seller/" + empty + "?sid=" + empty + "&n=20&mode=2&s1=score2"), empty, kNow);
    EXPECT_TRUE(none.recognised);
    EXPECT_EQ(none.announced, 0);
}

TEST(TodayFixtureTest, FleaMarketPage)
{
    ItemRecord record;
    // fromDocument shows that the fields came from the page's embedded document, not from the
    // share-image fallback.
    const TodayFleaPage read = ReadTodayFleaPage(SitePage("paypayfleamarket.yahoo.co.jp/item/z9190000001"), record);
    EXPECT_TRUE(read.fromDocument);
    EXPECT_EQ(web::Cp932ToUtf8(record[Condition]), "未使用に近い");
    EXPECT_EQ(web::Cp932ToUtf8(record[DaysToShip]), "1～2日で発送");
    EXPECT_FALSE(record[Image1 + 2].empty());
}

} // namespace
