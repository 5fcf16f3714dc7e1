// The fetching parsers against the loopback site: the item page with its shipments request and
// numbered images, the shipping-cost lookup's answers, the flea-market page, failures and stops.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DetailSiteSupport.h"
#include "engine/pages/line2020/FleaMarketParser.h"
#include "engine/pages/line2020/ItemPageParser.h"
#include "engine/pages/shipments/ShippingCost.h"
#include "engine/run/PageWalker.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace {

using namespace detailtest;
using engine::ItemRecord;

class DetailSiteTest : public SiteTest
{
  protected:
    // The record as the listing parser leaves it for an auction item.
    void ListItem(const std::string& id, const std::string& pageUrl)
    {
        // Clearing first keeps values from an earlier case or call out of this item's record.
        ItemRecord& record = Run().record;
        record.Clear();
        record[engine::AuctionId] = id;
        // Like the listing parser, the thumbnail goes into the first image field; numbered saving
        // falls back to it when the item page has no images.
        record[engine::Image1] = "https://" + kImageHost + "/thumb/" + id + ".jpg";
        record[engine::PageUrl] = pageUrl;
    }

    // Converts the CP932 field back into UTF-8 so it can be compared with the literals in these
    // tests.
    std::string Text(int field) { return web::Cp932ToUtf8(Run().record[field]); }
};

TEST_F(DetailSiteTest, ItemPageAsksForTheShippingCostAndSavesNumberedImages)
{
    const std::string image1 = "https://" + kImageHost + "/img/x100-1.jpg";
    const std::string image2 = "https://" + kImageHost + "/img/x100-2.jpg";
    // ItemPage defaults to prefCode "13" and app id "dj00aiZp", which is why the shipments target
    // below uses them.
    site.SetPage(kItemHost, "/jp/auction/x100", {ItemPage("x100", {image1, image2})});
    site.SetPage(kApiHost, ShipmentsTarget("x100", 13, "dj00aiZp"), ShipmentsAnswer("1200"));
    site.SetPage(kImageHost, "/img/x100-1.jpg", Jpeg("JPEG-1"));
    site.SetPage(kImageHost, "/img/x100-2.jpg", Jpeg("JPEG-2"));
    job.withDetail = true;
    job.saveImages = true;
    ListItem("x100", "https://" + kItemHost + "/jp/auction/x100");

    engine::ParseItemPage(Run(), "https://" + kItemHost + "/jp/auction/x100");

    // The shipments request comes before the image downloads, and each image is asked for once.
    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "https://" + kItemHost + "/jp/auction/x100",
                              "https://" + kApiHost + ShipmentsTarget("x100", 13, "dj00aiZp"),
                              image1,
                              image2,
                          }));
    ExpectItemPageFields(Run().record, "x100");
    EXPECT_EQ(Text(engine::ShippingCost), "1,200円 （東京都）");
    EXPECT_EQ(Text(engine::Image1), image1);
    // The page's image list replaces the listed thumbnail in the first image field.
    EXPECT_EQ(Text(engine::Image1 + 1), image2);
    EXPECT_EQ(ReadFileBytes(dir.File("x100_01.jpg")), "JPEG-1");
    EXPECT_EQ(ReadFileBytes(dir.File("x100_02.jpg")), "JPEG-2");
    EXPECT_FALSE(web::FileExists(dir.File("x100_03.jpg")));
}

