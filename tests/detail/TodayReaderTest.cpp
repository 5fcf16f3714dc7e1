// The readers of today's pages over hand-made pages: item page (buy-now, bid only, ended, the
// second document path), seller list (items, empty, the cap), flea-market page, the value forms
// the columns share with the 2020 layout, and pages of neither layout.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/pages/today/TodayFleaReader.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/pages/today/TodayPage.h"
#include "engine/pages/today/TodaySellerReader.h"
#include "tests/detail/TodaySamples.h"
#include "web/Text.h"

namespace {

using namespace engine;
using todaysample::ItemDocument;
using todaysample::Page;

// The readers store CP932 text. The tests compare in UTF-8 so that the expected values can be
// written as ordinary source literals.
std::string Utf8(const std::string& cp932)
{
    return web::Cp932ToUtf8(cp932);
}

// Replaced changes only the first occurrence. When the text is missing, the test fails and the
// text comes back unchanged, so a mistyped edit cannot pass quietly with the untouched sample.
std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    const size_t pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

// 2026-07-27 12:00:00 Japan time.
constexpr long long kNow = 1785121200;

// The record starts with AuctionId and ShippingCost already set. The cases below show that the
// reader leaves ShippingCost as "kept" and leaves Title and SellerId empty, putting those listing
// values in page.listing instead.
TEST(TodayItemReaderTest, OpenAuctionWithBuyNowFillsEveryDetailColumnInThe2020Forms)
{
    ItemRecord record;
    record[AuctionId] = "w1190000001";
    record[ShippingCost] = "kept";
    const TodayItemPage page = ReadTodayItemPage(Page(ItemDocument()), record);
    ASSERT_TRUE(page.recognised);
    EXPECT_FALSE(page.ended);
    // Worked mappings from kItem: a true auto-extension gives あり and a false early end gives なし.
    // The condition loses its parenthesised tail. A non-returnable item's comment has its newline
    // turned into a space. In descriptionHtml, tags, &nbsp; and &amp; are resolved and doubled
    // spaces collapse to one. The description array is not used. Seconds are dropped from times
    // and the weekday is added. The rating 12346 is grouped as 12,346. Image1 + 2 is empty because
    // there are only two images.
    const struct
    {
        int field;
        const char* expected;
    } cases[] = {
        {AuctionId, "w1190000001"},
        {Quantity, "1"},
        {StartTime, "2026.07.20（月）21:00"},
        {EndTime, "2026.07.27（月）00:58"},
        {AutoExtension, "あり"},
        {EarlyEnd, "なし"},
        {Returns, "返品不可 ノークレームで お願いします"},
        {BidderRatingLimit, "あり"},
        {BidderVerifyLimit, "なし"},
        {StartPrice, "1円"},
        {Description, "ご覧いただき ありがとう 動作確認済み 付属品 & 元箱 あり 以上"},
        {Condition, "目立った傷や汚れなし"},
        {PaymentMethods, "Yahoo!かんたん決済、銀行振込、現金書留"},
        {ShippingPayer, "落札者"},
        {ShipFrom, "東京都"},
        {OverseasShipping, "対応しない"},
        {DaysToShip, "支払い手続きから2～3日で発送"},
        {ShippingCost, "kept"},
        {SellerRating, "12,346"},
        {GoodRatingRatio, "95.1%"},
        {Image1, "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/"
                 "t-1190000001-1.jpg"},
        {Image1 + 1, "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/"
                     "t-1190000001-2.jpg"},
        {Image1 + 2, ""},
        {Title, ""},
        {SellerId, ""},
    };
    for (const auto& c : cases) {
        // The column's header labels each failure, because the cases share one loop.
        SCOPED_TRACE(FieldHeaderUtf8(c.field));
        EXPECT_EQ(Utf8(record[c.field]), c.expected);
    }
    const ItemRecord& listing = page.listing;
    // The title keeps its inner quotes. The category path drops its first entry, id 0, and joins
    // the rest with ＞. A price of 3440 becomes 3,440円.
    EXPECT_EQ(Utf8(listing[Title]), "Nikon D750 ボディ \"美品\"");
    EXPECT_EQ(Utf8(listing[CategoryPath]), "家電、AV、カメラ ＞ デジタルカメラ");
    EXPECT_EQ(Utf8(listing[CurrentPrice]), "3,440円");
    EXPECT_EQ(Utf8(listing[BuyNowPrice]), "30,000円");
    EXPECT_EQ(listing[Bids], "11");
    EXPECT_EQ(listing[SellerId], "2mXqLotsCopeSellerToday01aB");
    EXPECT_EQ(listing[SellerPageUrl], "https://auctions.yahoo.co.jp/seller/2mXqLotsCopeSellerToday01aB");
    EXPECT_EQ(listing[PageUrl], "https://auctions.yahoo.co.jp/jp/auction/w1190000001");

    // The card's own values stay; only its empty listing columns take the page's.
    record[Title] = web::Sjis("カードの題名");
    // Only empty columns take the page's listing values, so the Title set just above survives
    // while CategoryPath and SellerId are filled.
    FillEmptyListingColumns(page, record);
    EXPECT_EQ(Utf8(record[Title]), "カードの題名");
    EXPECT_EQ(Utf8(record[CategoryPath]), "家電、AV、カメラ ＞ デジタルカメラ");
    EXPECT_EQ(record[SellerId], "2mXqLotsCopeSellerToday01aB");
}

TEST(TodayItemReaderTest, BidOnlyEndedAndTheSecondDocumentPath)
{
    // Each edit flips one sample value. Removing bidorbuy empties BuyNowPrice, a closed status
    // with negative time left sets ended, and the shipping, returns and payment flags switch to
    // their other values.
    std::string item = Replaced(todaysample::kItem, R"("bidorbuy":30000,)", "");
    item = Replaced(item, R"("status":"open","leftTime":3600)", R"("status":"closed","leftTime":-120)");
    item = Replaced(item, R"("chargeForShipping":"winner")", R"("chargeForShipping":"seller")");
    item = Replaced(item, R"("isWorldwideDelivery":false)", R"("isWorldwideDelivery":true)");
    item =
        Replaced(item, R"("allowed":false,"comment":"ノークレームで\nお願いします")", R"("allowed":true,"comment":"")");
    item = Replaced(item, R"("isCreditCard":true,"isPayPay":true)", R"("isCreditCard":false,"isPayPay":false)");
    // Here the item sits under props.initialState with no pageProps level, which is the second
    // document path the reader accepts.
    const std::string document = R"({"props":{"initialState":{"item":{"detail":{"item":)" + item + "}}}}}";
    ItemRecord record;
    const TodayItemPage page = ReadTodayItemPage(Page(document), record);
    ASSERT_TRUE(page.recognised);
    EXPECT_TRUE(page.ended);
    EXPECT_EQ(page.listing[BuyNowPrice], "");
    // A seller who pays gives 出品者 and worldwide delivery gives 対応する. A returnable item with an
    // empty comment gives 返品可 with nothing after it. With both easy-payment flags false, the first
    // payment entry is dropped and only the bank and other methods stay.
    EXPECT_EQ(Utf8(record[ShippingPayer]), "出品者");
    EXPECT_EQ(Utf8(record[OverseasShipping]), "対応する");
    EXPECT_EQ(Utf8(record[Returns]), "返品可");
    EXPECT_EQ(Utf8(record[PaymentMethods]), "銀行振込、現金書留");
}

TEST(TodayItemReaderTest, PagesOfNeitherLayoutAreNotRecognisedAndWriteNothing)
{
    // The pages are: empty; a 2020-style table; JSON under search rather than item; an item that
    // is an array; invalid JSON; the id written in a data attribute; and a script never closed.
    // For every one of them, no column may be written.
    const std::string pages[] = {
        "",
        "<html><body><table><tr><th>個数</th><td>1</td></tr></table></body></html>",
        Page(R"({"props":{"pageProps":{"initialState":{"search":{}}}}})"),
        Page(R"({"props":{"pageProps":{"initialState":{"item":{"detail":{"item":[]}}}}}})"),
        Page("not json"),
        // An id that is not the script's.
        "<div data-x=\"__NEXT_DATA__\"><script type=\"application/json\">" + ItemDocument() + "</script>",
        // A script never closed.
        "<script id=\"__NEXT_DATA__\" type=\"application/json\">" + ItemDocument(),
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 80));
        ItemRecord record;
        EXPECT_FALSE(ReadTodayItemPage(page, record).recognised);
        for (const std::string& field : record.fields)
            EXPECT_EQ(field, "");
    }
}

