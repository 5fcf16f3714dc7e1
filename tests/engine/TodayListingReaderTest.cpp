// Today's result pages: which reader a page goes to, the cards' columns in both of today's forms,
// flea-market, promoted and buy-now-less cards, the announced count, and broken pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "engine/pages/today/TodayListingReader.h"
#include "engine/run/PageWalker.h"
#include "tests/support/TodayPages.h"
#include "web/Text.h"

namespace {

using engine::ResultLayout;
using testsupport::Card2022;
using testsupport::Card2026;
using testsupport::TodayCardFields;
using testsupport::TodayPage;

std::string Utf8(const std::string& cp932)
{
    return web::Cp932ToUtf8(cp932);
}

// The listing columns the reader fills, in UTF-8, by header name.
std::vector<std::pair<std::string, std::string>> Columns(const engine::ItemRecord& record)
{
    std::vector<std::pair<std::string, std::string>> columns;
    for (const int field : {engine::AuctionId, engine::Title, engine::CategoryPath, engine::CurrentPrice,
                            engine::BuyNowPrice, engine::ListingTerms, engine::Bids, engine::TimeLeft, engine::SellerId,
                            engine::SellerPageUrl, engine::Image1, engine::PageUrl, engine::FetchedAt})
        columns.emplace_back(engine::FieldHeaderUtf8(field), Utf8(record[field]));
    return columns;
}

// Every field of every card stays one CSV field: no line break, no NUL, a usable ID.
void ExpectColumnsInPlace(const engine::ResultPageReading& reading)
{
    EXPECT_LE(reading.cards.size(), 20u);
    for (const engine::TodayCard& card : reading.cards) {
        EXPECT_TRUE(engine::IsUsableItemId(card.record[engine::AuctionId]));
        for (const std::string& field : card.record.fields)
            EXPECT_EQ(field.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << field;
    }
}

std::string LineMarkupPage(const std::string& count, const std::string& blocks)
{
    return "<html>\n<body>\n<span class=\"SearchMode__subText Tab__subText\">" + count + "</span>\n" + blocks +
           "</body>\n</html>\n";
}

TEST(ResultLayout, EachPageGoesToItsReader)
{
    TodayCardFields flea;
    flea.id = "z123456789";
    flea.flea = true;
    const struct
    {
        const char* name;
        std::string page;
        ResultLayout layout;
    } cases[] = {
        {"line markup", LineMarkupPage("3件", enginetest::SearchItemBlock("k1") + enginetest::SearchItemBlock("k2")),
         ResultLayout::LineMarkup},
        {"line markup with CR LF",
         web::ReplaceAll(LineMarkupPage("3件", enginetest::SearchItemBlock("k1")), "\n", "\r\n"),
         ResultLayout::LineMarkup},
        {"line markup, flea-market item alone",
         LineMarkupPage("1件", "<li class=\"Product\">\n<div class=\"Product__image\">\n"
                               "href=\"https://paypayfleamarket.yahoo.co.jp/item/z2\"\n</li>\n"),
         ResultLayout::LineMarkup},
        {"line markup announcing nothing", LineMarkupPage("0件", ""), ResultLayout::LineMarkup},
        {"2026 cards", TodayPage("142件", {Card2026({}), Card2026({})}), ResultLayout::TodayCards},
        // A flea-market link on an "href" line of its own must not pass the 2026 form as line markup.
        {"2026 cards, flea-market first", TodayPage("142件", {Card2026(flea), Card2026({})}), ResultLayout::TodayCards},
        {"2022 cards", TodayPage("142件", {Card2022({}), Card2022(flea)}), ResultLayout::TodayCards},
        {"nothing found",
         "<html><body><div class=\"Empty\"><h2 class=\"Empty__title\">条件に一致する商品は見つかりませんでした。"
         "</h2></div></body></html>",
         ResultLayout::EmptyResult},
        {"renamed classes",
         web::ReplaceAll(web::ReplaceAll(TodayPage("142件", {Card2026({})}), "\"Product\"", "\"ItemCard\""),
                         "Product__", "ItemCard__"),
         ResultLayout::Unknown},
        {"no page", "<html></html>\n", ResultLayout::Unknown},
        {"the site's plain 404", "Not Found\n", ResultLayout::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::DetectResultLayout(c.page), c.layout);
    }
}

// The offline site's result pages: those of today's layouts by name, every other one in the line
// markup and so with the line reader.
TEST(ResultLayout, OfflineSitePagesGoToTheirReaders)
{
    const std::map<std::string, ResultLayout> todayPages = {
        {"search?&va=%E3%83%AC%E3%83%B3%E3%82%BA&s1=score2&mode=2", ResultLayout::TodayCards}, // レンズ, 2026
        {"search?&va=%E4%B8%89%E8%84%9A&s1=score2&mode=2", ResultLayout::TodayCards},          // 三脚, 2022
        {"23632", ResultLayout::TodayCards},                                                   // 2026
        {"23960", ResultLayout::TodayCards},                                                   // 2022
        {"search?&va=%E5%AD%98%E5%9C%A8%E3%81%97%E3%81%AA%E3%81%84%E5%9E%8B%E7%95%AA&s1=score2&mode=2",
         ResultLayout::EmptyResult},
        {"search?&va=%E5%8F%8C%E7%9C%BC%E9%8F%A1&s1=score2&mode=2", ResultLayout::Unknown},    // renamed classes
        {"search?&va=%E3%83%8B%E3%82%B3%E3%83%B3&s1=score2&mode=2", ResultLayout::TodayCards}, // ニコン, 2026
        // The car categories' table, none of these layouts: the run gives it to the car table's reader.
        {"search?&va=%E3%82%B9%E3%83%BC%E3%83%97%E3%83%A9&auccat=26360&s1=score2&mode=2", ResultLayout::Unknown},
        {"26360", ResultLayout::Unknown},
    };
    // Pages no search requests: today's sellers' lists (an embedded document, read by their own
    // reader) and the category builder's listings (requested without a query, as index.html).
    auto otherReader = [](const std::string& name, const std::string& page) {
        return name == "index.html" || page.find("__NEXT_DATA__") != std::string::npos;
    };
    // The searches of more than one page in today's cards (make_paged_site.py), every page of them.
    auto pagedToday = [](const std::string& name, const std::string& folderName) {
        static const char* const keywords[] = {
            "search?&va=%E6%9C%9B%E9%81%A0%E9%8F%A1&", // 望遠鏡
            "search?&va=%E9%A1%95%E5%BE%AE%E9%8F%A1&", // 顕微鏡
            "search?&va=%E4%B8%87%E8%8F%AF%E9%8F%A1&", // 万華鏡
            "search?&va=%E6%89%8B%E9%8F%A1&",          // 手鏡
            "search?&va=%E6%8B%A1%E5%A4%A7%E9%8F%A1&", // 拡大鏡
        };
        for (const char* keyword : keywords) {
            if (name.rfind(keyword, 0) == 0)
                return true;
        }
        return folderName == "2084039480";
    };
    int pagedPages = 0;
    const std::filesystem::path root = std::filesystem::path(LOTSCOPE_SITE_ROOT) / "auctions.yahoo.co.jp";
    int linePages = 0;
    size_t today = 0;
    for (const char* folder : {"search", "category", "seller"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".status")
                continue;
            const std::string page = enginetest::ReadFileBytes(entry.path().string());
            const std::string name = entry.path().filename().string();
            const std::string folderName = entry.path().parent_path().filename().string();
            auto expected = todayPages.find(name);
            if (expected == todayPages.end())
                expected = todayPages.find(folderName);
            SCOPED_TRACE(entry.path().string());
            if (otherReader(name, page))
                continue;
            if (pagedToday(name, folderName)) {
                EXPECT_EQ(engine::DetectResultLayout(page), ResultLayout::TodayCards);
                ++pagedPages;
                continue;
            }
            if (expected != todayPages.end()) {
                EXPECT_EQ(engine::DetectResultLayout(page), expected->second);
                ++today;
            } else {
                EXPECT_EQ(engine::DetectResultLayout(page), ResultLayout::LineMarkup);
                ++linePages;
            }
        }
    }
    EXPECT_EQ(today, todayPages.size());
    EXPECT_GE(linePages, 8); // the keyword, category and seller pages of the line markup
    EXPECT_EQ(pagedPages, 12);
}

// The 2026 keyword page of the offline site: promoted repeats dropped, flea-market cards and
// cards without buy-now read, 20 cards kept.
TEST(TodayReader, OfflineSiteKeywordPage)
{
    const auto reading = engine::ReadResultPage(enginetest::ReadFileBytes(
        std::string(LOTSCOPE_SITE_ROOT) +
        "/auctions.yahoo.co.jp/search/search?&va=%E3%83%AC%E3%83%B3%E3%82%BA&s1=score2&mode=2"));
    EXPECT_EQ(reading.layout, ResultLayout::TodayCards);
    EXPECT_EQ(reading.announcedCount, 20);
    EXPECT_EQ(reading.cardsFound, 26);
    EXPECT_EQ(reading.cardsWithoutId, 0);
    EXPECT_EQ(reading.promotedRepeats, 2);
    ASSERT_EQ(reading.cards.size(), 20u);
    EXPECT_EQ(reading.cards[0].record[engine::AuctionId], "s1238539601");
    EXPECT_TRUE(reading.cards[4].flea);
    EXPECT_EQ(reading.cards[4].record[engine::AuctionId], "z40000005");
    EXPECT_EQ(reading.cards[1].record[engine::BuyNowPrice], ""); // n = 2
}

TEST(TodayReader, ReadsTheColumnsOfBothForms)
{
    TodayCardFields card2022;
    card2022.seller = "camera_shop";
    const struct
    {
        const char* name;
        std::string card;
        std::string seller;
        std::string link;
    } cases[] = {
        {"2026", Card2026({}), "13unCMsQyTixBUEkMisEyFbiSjw9t", "https://auctions.yahoo.co.jp/jp/auction/s1238539612"},
        {"2022", Card2022(card2022), "camera_shop", "https://page.auctions.yahoo.co.jp/jp/auction/s1238539612"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::ResultPageReading reading = engine::ReadResultPage(TodayPage("142件", {c.card}));
        EXPECT_EQ(reading.layout, ResultLayout::TodayCards);
        EXPECT_TRUE(reading.countFound);
        EXPECT_EQ(reading.announcedCount, 20);
        EXPECT_EQ(reading.cardsFound, 1);
        EXPECT_EQ(reading.cardsWithoutId, 0);
        ASSERT_EQ(reading.cards.size(), 1u);
        const engine::TodayCard& card = reading.cards[0];
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"オークションID", "s1238539612"},
            {"商品名", "ニコン Z6 & 24-70mm キット"},
            {"カテゴリ", ""},
            {"現在価格", "3,440円"},
            {"即決価格", "30,000円"},
            {"出品形態・落札条件等", "送料無料、NEW"},
            {"入札数", c.name == std::string("2026") ? "11" : ""},
            {"残り日数", "1日"},
            {"出品者ID", c.seller},
            {"出品者ページURL", "https://auctions.yahoo.co.jp/seller/" + c.seller},
            {"画像URL1", "https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/"
                         "auc0107/users/lotscope/i-img1200x900-1.jpg"},
            {"ページURL", c.link},
            {"取得日時", ""},
        };
        EXPECT_EQ(Columns(card.record), expected);
        EXPECT_EQ(card.categoryIds, (std::vector<std::string>{"23632", "2084005082", "2084261685"}));
        EXPECT_EQ(card.currentShippingFee, "230");
        EXPECT_EQ(card.buyNowShippingFee, "0");
        EXPECT_FALSE(card.flea);
        EXPECT_FALSE(card.promoted);
    }
}

