// The flea-market item page scan over hand-made lines: gallery, share image, item table.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/pages/DetailText.h"
#include "engine/pages/line2020/FleaMarketParser.h"
#include "web/Text.h"

namespace {

using namespace engine;

const std::string kImage = "https://auctions.c.yimg.jp/images/";

class FleaMarketScanTest : public testing::Test
{
  protected:
    // Splits the page into lines and scans them into the fixture's record; the scanner reads stop,
    // so a test that sets it beforehand sees the scan end early.
    void Scan(std::string_view page) { ScanFleaMarketPage(detail::SplitLines(page), record, stop); }
    // Fields hold code page 932 text, so they are converted to UTF-8 before being compared with
    // the UTF-8 literals below.
    std::string Text(int field) const { return web::Cp932ToUtf8(record[field]); }

    // One gallery slide with its address in double quotes followed by an alt attribute; tests join
    // several slides onto a single line after "</style>", the way the gallery is laid out.
    static std::string GalleryPiece(const std::string& file)
    {
        return "<div class=\"sc-slide\"><img src=\"" + kImage + file + "\" alt=\"\"></div>";
    }

    // Shared by each step of a test, so tests that loop over cases clear it before every scan.
    ItemRecord record;
    std::atomic<bool> stop{false};
};

TEST_F(FleaMarketScanTest, ShareImageFirstThenTheGalleryWithoutItsDuplicate)
{
    // The share image a.jpg is stored first. A.jpg differs from it only in case and is not stored,
    // b.jpg follows, c.png is not a jpg, and the other host's image is skipped, so the slots read
    // a, b, a, then empty.
    Scan("<meta property=\"og:image\" content=\"" + kImage + "a.jpg\">\n" + "  </style>" + GalleryPiece("A.jpg") +
         GalleryPiece("b.jpg") + GalleryPiece("c.png") +
         "<div class=\"x\"><img src=\"https://other.example/d.jpg\"></div>" + GalleryPiece("a.jpg") + "\n");
    EXPECT_EQ(Text(Image1), kImage + "a.jpg");
    EXPECT_EQ(Text(Image1 + 1), kImage + "b.jpg");
    // A repetition met after the second image is stored again.
    EXPECT_EQ(Text(Image1 + 2), kImage + "a.jpg");
    EXPECT_EQ(Text(Image1 + 3), "");
}

// Eleven gallery images plus a later share image make twelve candidates, but only ten image slots
// exist. PageUrl is set beforehand to show that no write spills past the tenth slot into it.
TEST_F(FleaMarketScanTest, ImagesStopAtTenAndNeverReachThePageUrl)
{
    record[PageUrl] = "page";
    std::string gallery = "</style>";
    for (int i = 1; i <= 11; ++i)
        gallery += GalleryPiece(std::to_string(i) + ".jpg");
    Scan(gallery + "\n<meta property=\"og:image\" content=\"" + kImage + "12.jpg\">\n");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Text(Image1 + i - 1), kImage + std::to_string(i) + ".jpg");
    EXPECT_EQ(record[PageUrl], "page");
}

TEST_F(FleaMarketScanTest, ShareImageNeedsTheImageHostsAddressAQuoteAndJpg)
{
    // Four share-image lines: plain http instead of the expected https prefix, a png, an address
    // without its opening quote, and one good jpg. Only the last one fills a slot.
    Scan("<meta property=\"og:image\" content=\"http://auctions.c.yimg.jp/x.jpg\">\n"
         "<meta property=\"og:image\" content=\"" +
         kImage +
         "y.png\">\n"
         "<meta property=\"og:image\" content=" +
         kImage +
         "z.jpg\n"
         "<meta property=\"og:image\" content=\"" +
         kImage + "ok.jpg\">\n");
    EXPECT_EQ(Text(Image1), kImage + "ok.jpg");
    EXPECT_EQ(Text(Image1 + 1), "");
}

