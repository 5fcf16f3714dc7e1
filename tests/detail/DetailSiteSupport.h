// Pieces shared by the tests that run against the loopback test site: a temporary folder, a quiet
// run host, a run state writing into the folder, and the addresses the site was asked for.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/run/RunHost.h"
#include "engine/run/RunState.h"
#include "engine/run/Worker.h"
#include "tests/support/QuietRunHost.h"
#include "tests/support/TempFolder.h"
#include "tests/testsite/TestSite.h"
#include "web/Fetch.h"
#include "web/Text.h"

namespace detailtest {

// Fixed fetch stamp. SetUp makes settings.fetchedAtStamp return it so that expected rows can
// contain it.
inline constexpr const char* kStamp = "2024/05/01 09:07";
inline const std::string kItemHost = "page.auctions.yahoo.co.jp";
inline const std::string kFleaHost = "paypayfleamarket.yahoo.co.jp";
inline const std::string kImageHost = "auctions.c.yimg.jp";
inline const std::string kApiHost = "auctions.yahooapis.jp";
// The callback name in this query is the same string that ShipmentsAnswer wraps its answer in.
inline const std::string kShipmentsQuery = "/shipments?callback=xKgwfr702375484099183003962_2658979322733&pref_code=";

using testsupport::ReadFileBytes;
using TempDir = testsupport::TempFolder;

using QuietHost = testsupport::QuietRunHost;

// The loopback site, started for each test, and a run writing into a temporary folder.
class SiteTest : public testing::Test
{
  protected:
    // Network setup runs once for the whole suite, before any test starts the site.
    static void SetUpTestSuite() { web::InitNetwork(); }

    void SetUp() override
    {
        // If the site fails to start, the ASSERT ends the test at once, before any fields are set.
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
        settings.tempPagePath = dir.File("tmp.dat");
        // Zero pause keeps runs fast, and the five-second connect and stall limits cap how long a
        // stuck request can hold a test.
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 5;
        settings.fetchedAtStamp = [] { return std::string(kStamp); };
        // The CSV, the temporary page file and the numbered images all go into the one temporary
        // folder, so tests can look for them with dir.File.
        job.outputPath = dir.File("out.csv");
        job.imageDir = dir.Folder();
    }

    engine::RunState& Run()
    {
        // The run state is built on first use from job, host, control and settings. Tests set job
        // fields before their first Run() call, and later calls return the same object, so its
        // record persists between calls.
        if (!run)
            run = std::make_unique<engine::RunState>(job, host, control, settings);
        return *run;
    }

    // Every address the site was asked for, in order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> addresses;
        for (const testsite::RecordedRequest& request : site.Requests())
            addresses.push_back((request.https ? "https://" : "http://") + request.host + request.target);
        return addresses;
    }

    static std::string ShipmentsTarget(const std::string& id, int prefCode, const std::string& appId)
    {
        // Example: ("a100", 13, "appA") gives "/v1/public/items/a100" + kShipmentsQuery +
        // "13&eappid=appA".
        return "/v1/public/items/" + id + kShipmentsQuery + std::to_string(prefCode) + "&eappid=" + appId;
    }

    // Status 200 with an image/jpeg type; the body is what the numbered image file must contain
    // afterwards.
    static testsite::Page Jpeg(const std::string& body) { return {body, 200, "image/jpeg"}; }

    // A shipments answer laid out one member per line, as the service sends it.
    static testsite::Page ShipmentsAnswer(const std::string& priceValue)
    {
        // priceValue is pasted in unquoted, so callers can pass a number, "null" or " null" and
        // test how each is read.
        return {"xKgwfr702375484099183003962_2658979322733({\n"
                "  \"ResultSet\": {\n"
                "    \"method\": \"ゆうパック\",\n"
                "    \"price\":" +
                    priceValue +
                    ",\n"
                    "    \"isFree\": false\n"
                    "  }\n"
                    "})\n",
                200, "text/javascript; charset=UTF-8"};
    }

    testsite::TestSite site;
    TempDir dir;
    engine::SearchJob job;
    QuietHost host;
    engine::RunControl control;
    engine::EngineSettings settings;
    // Null until the first Run() call.
    std::unique_ptr<engine::RunState> run;
};