// CardShippingCost formats the fee with grouping and the prefecture's name, taking 13 as 東京都 and
// 27 as 大阪府. Code 48 has no name, so only the amount is shown. A zero fee or the free flag gives
// 送料無料. Empty, negative or non-digit fees give "", and surrounding spaces are trimmed.
TEST(CardShippingCostTest, FeeFreeOrUnknown)
{
    const struct
    {
        const char* fee;
        bool free;
        int pref;
        const char* expected;
    } cases[] = {
        {"230", false, 13, "230円（東京都）"},
        {"1200", false, 27, "1,200円（大阪府）"},
        {"230", false, 48, "230円"},
        {"0", false, 13, "送料無料"},
        {"230", true, 13, "送料無料"},
        {"", false, 13, ""},
        {"-5", false, 13, ""},
        {"23a", false, 13, ""},
        {" 230 ", false, 13, "230円（東京都）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fee);
        EXPECT_EQ(Utf8(CardShippingCost(c.fee, c.free, c.pref)), c.expected);
    }
}

// An offset is honoured and the time shifted to Japan time. Z, fractional seconds, a minute-only
// time, a -05:00 offset and an offset without a colon are all accepted, and a time with no offset
// is taken as Japan time. Impossible dates, a date without a time, trailing text and empty input
// give no time.
TEST(TodayValueFormsTest, TimesInJapanTimeWithTheWeekday)
{
    const struct
    {
        const char* iso;
        const char* expected; // empty: not a time
    } cases[] = {
        {"2026-07-27T00:58:02+09:00", "2026.07.27（月）00:58"},
        {"2026-07-26T15:58:02Z", "2026.07.27（月）00:58"},
        {"2026-07-26T15:58:02.123Z", "2026.07.27（月）00:58"},
        {"2026-07-26T10:58-05:00", "2026.07.27（月）00:58"},
        {"2026-07-27T00:58:02", "2026.07.27（月）00:58"},
        {"2024-02-29T23:59:59+0900", "2024.02.29（木）23:59"},
        {"1970-01-01T00:00:00Z", "1970.01.01（木）09:00"},
        {"2023-02-29T00:00:00+09:00", ""},
        {"2026-13-01T00:00:00+09:00", ""},
        {"2026-07-27", ""},
        {"2026-07-27T00:58:02+09:00junk", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        const auto time = ParseIsoTime(c.iso);
        EXPECT_EQ(time ? Utf8(JapanDateText(*time)) : "", c.expected);
    }
}

// Whole days are shown from 86400 seconds up, then whole hours, then whole minutes rounded down
// with a floor of one. So 86399 gives 23時間, 30 gives 1分, and zero gives 終了. The LLONG_MIN case
// expects the difference taken in unsigned arithmetic, so it does not overflow.
TEST(TodayValueFormsTest, TimeLeftAndAmounts)
{
    EXPECT_EQ(Utf8(TimeLeftText(kNow + 3 * 86400 + 5, kNow)), "3日");
    EXPECT_EQ(Utf8(TimeLeftText(kNow + 86400, kNow)), "1日");
    EXPECT_EQ(Utf8(TimeLeftText(kNow + 86399, kNow)), "23時間");
    EXPECT_EQ(Utf8(TimeLeftText(kNow + 5 * 3600 + 59, kNow)), "5時間");
    EXPECT_EQ(Utf8(TimeLeftText(kNow + 12 * 60 + 59, kNow)), "12分");
    EXPECT_EQ(Utf8(TimeLeftText(kNow + 30, kNow)), "1分");
    EXPECT_EQ(Utf8(TimeLeftText(kNow, kNow)), "終了");
    EXPECT_EQ(
        Utf8(TimeLeftText(kNow, LLONG_MIN)),
        std::to_string((static_cast<unsigned long long>(kNow) - static_cast<unsigned long long>(LLONG_MIN)) / 86400) +
            "日");
    EXPECT_EQ(Utf8(YenText(81000)), "81,000円");
    EXPECT_EQ(Utf8(YenText(1)), "1円");
    EXPECT_EQ(Utf8(YenText(1234567)), "1,234,567円");
    // The minus sign goes before the groups, and fewer than four digits get no comma.
    EXPECT_EQ(GroupedNumber(-1234), "-1,234");
    EXPECT_EQ(GroupedNumber(346), "346");
}

// The tag name matches in any case, and the id may be in either quote style, in any attribute
// order and across newlines. The first matching script wins. The id's text outside an id
// attribute, data-id, an unclosed script and an unfinished tag are all skipped or give "".
TEST(FindNextDataTest, TheFirstScriptUpToItsEnd)
{
    EXPECT_EQ(FindNextData("<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"a\":1}</script>"), "{\"a\":1}");
    EXPECT_EQ(FindNextData("<SCRIPT type=\"application/json\" id='__NEXT_DATA__'>[1]</SCRIPT >"), "[1]");
    EXPECT_EQ(FindNextData("<script id=\"__NEXT_DATA__\">1</script><script id=\"__NEXT_DATA__\">2</script>"), "1");
    EXPECT_EQ(FindNextData("<p>__NEXT_DATA__</p><script id=\"__NEXT_DATA__\">3</script>"), "3");
    EXPECT_EQ(FindNextData("<script\n  id=\"__NEXT_DATA__\"\n>5</script>"), "5");
    EXPECT_EQ(FindNextData("<script data-id=\"__NEXT_DATA__\">6</script>"), "");
    EXPECT_EQ(FindNextData("<script id=\"__NEXT_DATA__\">4"), "");
    EXPECT_EQ(FindNextData("<script id=\"__NEXT_DATA__\""), "");
}

TEST(TodaySellerReaderTest, ItemsInTheListingColumnsOfASellerRun)
{
    // The seller id is passed with spaces around it. The reader trims it and builds SellerId and
    // SellerPageUrl from it, not from the item's own seller.userId.
    const TodaySellerList list = ReadTodaySellerList(Page(todaysample::kSellerList), " 2mXqSeller ", kNow);
    ASSERT_TRUE(list.recognised);
    EXPECT_EQ(list.announced, 3);
    ASSERT_EQ(list.items.size(), 3u);
    // imageUrl loses its proxy prefix and its query, and the root category entry is dropped, so an
    // empty path gives "". Time left counts from kNow: item 0 ends just over 2 days later, item 1
    // five hours later, and item 2 about 10 minutes later. A null buyNowPrice gives "", and
    // condition NEW gives 未使用. FetchedAt and Quantity are never written.
    const struct
    {
        size_t item;
        int field;
        const char* expected;
    } cases[] = {
        {0, AuctionId, "w1190000011"},
        {0, Title, "Canon AE-1 & 50mm"},
        {0, CategoryPath, "家電、AV、カメラ ＞ フィルムカメラ"},
        {0, CurrentPrice, "81,000円"},
        {0, BuyNowPrice, "90,000円"},
        {0, ListingTerms, "新着、送料無料、ストア"},
        {0, Bids, "4"},
        {0, TimeLeft, "2日"},
        {0, SellerId, "2mXqSeller"},
        {0, SellerPageUrl, "http://sellinglist.auctions.yahoo.co.jp/user/2mXqSeller"},
        {0, Image1,
         "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/s-11.jpg"},
        {0, PageUrl, "https://auctions.yahoo.co.jp/jp/auction/w1190000011"},
        {0, FetchedAt, ""},
        {0, Quantity, ""},
        {1, BuyNowPrice, ""},
        {1, ListingTerms, "未使用"},
        {1, TimeLeft, "5時間"},
        {1, Bids, "0"},
        {1, CategoryPath, "フィルムカメラ"},
        {2, TimeLeft, "10分"},
        {2, ListingTerms, ""},
        {2, CategoryPath, ""},
        {2, Image1,
         "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/s-13.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + FieldHeaderUtf8(c.field));
        EXPECT_EQ(Utf8(list.items[c.item][c.field]), c.expected);
    }
}

TEST(TodaySellerReaderTest, EmptyListAndTheAnnouncedCount)
{
    const TodaySellerList empty = ReadTodaySellerList(
        Page(
            R"({"props":{"pageProps":{"initialState":{"search":{"items":{"listing":{"totalResultsAvailable":0,"items":[]}}}}}}})"),
        "s", kNow);
    EXPECT_TRUE(empty.recognised);
    EXPECT_EQ(empty.announced, 0);
    EXPECT_TRUE(empty.items.empty());

    // 2 announced: the third item is not taken; 500 announced: 20 at most.
    const TodaySellerList fewer = ReadTodaySellerList(
        Page(Replaced(todaysample::kSellerList, "\"totalResultsAvailable\":3", "\"totalResultsAvailable\":2")), "s",
        kNow);
    EXPECT_EQ(fewer.announced, 2);
    EXPECT_EQ(fewer.items.size(), 2u);
    // The 30 items each carry only an auctionId. Both the announced count and the items stop at
    // 20, so the last item kept is the twentieth.
    std::string many =
        R"({"props":{"pageProps":{"initialState":{"search":{"items":{"listing":{"totalResultsAvailable":500,"items":[)";
    for (int i = 0; i < 30; ++i)
        many += std::string(i ? "," : "") + R"({"auctionId":"w)" + std::to_string(1190000100 + i) + "\"}";
    many += "]}}}}}}}";
    const TodaySellerList capped = ReadTodaySellerList(Page(many), "s", kNow);
    EXPECT_EQ(capped.announced, 20);
    ASSERT_EQ(capped.items.size(), 20u);
    EXPECT_EQ(capped.items[19][AuctionId], "w1190000119");

    // A 2020-style list with no embedded document is not recognised.
    EXPECT_FALSE(ReadTodaySellerList("<html><ul class=\"Products__items\"></ul></html>", "s", kNow).recognised);
}

TEST(TodayFleaReaderTest, FieldsFromTheDocumentElseTheShareImage)
{
    ItemRecord record;
    const TodayFleaPage page = ReadTodayFleaPage(Page(todaysample::kFleaDocument), record);
    // recognised is true along with fromDocument. Description stays empty because the document has
    // no such field. DaysToShip expects a fullwidth tilde where the document has a wave dash, so
    // the value's CP932 round trip turns one into the other.
    EXPECT_TRUE(page.fromDocument);
    EXPECT_TRUE(page.recognised);
    EXPECT_EQ(record[Image1],
              "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/ft-1.jpg");
    EXPECT_EQ(record[Image1 + 1],
              "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/ft-2.jpg");
    EXPECT_EQ(Utf8(record[Condition]), "未使用に近い");
    EXPECT_EQ(Utf8(record[ShipFrom]), "大阪府");
    EXPECT_EQ(Utf8(record[DaysToShip]), "1～2日で発送");
    EXPECT_EQ(record[Description], "");

    ItemRecord shared;
    // The og:image:width meta comes first. Only the property that equals og:image must supply
    // Image1, so a property that merely starts with it is passed over.
    const std::string share = "<html><head><meta property=\"og:image:width\" content=\"600\">"
                              "<meta property=\"og:image\" content=\"https://pfm.c.yimg.jp/item/z9190000002_1.jpg\">"
                              "</head><body></body></html>";
    const TodayFleaPage fallback = ReadTodayFleaPage(share, shared);
    EXPECT_FALSE(fallback.fromDocument);
    EXPECT_TRUE(fallback.recognised);
    EXPECT_EQ(shared[Image1], "https://pfm.c.yimg.jp/item/z9190000002_1.jpg");

    ItemRecord nothing;
    // A page with neither the document nor a share image is not recognised.
    EXPECT_FALSE(ReadTodayFleaPage("<html></html>", nothing).recognised);
}

} // namespace