TEST(TodayReader, FleaMarketCardGivesWhatItHas)
{
    TodayCardFields flea;
    flea.id = "z412345678";
    flea.flea = true;
    flea.price = 5800;
    flea.icons = {};
    for (const bool form2022 : {false, true}) {
        SCOPED_TRACE(form2022 ? "2022" : "2026");
        const auto reading = engine::ReadResultPage(TodayPage("1件", {form2022 ? Card2022(flea) : Card2026(flea)}));
        ASSERT_EQ(reading.cards.size(), 1u);
        const engine::TodayCard& card = reading.cards[0];
        EXPECT_TRUE(card.flea);
        EXPECT_EQ(card.record[engine::AuctionId], "z412345678");
        EXPECT_EQ(Utf8(card.record[engine::CurrentPrice]), "5,800円");
        EXPECT_EQ(card.record[engine::PageUrl], "https://paypayfleamarket.yahoo.co.jp/item/z412345678");
        EXPECT_EQ(card.record[engine::SellerId], "");
        EXPECT_EQ(card.record[engine::SellerPageUrl], "");
        EXPECT_EQ(card.record[engine::Bids], "");
        EXPECT_TRUE(card.categoryIds.empty());
    }
}

TEST(TodayReader, CardWithoutBuyNowLeavesItEmpty)
{
    TodayCardFields card;
    card.buyNow = 0;
    for (const std::string& text : {Card2026(card), Card2022(card)}) {
        const auto reading = engine::ReadResultPage(TodayPage("1件", {text}));
        ASSERT_EQ(reading.cards.size(), 1u);
        EXPECT_EQ(reading.cards[0].record[engine::BuyNowPrice], "");
        EXPECT_EQ(Utf8(reading.cards[0].record[engine::CurrentPrice]), "3,440円");
    }
}