// An auction item page in the site's markup. imageUrls go into the image list; shippingPayer is the
// bid dialog's "送料負担" value; prefCode "" leaves out the shipments parameters.
inline std::string ItemPage(const std::string& id, const std::vector<std::string>& imageUrls,
                            const std::string& shippingPayer = "落札者", const std::string& prefCode = "13",
                            const std::string& appId = "dj00aiZp")
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head><title>" + id + "</title></head>\n<body>\n";
    // With no image URLs the whole ProductImage block is left out, so the record keeps the
    // thumbnail the listing gave.
    if (!imageUrls.empty()) {
        page += "<div class=\"ProductImage\">\n<ul class=\"ProductImage__images\">\n";
        for (const std::string& url : imageUrls)
            page += "<li class=\"ProductImage__image\">\n<img src=\"" + url + "\" alt=\"" + id + "\">\n</li>\n";
        page += "</ul>\n<div class=\"ProductImage__footer\">\n</div>\n</div>\n";
    }
    // This fixed part yields the fields that ExpectItemPageFields and AuctionRow expect. The state
    // cell's link text gives "未使用", and the comment body is closed by a "/commentBody" marker.
    page += "<table class=\"ProductDetail__table\">\n"
            "<tr>\n<th class=\"ProductDetail__head\">個数</th>\n<td class=\"ProductDetail__body\">1</td>\n</tr>\n"
            "<tr>\n<th class=\"ProductDetail__head\">開始価格</th>\n<td>1,000円（税 0 円）</td>\n</tr>\n"
            "<tr>\n<th class=\"ProductDetail__head\">状態</th>\n<td>\n<a "
            "href=\"/help\">未使用</a>（説明欄参照）\n</td>\n</tr>\n"
            "</table>\n"
            "<div class=\"ProductExplanation__commentBody\">\n"
            "<p>説明 " +
            id +
            " &amp; 付属品&nbsp;あり</p>\n"
            "<!-- /commentBody -->\n"
            "</div>\n"
            "<div class=\"ProductProcedure__items\">\n"
            "<li class=\"ProductProcedure__subItem\">銀行振込</li>\n"
            "</div>\n"
            "<div class=\"Seller__ratingCount\">\n<a href=\"https://auctions.yahoo.co.jp/rating\">150</a>\n</div>\n"
            "<div class=\"Seller__ratingRatio\">\n<span>100%</span>\n</div>\n"
            "<dl class=\"BidModal__data\">\n"
            "<dt class=\"BidModal__subject\">送料負担</dt>\n<dd>" +
            shippingPayer +
            "</dd>\n"
            "<dt class=\"BidModal__subject\">発送元</dt>\n<dd>東京都</dd>\n"
            "<dt class=\"BidModal__subject\">海外発送</dt>\n<dd>対応しません</dd>\n"
            "<dt class=\"BidModal__subject\">発送開始</dt>\n<dd>支払い手続きから1～2日で発送</dd>\n"
            "</dl>\n";
    // Without this div the parser has no prefCode or app id, so no shipments request follows.
    if (!prefCode.empty())
        page += "<div id=\"shipping\"\ndata-eappid=\"" + appId + "\"\ndata-prefCode=\"" + prefCode + "\"\n>\n</div>\n";
    return page + "<script>\n</script>\n</body>\n</html>\n";
}

// The detail fields (UTF-8) that ItemPage gives, before "送料" and the images.
inline void ExpectItemPageFields(const engine::ItemRecord& record, const std::string& id)
{
    // Record fields hold CP932 bytes, so each one is turned back into UTF-8 before it is compared.
    auto text = [&](int field) { return web::Cp932ToUtf8(record[field]); };
    EXPECT_EQ(text(engine::Quantity), "1");
    EXPECT_EQ(text(engine::StartPrice), "1,000円（税 0 円）");
    EXPECT_EQ(text(engine::Condition), "未使用");
    EXPECT_EQ(text(engine::Description), "説明 " + id + " & 付属品 あり");
    EXPECT_EQ(text(engine::PaymentMethods), "銀行振込");
    EXPECT_EQ(text(engine::SellerRating), "150");
    EXPECT_EQ(text(engine::GoodRatingRatio), "100%");
    EXPECT_EQ(text(engine::ShipFrom), "東京都");
    EXPECT_EQ(text(engine::OverseasShipping), "対応しません");
    EXPECT_EQ(text(engine::DaysToShip), "支払い手続きから1～2日で発送");
}

} // namespace detailtest