TEST_F(FleaMarketScanTest, ItemTableGivesConditionOriginAndDaysToShipping)
{
    struct Case
    {
        const char* days;
        const char* expected;
    } cases[] = {{"1?2日", "1～2日"},
                 {"1\xF0\x9F\x9A\x9A"
                  "2日",
                  "1～2日"},
                 {"2〜3日", "2～3日"},
                 {" 4日 ", "4日"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        // record persists across the loop, so each case starts from empty fields.
        record.Clear();
        Scan(std::string("<table><tr><th>商品の状態</th><td><span>未使用に近い</span></td></tr>") +
             "<tr><th>発送元の地域</th><td>大阪府</td></tr><tr><th>発送までの日数</th><td>" + c.days +
             "</td></tr></table>\n");
        EXPECT_EQ(Text(Condition), "未使用に近い");
        EXPECT_EQ(Text(ShipFrom), "大阪府");
        EXPECT_EQ(Text(DaysToShip), c.expected);
    }
}

TEST_F(FleaMarketScanTest, LabelWithoutRowEndLeavesItsFieldWhileTheOthersAreRead)
{
    record[Condition] = "old";
    record[DaysToShip] = "old days";
    // The condition row has no "</tr>" before the line ends, so it is not taken: the old Condition
    // stays, and so does DaysToShip, which the page never mentions. The complete origin row before
    // it is read normally.
    Scan("<tr><th>発送元の地域</th><td>東京都</td></tr><tr><th>商品の状態</th><td>新品</td>\n");
    EXPECT_EQ(Text(ShipFrom), "東京都");
    EXPECT_EQ(Text(Condition), "old");
    EXPECT_EQ(Text(DaysToShip), "old days");
}

TEST_F(FleaMarketScanTest, OnlyImagesConditionOriginAndDaysAreWritten)
{
    for (auto& field : record.fields)
        field = "kept";
    // Every other field is preset, and the page carries a shipping row, a comment body,
    // description text and an app id, which the auction page scan would read. Here only the share
    // image may change a field.
    Scan("<th>送料</th><td>送料込み</td></tr>\n"
         "<div class=\"x__commentBody\">\n"
         "説明\n"
         "data-eappid=\"a\"\n"
         "<meta property=\"og:image\" content=\"" +
         kImage + "a.jpg\">\n");
    for (int field = 0; field < FieldCount; ++field) {
        if (field != Image1) {
            // Raw bytes are compared, since "kept" is plain ASCII in either encoding.
            EXPECT_EQ(record[field], "kept") << field;
        }
    }
    EXPECT_EQ(Text(Image1), kImage + "a.jpg");
}

TEST_F(FleaMarketScanTest, BrokenPiecesAndPagesLeaveFieldsAlone)
{
    // Each page is cut inside a marker, lacks the quoted address or the content attribute, has a
    // lone "</th>", or has a label with no cell after it.
    const char* pages[] = {
        "",
        "</st",
        "</style><div auctions.c.yimg.jp no address",
        "</style><div src=\"https://auctions.c.yimg.jp/a.jpg",
        "<meta property=\"og:image\">",
        "</th>",
        "<th>商品の状態",
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        record.Clear();
        Scan(page);
        for (const std::string& field : record.fields)
            EXPECT_EQ(field, "");
    }
}

TEST_F(FleaMarketScanTest, StopFlagEndsTheScanAfterTheCurrentLine)
{
    // With stop already set, the first line is still processed before the flag ends the scan, so
    // exactly one image is stored.
    stop = true;
    Scan("<meta property=\"og:image\" content=\"" + kImage + "a.jpg\">\n" + "<meta property=\"og:image\" content=\"" +
         kImage + "b.jpg\">\n");
    EXPECT_EQ(Text(Image1), kImage + "a.jpg");
    EXPECT_EQ(Text(Image1 + 1), "");
}

} // namespace