TEST(TodayReader, PromotedRepeatIsDroppedOtherPromotedCardsStay)
{
    auto cardOf = [](const std::string& id, const std::string& module) {
        TodayCardFields card;
        card.id = id;
        card.module = module;
        return card;
    };
    const auto reading = engine::ReadResultPage(TodayPage(
        "142件", {Card2026(cardOf("s100", "sfdu")), Card2026(cardOf("s200", "sfdu")), Card2026(cardOf("s300", "aal")),
                  Card2026(cardOf("s100", "aal")), Card2026(cardOf("s300", "aal"))}));
    std::vector<std::string> ids;
    for (const auto& card : reading.cards)
        ids.push_back(card.record[engine::AuctionId] + (card.promoted ? "*" : ""));
    // The repeated promoted s100 goes; s200 repeats nothing and stays; the duplicate s300 is left to
    // the run's duplicate rule, as the line reader leaves it.
    EXPECT_EQ(ids, (std::vector<std::string>{"s200*", "s300", "s100", "s300"}));
    EXPECT_EQ(reading.promotedRepeats, 1);
    EXPECT_EQ(reading.cardsFound, 5);
}

TEST(TodayReader, AtMostTwentyCardsAndCardsWithoutIdsCounted)
{
    std::vector<std::string> cards;
    for (int n = 0; n < 50; ++n) {
        TodayCardFields card;
        card.id = n % 10 == 9 ? "" : "x" + std::to_string(1000000000 + n);
        cards.push_back(n % 2 ? Card2026(card) : Card2022(card));
    }
    const auto reading = engine::ReadResultPage(TodayPage("1,234件", cards));
    EXPECT_EQ(reading.cardsFound, 50);
    EXPECT_EQ(reading.cardsWithoutId, 5);
    ASSERT_EQ(reading.cards.size(), 20u);
    EXPECT_EQ(reading.cards.front().record[engine::AuctionId], "x1000000000");
    EXPECT_EQ(reading.cards.back().record[engine::AuctionId], "x1000000021"); // 9 and 19 lack IDs
}