TEST_F(DetailSiteTest, ShipmentsAnswersBecomeTheShippingCost)
{
    struct Case
    {
        const char* name;
        int prefCode;
        std::function<void(testsite::TestSite&, const std::string&)> serve;
        const char* expected;
    } cases[] = {
        {"price", 27,
         [](testsite::TestSite& s, const std::string& t) { s.SetPage(kApiHost, t, ShipmentsAnswer("980.5")); },
         "980円 （大阪府）"},
        {"price outside the prefectures", 48,
         [](testsite::TestSite& s, const std::string& t) { s.SetPage(kApiHost, t, ShipmentsAnswer("12345")); },
         "12,345円"},
        {"null", 13,
         [](testsite::TestSite& s, const std::string& t) { s.SetPage(kApiHost, t, ShipmentsAnswer("null")); },
         "落札者負担"},
        {"blank before null", 13,
         [](testsite::TestSite& s, const std::string& t) { s.SetPage(kApiHost, t, ShipmentsAnswer(" null")); }, "null"},
        {"all on one line", 13,
         [](testsite::TestSite& s, const std::string& t) {
             s.SetPage(kApiHost, t, {"cb({\"ResultSet\":{\"price\":1200}})", 200, "text/javascript"});
         },
         "落札者負担"},
        {"error page", 13,
         [](testsite::TestSite& s, const std::string& t) {
             s.SetPage(kApiHost, t, {"Server Error\n", 500});
         },
         "落札者負担"},
        {"failed request", 13,
         [](testsite::TestSite& s, const std::string& t) { s.SetRedirect(kApiHost, t, "https://127.0.0.1:1/dead"); },
         "落札者負担"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pages and requests are cleared for each case, so only that case's answer is served and
        // recorded.
        site.ClearPages();
        site.ClearRequests();
        const std::string target = ShipmentsTarget("x200", c.prefCode, "app-ID_1");
        c.serve(site, target);
        ListItem("x200", "https://" + kItemHost + "/jp/auction/x200");

        engine::LookupShippingCost(Run(), c.prefCode, "app-ID_1");

        EXPECT_EQ(Requests(), std::vector<std::string>{"https://" + kApiHost + target});
        EXPECT_EQ(Text(engine::ShippingCost), c.expected);
    }
}

TEST_F(DetailSiteTest, NoShipmentsRequestWithoutItsParametersOrWithAKnownCost)
{
    struct Case
    {
        const char* name;
        int prefCode;
        const char* appId;
        const char* known;
        bool stop;
    } cases[] = {
        {"prefCode 0", 0, "app", "", false},
        {"appId empty", 13, "", "", false},
        {"cost known", 13, "app", "送料無料", false},
        {"stopping", 13, "app", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.ClearRequests();
        ListItem("x300", "");
        // A cost that is already set must survive untouched; the expected value is checked against
        // c.known after the lookup.
        Run().record[engine::ShippingCost] = web::Sjis(c.known);
        // Stop is set before the call, so the lookup returns without asking for anything.
        control.stopRequested = c.stop;
        engine::LookupShippingCost(Run(), c.prefCode, c.appId);
        EXPECT_TRUE(Requests().empty());
        EXPECT_EQ(Text(engine::ShippingCost), c.known);
    }
}

TEST_F(DetailSiteTest, FreeShippingPageMakesNoShipmentsRequest)
{
    // The payer text is split: "送料無料" goes to the cost and the bracketed rest to the payer, and
    // the known cost suppresses the shipments request even though the page carries prefCode and
    // app id.
    site.SetPage(kItemHost, "/jp/auction/x400", {ItemPage("x400", {}, "送料無料（出品者負担）")});
    job.withDetail = true;
    ListItem("x400", "https://" + kItemHost + "/jp/auction/x400");

    engine::ParseItemPage(Run(), "https://" + kItemHost + "/jp/auction/x400");

    EXPECT_EQ(Requests(), std::vector<std::string>{"https://" + kItemHost + "/jp/auction/x400"});
    EXPECT_EQ(Text(engine::ShippingCost), "送料無料");
    EXPECT_EQ(Text(engine::ShippingPayer), "（出品者負担）");
}

TEST_F(DetailSiteTest, UnreachablePageFillsNothingAndSavesOnlyTheThumbnail)
{
    // The item page request fails, yet image saving still runs with what the listing left.
    site.SetRedirect(kItemHost, "/jp/auction/x500", "https://127.0.0.1:1/dead");
    site.SetPage(kImageHost, "/thumb/x500.jpg", Jpeg("THUMB"));
    job.withDetail = true;
    job.saveImages = true;
    ListItem("x500", "https://" + kItemHost + "/jp/auction/x500");

    engine::ParseItemPage(Run(), "https://" + kItemHost + "/jp/auction/x500");

    EXPECT_EQ(Requests(), (std::vector<std::string>{"https://" + kItemHost + "/jp/auction/x500",
                                                    "https://" + kImageHost + "/thumb/x500.jpg"}));
    // Every detail field from Quantity to GoodRatingRatio must stay empty, except SellerId and
    // TimeLeft, which this loop skips.
    for (int field = engine::Quantity; field <= engine::GoodRatingRatio; ++field) {
        if (field != engine::SellerId && field != engine::TimeLeft) {
            EXPECT_EQ(Run().record[field], "") << field;
        }
    }
    EXPECT_EQ(ReadFileBytes(dir.File("x500_01.jpg")), "THUMB");
    EXPECT_FALSE(web::FileExists(dir.File("x500_02.jpg")));
}

TEST_F(DetailSiteTest, StopDuringTheItemPageSkipsShipmentsAndImages)
{
    site.SetPage(kItemHost, "/jp/auction/x600", {ItemPage("x600", {"https://" + kImageHost + "/img/x600-1.jpg"})});
    job.withDetail = true;
    job.saveImages = true;
    ListItem("x600", "https://" + kItemHost + "/jp/auction/x600");
    // Stop is requested before the parse starts; the item page is still fetched, but the shipments
    // request and the image download are skipped.
    control.stopRequested = true;

    engine::ParseItemPage(Run(), "https://" + kItemHost + "/jp/auction/x600");

    EXPECT_EQ(Requests(), std::vector<std::string>{"https://" + kItemHost + "/jp/auction/x600"});
    EXPECT_EQ(Text(engine::ShippingCost), "");
    EXPECT_FALSE(web::FileExists(dir.File("x600_01.jpg")));
}

TEST_F(DetailSiteTest, NumberedImagesStopAtTheFirstEmptyFieldAndNeedTheId)
{
    job.saveImages = true;
    ListItem("x700", "");
    ItemRecord& record = Run().record;
    record[engine::Image1] = "https://" + kImageHost + "/a.jpg";
    // The empty second field ends numbering, so c.jpg in the third field is never asked for.
    record[engine::Image1 + 1] = "";
    record[engine::Image1 + 2] = "https://" + kImageHost + "/c.jpg";
    site.SetPage(kImageHost, "/a.jpg", Jpeg("A"));

    engine::SaveNumberedImages(Run());
    EXPECT_EQ(Requests(), std::vector<std::string>{"https://" + kImageHost + "/a.jpg"});
    EXPECT_EQ(ReadFileBytes(dir.File("x700_01.jpg")), "A");

    site.ClearRequests();
    // An empty id, and then saveImages turned off, each keep SaveNumberedImages from making any
    // request.
    record[engine::AuctionId] = "";
    engine::SaveNumberedImages(Run());
    job.saveImages = false;
    record[engine::AuctionId] = "x701";
    engine::SaveNumberedImages(Run());
    EXPECT_TRUE(Requests().empty());
}

TEST_F(DetailSiteTest, FleaMarketPageFillsImagesConditionOriginAndDays)
{
    const std::string image1 = "https://" + kImageHost + "/flea/z100-1.jpg";
    const std::string image2 = "https://" + kImageHost + "/flea/z100-2.jpg";
    // Images come from the slick blocks, and the og:image duplicate is not counted again. The
    // data-eappid and data-prefCode here sit outside any shipping div and produce no shipments
    // request, so the cost stays empty.
    site.SetPage(kFleaHost, "/item/z100",
                 {"<html><head>\n<meta property=\"og:image\" content=\"" + image1 +
                  "\">\n</head><body>\n"
                  "</style><div class=\"slick\"><img src=\"" +
                  image1 +
                  "\" alt=\"\"></div>"
                  "<div class=\"slick\"><img src=\"" +
                  image2 +
                  "\" alt=\"\"></div>\n"
                  "<table><tr><th>商品の状態</th><td>目立った傷や汚れなし</td></tr>"
                  "<tr><th>発送元の地域</th><td>北海道</td></tr>"
                  "<tr><th>発送までの日数</th><td>4〜7日で発送</td></tr></table>\n"
                  "data-eappid=\"app\"\ndata-prefCode=\"13\"\n</body></html>\n"});
    site.SetPage(kImageHost, "/flea/z100-1.jpg", Jpeg("F1"));
    site.SetPage(kImageHost, "/flea/z100-2.jpg", Jpeg("F2"));
    job.withDetail = true;
    job.saveImages = true;
    ListItem("z100", "https://" + kFleaHost + "/item/z100");

    engine::ParseFleaMarketItemPage(Run(), "https://" + kFleaHost + "/item/z100");

    EXPECT_EQ(Requests(), (std::vector<std::string>{"https://" + kFleaHost + "/item/z100", image1, image2}));
    EXPECT_EQ(Text(engine::Image1), image1);
    EXPECT_EQ(Text(engine::Image1 + 1), image2);
    // Only two slick images exist, so the third image field is empty and no z100_03.jpg is saved.
    EXPECT_EQ(Text(engine::Image1 + 2), "");
    EXPECT_EQ(Text(engine::Condition), "目立った傷や汚れなし");
    EXPECT_EQ(Text(engine::ShipFrom), "北海道");
    EXPECT_EQ(Text(engine::DaysToShip), "4～7日で発送");
    EXPECT_EQ(Text(engine::ShippingCost), "");
    EXPECT_EQ(ReadFileBytes(dir.File("z100_01.jpg")), "F1");
    EXPECT_EQ(ReadFileBytes(dir.File("z100_02.jpg")), "F2");
}

} // namespace
