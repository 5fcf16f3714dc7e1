// Search addresses: stems, keyword encoding, filter pieces in their order, labels, seller query.
#include <gtest/gtest.h>

#include <functional>

#include "Fixtures.h"
#include "engine/run/SearchUrl.h"

namespace {

using namespace enginetest;

// Every expected address below is checked as this prefix plus a path, so the builders return
// absolute addresses.
const std::string kSite = "https://auctions.yahoo.co.jp";

TEST(SearchUrlTest, EncodeQueryValue)
{
    struct Case
    {
        const char* utf8;
        const char* encoded;
    };
    // The last case checks that empty input gives empty output. The case before it checks that
    // "~", "/", "+", "%" and "#" are escaped even though the punctuation in the row above passes
    // unchanged.
    const Case cases[] = {
        {"カメラ", "%E3%82%AB%E3%83%A1%E3%83%A9"},
        {"Nikon D5", "Nikon+D5"},
        {"a&b=c", "a%26b%3Dc"},
        {"!$'()*-.@_", "!$'()*-.@_"},
        {"~/+%#", "%7E%2F%2B%25%23"},
        {"ｶﾒﾗ～①", "%EF%BD%B6%EF%BE%92%EF%BE%97%EF%BD%9E%E2%91%A0"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Each input is first converted to CP932. The UTF-8 percent escapes expected here show
        // that EncodeQueryValue takes CP932 and converts back to UTF-8 before escaping. The
        // half-width kana, wave-dash and circled-digit case checks that this round trip holds.
        EXPECT_EQ(engine::EncodeQueryValue(web::Utf8ToCp932(c.utf8)), c.encoded);
    }
}

// setUp runs on a job that already carries the shared top-category code and name. expected is the
// address after kSite. label is compared after the CP932 categoryLabel is converted back to UTF-8.
struct UrlCase
{
    const char* name;
    std::function<void(engine::SearchJob&)> setUp;
    std::optional<engine::SearchTarget> target;
    const char* expected;
    const char* label; // UTF-8
};

// The searches a job carries: a second-level category, and a third-level one labelled with its parent.
const std::optional<engine::SearchTarget> kAppliances = Search("2084", "家電");
// The label of a third-level node already names its parent. The expected categoryLabel is this
// label unchanged, so the builder adds no parent of its own.
const std::optional<engine::SearchTarget> kTelevisions = Search("2085", "家電 > テレビ");

TEST(SearchUrlTest, BuildSearchUrl)
{
    // Without a keyword the address uses the /category/list/<code>/ stem. With a keyword it uses
    // /search/search with va first. Without a node or top category the label is "全カテゴリ".
    const UrlCase cases[] = {
        {"keyword over all categories", [](engine::SearchJob& j) { j.keyword = web::Sjis("カメラ"); }, std::nullopt,
         "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2", "全カテゴリ"},
        {"second-level node without keyword", [](engine::SearchJob&) {}, kAppliances,
         "/category/list/2084/?&auccat=2084&s1=score2&mode=2", "家電"},
        {"third-level node label", [](engine::SearchJob&) {}, kTelevisions,
         "/category/list/2085/?&auccat=2085&s1=score2&mode=2", "家電 > テレビ"},
        {"keyword with a node", [](engine::SearchJob& j) { j.keyword = "tv"; }, kTelevisions,
         "/search/search?&va=tv&auccat=2085&s1=score2&mode=2", "家電 > テレビ"},
        {"top category without keyword", [](engine::SearchJob& j) { j.topCategory = 2; }, std::nullopt,
         "/category/list/23000/?&auccat=23000&s1=score2&mode=2", "家電、AV、カメラ"},
        {"top category with keyword",
         [](engine::SearchJob& j) {
             j.topCategory = 2;
             j.keyword = "a b";
         },
         std::nullopt, "/search/search?&va=a+b&auccat=23000&s1=score2&mode=2", "家電、AV、カメラ"},
        {"top category without store row",
         [](engine::SearchJob& j) {
             // topCategory 99 still yields topCategoryCode "0" and topCategoryName as the label,
             // so the address takes the code field as given.
             j.topCategory = 99;
             j.topCategoryCode = "0";
         },
         std::nullopt, "/category/list/0/?&auccat=0&s1=score2&mode=2", "家電、AV、カメラ"},
        {"current price with empty bounds",
         [](engine::SearchJob& j) {
             j.keyword = "x";
             // Price kind 1 sends price_type=currentprice. Empty bounds add no min or max.
             j.priceKind = 1;
         },
         std::nullopt, "/search/search?&va=x&price_type=currentprice&s1=score2&mode=2", "全カテゴリ"},
        {"no price kind ignores bounds",
         [](engine::SearchJob& j) {
             j.keyword = "x";
             j.priceMin = "1";
             // Bounds without a price kind are dropped.
             j.priceMax = "2";
         },
         std::nullopt, "/search/search?&va=x&s1=score2&mode=2", "全カテゴリ"},
        {"every search filter in order",
         [](engine::SearchJob& j) {
             j.keyword = "x";
             j.buyKind = 2;
             // The expected address fixes the order: fixed, price_type, min, max, istatus, abatch,
             // select, then the six condition pieces. Sort order 9 gives select=08 and replaces
             // s1=score2.
             j.priceKind = 2;
             j.priceMin = "100";
             j.priceMax = "900";
             j.itemStatus = 2;
             j.sellerKind = 1;
             j.sortOrder = 9;
             for (int i = 1; i <= 6; ++i)
                 j.conditions[static_cast<size_t>(i)] = true;
         },
         std::nullopt,
         "/search/search?&va=x&fixed=1&price_type=bidorbuyprice&min=100&max=900&istatus=2&abatch=1&select=08"
         "&new=1&pstagefree=1&privacy_delivery=1&shipping=113%2C114%2C115%2C116&abatch=3&abatch=1%2C2&mode=2",
         "全カテゴリ"},
        {"other kinds",
         [](engine::SearchJob& j) {
             j.keyword = "x";
             // This case maps buyKind 1 to fixed=2 and sellerKind 2 to abatch=2, the opposite of
             // the case above.
             j.buyKind = 1;
             j.itemStatus = 1;
             j.sellerKind = 2;
         },
         std::nullopt, "/search/search?&va=x&fixed=2&istatus=1&abatch=2&s1=score2&mode=2", "全カテゴリ"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SearchJob job;
        // Every case starts from code 23000. The code only appears when a top category is set.
        job.topCategoryCode = "23000";
        job.topCategoryName = web::Sjis("家電、AV、カメラ");
        c.setUp(job);
        const engine::SearchAddress search = engine::BuildSearchUrl(job, c.target);
        EXPECT_EQ(search.address, kSite + c.expected);
        EXPECT_EQ(web::Cp932ToUtf8(search.categoryLabel), c.label);
    }
}

TEST(SearchUrlTest, EverySortOrder)
{
    // pieces[i] pairs with orders[i]: 1 gives select=22, 2 to 9 give select=01 to 08, and 0, 10
    // and -1 fall back to s1=score2.
    const char* pieces[] = {"&s1=score2", "&select=22", "&select=01", "&select=02", "&select=03", "&select=04",
                            "&select=05", "&select=06", "&select=07", "&select=08", "&s1=score2", "&s1=score2"};
    const int orders[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1};
    for (size_t i = 0; i < std::size(orders); ++i) {
        SCOPED_TRACE(orders[i]);
        engine::SearchJob job;
        job.keyword = "x";
        job.sortOrder = orders[i];
        // The search address gains no seller piece from sellerId. The seller query places the sort
        // piece after mode=2 and before p.
        job.sellerId = "s";
        EXPECT_EQ(engine::BuildSearchUrl(job, std::nullopt).address,
                  kSite + "/search/search?&va=x" + pieces[i] + "&mode=2");
        EXPECT_EQ(engine::BuildSellerQuery(job), std::string("sid=s&n=20&mode=2") + pieces[i] + "&p=x");
    }
}

TEST(SearchUrlTest, SellerQueryAndAddress)
{
    struct Case
    {
        const char* name;
        std::function<void(engine::SearchJob&)> setUp;
        const char* query;
    };
    // Seller mode sends auccat after p and uses its own condition pieces (offer, thumb, point) in
    // place of the search mode's privacy_delivery and abatch ones.
    const Case cases[] = {
        {"keyword", [](engine::SearchJob& j) { j.keyword = web::Sjis("時計"); },
         "sid=abc&n=20&mode=2&s1=score2&p=%E6%99%82%E8%A8%88"},
        {"every seller filter in order",
         [](engine::SearchJob& j) {
             j.sortOrder = 1;
             j.keyword = "k";
             j.topCategory = 2;
             j.priceKind = 1;
             j.priceMax = "900";
             j.itemStatus = 1;
             j.buyKind = 1;    // not sent in seller mode
             j.sellerKind = 2; // not sent in seller mode
             for (int i = 1; i <= 6; ++i)
                 j.conditions[static_cast<size_t>(i)] = true;
         },
         "sid=abc&n=20&mode=2&select=22&p=k&auccat=23000&price_type=currentprice&max=900&istatus=1"
         "&new=1&offer=1&thumb=1&pstagefree=1&shipping=113%2C114%2C115%2C116&point=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SearchJob job;
        job.topCategoryCode = "23000";
        job.sellerMode = true;
        job.sellerId = "abc";
        c.setUp(job);
        EXPECT_EQ(engine::BuildSellerQuery(job), c.query);
        // The page address is /seller/<id>? followed by exactly the seller query.
        EXPECT_EQ(engine::BuildSellerPageUrl(job), kSite + "/seller/abc?" + c.query);
    }
}

TEST(SearchUrlTest, SellerIdStaysOneSegmentAndOneValue)
{
    // The ID is escaped in both the path and sid. Space becomes %20, not "+". A bare ".." becomes
    // %2E%2E, while dots inside a longer ID stay.
    const std::pair<std::string, std::string> cases[] = {
        {"abc_1-2.x", "abc_1-2.x"}, {"a/../b", "a%2F..%2Fb"}, {"a&n=50#x", "a%26n%3D50%23x"},
        {"a?b c", "a%3Fb%20c"},     {"..", "%2E%2E"},
    };
    for (const auto& [sellerId, encoded] : cases) {
        SCOPED_TRACE(sellerId);
        engine::SearchJob job;
        job.sellerMode = true;
        job.sellerId = sellerId;
        EXPECT_EQ(engine::BuildSellerPageUrl(job),
                  kSite + "/seller/" + encoded + "?sid=" + encoded + "&n=20&mode=2&s1=score2");
    }
}

} // namespace