// A card past the page's twenty results counts only for its ID and module (a later result repeating
// a promoted card drops that card); however far into the card they stand, whatever stands around
// them, the reading is that of the whole card.
TEST(TodayReader, CardsPastTheResultsCountWhereverTheirKeyStands)
{
    auto cardOf = [](const std::string& id, const std::string& module) {
        TodayCardFields card;
        card.id = id;
        card.module = module;
        return Card2026(card);
    };
    // The late card's first link, with padding before the ID or between the ID and the module.
    auto lateCard = [](const std::string& id, const std::string& firstPad, const std::string& secondPad,
                       bool moduleFirst) {
        const std::string module = " data-cl-params=\"_cl_vmodule:aal;_cl_link:img;\"";
        const std::string key = " data-auction-id=\"" + id + "\"";
        return "<li class=\"Product\">\n  <div class=\"Product__image\" data-pad=\"" + firstPad +
               "\"> <a class=\"Product__imageLink\"" + (moduleFirst ? module : key) + " data-pad=\"" + secondPad +
               "\"" + (moduleFirst ? key : module) + " href=\"https://auctions.yahoo.co.jp/jp/auction/" + id +
               "\">x</a></div>\n</li>\n";
    };
    for (size_t pad = 1900; pad < 2200; pad += 13) {
        SCOPED_TRACE("padding of " + std::to_string(pad) + " bytes");
        // The padding holds '>' and '"'-free text a cut could end in the middle of.
        std::string padding;
        while (padding.size() < pad)
            padding += "a>b ";
        padding.resize(pad);
        std::vector<std::string> cards = {cardOf("s901", "sfdu"), cardOf("s902", "sfdu"), cardOf("s903", "sfdu"),
                                          cardOf("s904", "sfdu")};
        for (int n = 0; n < 20; ++n)
            cards.push_back(cardOf("s" + std::to_string(100 + n), "aal"));
        cards.push_back(lateCard("s901", padding, "", false)); // the key far into the card
        cards.push_back(lateCard("s902", "", padding, true));  // the ID far after the module
        cards.push_back(lateCard("s903", "", padding, false)); // the module far after the ID
        cards.push_back(lateCard("s904", padding.substr(0, pad / 2), padding.substr(pad / 2), true));
        cards.push_back(lateCard("", padding, "", false)); // no ID
        const auto reading = engine::ReadResultPage(TodayPage("1,234件", cards));
        EXPECT_EQ(reading.cardsFound, 29);
        EXPECT_EQ(reading.promotedRepeats, 4);
        EXPECT_EQ(reading.cardsWithoutId, 1);
        ASSERT_EQ(reading.cards.size(), 20u);
        EXPECT_EQ(reading.cards.front().record[engine::AuctionId], "s100");
    }
}

TEST(TodayReader, AnnouncedCount)
{
    const struct
    {
        const char* text;
        int count;
    } cases[] = {
        {"142件", 20},
        {"7件", 7},
        {"1,234件", 20},
        {" 3件 ", 3},
        {"0件", 0},
        {"約1,234件", 0},
        {"", 0},
        {"-5件", 0},
        {"99999999999999999999999件", 20},
        {"12の検索結果", 12},
        {"abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine::ParseTodayCount(c.text), c.count);
    }
    // The current tab's count, not the first tab's (9,999件 on every page of TodayPage).
    EXPECT_EQ(engine::ReadResultPage(TodayPage("4件", {Card2026({})})).announcedCount, 4);
    const auto noCount = engine::ReadResultPage("<ul><li class=\"Product\"><a data-auction-id=\"s1\"></a></li></ul>");
    EXPECT_FALSE(noCount.countFound);
    EXPECT_EQ(noCount.cards.size(), 1u);
}

TEST(TodayReader, NothingFoundPageHasNoCards)
{
    const auto reading = engine::ReadResultPage(
        "<h2 class=\"Empty__title\">条件に一致する商品は見つかりませんでした。</h2>" + Card2026({}));
    EXPECT_EQ(reading.layout, ResultLayout::EmptyResult);
    EXPECT_TRUE(reading.cards.empty());
}

TEST(TodayReader, BadInputNeitherCrashesNorHangsNorShiftsColumns)
{
    const std::string card = Card2026({});
    std::string manyCards;
    for (int n = 0; n < 10000; ++n)
        manyCards += "<li class=\"Product\"><a class=\"Product__imageLink\" data-auction-id=\"b" + std::to_string(n) +
                     "\" href=\"https://auctions.yahoo.co.jp/jp/auction/b" + std::to_string(n) + "\">x</a></li>";
    std::string oneLine = web::ReplaceAll(TodayPage("50件", {card, card, card}), "\n", " ");
    while (oneLine.size() < 10 * 1024 * 1024)
        oneLine += "<div class=\"Footer\"><a href=\"https://auctions.yahoo.co.jp/\">ヤフオク!</a></div> ";
    const struct
    {
        const char* name;
        std::string page;
        size_t cards;
    } cases[] = {
        {"card cut off in a tag", TodayPage("3件", {card.substr(0, card.size() / 3)}), 1},
        {"card cut off in an attribute", card.substr(0, card.find("data-auction-title") + 30), 1},
        {"attributes without values or quotes",
         "<li class=Product><a class=Product__imageLink data-auction-id=s77 data-auction-title "
         "href=https://auctions.yahoo.co.jp/jp/auction/s77>t</a><span class=Product__time>2日</li>",
         1},
        {"broken character references", web::ReplaceAll(card, "&amp;", "&am;&#xD800;&#0;&#99999999999;&"), 1},
        {"two IDs on one link",
         web::ReplaceAll(card, "data-auction-id=\"s1238539612\"", "data-auction-id=\"s1\" data-auction-id=\"s2\""), 1},
        {"10,000 cards", TodayPage("10000件", {manyCards}), 20},
        {"10 MB without a line break", oneLine, 3},
        {"NUL bytes", web::ReplaceAll(card, "ニコン", std::string("ニ\0コン", 7)), 1},
        {"invalid UTF-8", web::ReplaceAll(card, "ニコン", "\xff\xe3\x83ニ\xc0\xafコン\xed\xa0\x80"), 1},
        {"unusable ID", web::ReplaceAll(card, "s1238539612", "../../etc/passwd"), 0},
        {"only markers", "<li class=\"Product\"<li class=\"Product\"><li class='Product'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = engine::ReadResultPage(c.page);
        EXPECT_EQ(reading.cards.size(), c.cards);
        ExpectColumnsInPlace(reading);
    }
}

TEST(TodayReader, BrokenInputKeepsWhatItCanRead)
{
    const std::string card = Card2026({});
    // The second ID of a link is ignored; the first is the card's.
    auto reading = engine::ReadResultPage(
        web::ReplaceAll(card, "data-auction-id=\"s1238539612\"", "data-auction-id=\"s1\" data-auction-id=\"s2\""));
    ASSERT_EQ(reading.cards.size(), 1u);
    EXPECT_EQ(reading.cards[0].record[engine::AuctionId], "s1");

    // Bytes that are not UTF-8 become "?", the characters around them stay.
    reading = engine::ReadResultPage(web::ReplaceAll(card, "ニコン", "\xffニコン"));
    ASSERT_EQ(reading.cards.size(), 1u);
    EXPECT_EQ(Utf8(reading.cards[0].record[engine::Title]), "?ニコン Z6 & 24-70mm キット");

    // Unquoted attributes and an attribute without a value.
    reading = engine::ReadResultPage(
        "<li class=Product><a class=Product__imageLink data-auction-id=s77 data-auction-title "
        "href=https://auctions.yahoo.co.jp/jp/auction/s77>t</a><span class=Product__time>2日</li>");
    ASSERT_EQ(reading.cards.size(), 1u);
    EXPECT_EQ(reading.cards[0].record[engine::PageUrl], "https://auctions.yahoo.co.jp/jp/auction/s77");
    EXPECT_EQ(Utf8(reading.cards[0].record[engine::TimeLeft]), "2日");
    EXPECT_EQ(reading.cards[0].record[engine::Title], "");
}

// A NUL byte inside one attribute of the card costs at most the field that attribute gives: the
// parse reads on past it, as a browser does, and every later field of the card is still read.
TEST(TodayReader, NulInAnAttributeCostsAtMostItsOwnField)
{
    const std::string card = Card2026({});
    const auto clean = engine::ReadResultPage(TodayPage("1件", {card}));
    ASSERT_EQ(clean.cards.size(), 1u);
    size_t attributes = 0;
    for (size_t quote = card.find("=\""); quote != std::string::npos; quote = card.find("=\"", quote + 2)) {
        const size_t nameStart = card.rfind(' ', quote) + 1;
        const size_t valueEnd = card.find('"', quote + 2);
        if (valueEnd == quote + 2)
            continue; // an empty value has no inside
        ++attributes;
        std::string broken = card;
        broken.insert(quote + 3, 1, '\0');
        SCOPED_TRACE(card.substr(nameStart, quote - nameStart));
        const auto reading = engine::ReadResultPage(TodayPage("1件", {broken}));
        ExpectColumnsInPlace(reading);
        // An ID cut by the NUL is no usable ID, and a card class cut by it ("P\uFFFDroduct") marks no
        // card: the card goes, as a browser's script would not find it either.
        const std::string value = card.substr(quote + 2, valueEnd - quote - 2);
        if (reading.cards.empty() &&
            (value.find(clean.cards[0].record[engine::AuctionId]) != std::string::npos || value == "Product"))
            continue;
        ASSERT_EQ(reading.cards.size(), 1u);
        int lost = 0;
        for (size_t field = 0; field < engine::FieldCount; ++field) {
            if (!clean.cards[0].record.fields[field].empty() && reading.cards[0].record.fields[field].empty())
                ++lost;
        }
        EXPECT_LE(lost, 1);
    }
    EXPECT_GE(attributes, 8u);
}

} // namespace
