// The auction item page scan over hand-made lines: table rows, condition, images, seller rating,
// payment methods, description, bid dialog rows, shipments parameters, broken pages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "engine/pages/DetailText.h"
#include "engine/pages/line2020/ItemPageParser.h"
#include "web/Text.h"

namespace {

using namespace engine;

class ItemPageScanTest : public testing::Test
{
  protected:
    // Besides filling record, the scan returns the app id and prefecture code it found in the
    // shipments parameters.
    ItemPageScan Scan(std::string_view page) { return ScanItemPage(detail::SplitLines(page), record, stop); }
    // A field read back as UTF-8, so expectations stay readable.
    std::string Text(int field) const { return web::Cp932ToUtf8(record[field]); }

    ItemRecord record;
    std::atomic<bool> stop{false};
};

TEST(LookupDetailLabelTest, MatchesTheNineLabelsOverTheWholeText)
{
    // The labels are listed in field order: LookupDetailLabel of the row-th label must give
    // Quantity + row.
    const char* labels[] = {"個数", "開始日時",       "終了日時",       "自動延長", "早期終了",
                            "返品", "入札者評価制限", "入札者認証制限", "開始価格"};
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(labels[row]);
        EXPECT_EQ(LookupDetailLabel(web::Sjis(labels[row])), Quantity + row);
    }
    // The lookup relies on these nine fields being consecutive and ending at StartPrice.
    EXPECT_EQ(Quantity + 8, StartPrice);
    // A longer text, a trailing blank and empty text all give -1, so the label must match the
    // whole text.
    EXPECT_EQ(LookupDetailLabel(web::Sjis("返品有無")), -1);
    EXPECT_EQ(LookupDetailLabel(web::Sjis("個数 ")), -1);
    EXPECT_EQ(LookupDetailLabel(""), -1);
}

TEST(SameTextIgnoreCaseTest, FoldsAsciiLettersButNotSecondBytes)
{
    EXPECT_TRUE(detail::SameTextIgnoreCase("Abc", "aBC"));
    EXPECT_FALSE(detail::SameTextIgnoreCase("abc", "abd"));
    // "ア" is 0x83 0x41: its second byte must not fold to 0x61.
    EXPECT_FALSE(detail::SameTextIgnoreCase(web::Sjis("ア"), "\x83\x61"));
    // Once the double-byte character has been passed, ASCII folding resumes, so A and a match.
    EXPECT_TRUE(detail::SameTextIgnoreCase(web::Sjis("アA"), web::Sjis("アa")));
}

TEST_F(ItemPageScanTest, TableRowsWithTheLabelAboveOrInTheSameLine)
{
    // Four row layouts. The label line ends in "</a>". Span tags are stripped and cell lines are
    // joined without a blank. The unknown label "備考" has its cell ignored. The start price cell
    // has no "</td>" and ends where the next "<tr>" begins.
    Scan("<tr>\n"
         "<th class=\"Section__tableHead\">\n"
         "個数</a>\n"
         "</th>\n"
         "<td class=\"Section__tableData\">\n"
         "  1\n"
         "</td>\n"
         "</tr>\n"
         "<tr>\n"
         "<th class=\"Section__tableHead\">返品</th>\n"
         "<td>\n"
         "<span>返品不可</span>\n"
         "<span>（ノークレーム）</span>\n"
         "</td>\n"
         "<th>備考</th>\n"
         "<td>見ない</td>\n"
         "<th>開始価格</th>\n"
         "<td>1,000円<span>\n"
         "（税 0 円）</span>\n"
         "<tr>\n"
         "<th>\n"
         "自動延長\n"
         "</th>\n"
         "<td>あり\n"
         "</tr>\n"
         "end\n");
    EXPECT_EQ(Text(Quantity), "1");
    EXPECT_EQ(Text(Returns), "返品不可（ノークレーム）");
    EXPECT_EQ(Text(StartPrice), "1,000円（税 0 円）");
    // The label line above "</th" is taken trimmed and converted, not cleaned.
    EXPECT_EQ(Text(AutoExtension), "あり");
    // Labelled fields the page never mentions stay empty.
    for (int field = Quantity; field <= StartPrice; ++field) {
        if (field != Quantity && field != Returns && field != StartPrice && field != AutoExtension) {
            EXPECT_EQ(record[field], "") << field;
        }
    }
}

TEST_F(ItemPageScanTest, OnlyTheFirstRunOfTwentyEightBlanksIsFolded)
{
    const std::string run28(28, ' ');
    struct Case
    {
        std::string value;
        std::string expected;
    } cases[] = {
        {"a" + run28 + "b" + run28 + "c", "a b" + run28 + "c"},
        {"a" + std::string(30, ' ') + "b", "a   b"},
        {"a" + std::string(27, ' ') + "b", "a" + std::string(27, ' ') + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        record.Clear();
        // The value sits on its own line between the label and "</td>".
        Scan("<th>個数</th>\n" + c.value + "\n</td>\n");
        EXPECT_EQ(Text(Quantity), c.expected);
    }
}

TEST_F(ItemPageScanTest, TableValueStopsAfterTwentyNineLinesAndNeverReadsTheLastLine)
{
    std::string page = "<th>個数</th>\n";
    // Thirty-five value lines follow the label, but only 29 are joined, and "</td>" is never
    // reached.
    for (int i = 0; i < 35; ++i)
        page += "a\n";
    page += "</td>\n";
    Scan(page);
    EXPECT_EQ(Text(Quantity), std::string(29, 'a'));

    record.Clear();
    // "3時" is the final line and has no line break after it, so it is not read and EndTime keeps
    // only the line before it.
    Scan("<th>終了日時</th>\n1月2日\n3時");
    EXPECT_EQ(Text(EndTime), "1月2日");
}

TEST_F(ItemPageScanTest, ConditionKeepsThePartBeforeTheFullWidthParenthesis)
{
    Scan("<th class=\"Section__tableHead\">状態</th>\n"
         "<td class=\"Section__tableData\">\n"
         "<a href=\"/help\">目立った傷や汚れなし</a>（詳細は説明）\n"
         "</td>\n"
         "end\n");
    EXPECT_EQ(Text(Condition), "目立った傷や汚れなし");
}

TEST_F(ItemPageScanTest, ImageListTakesTheFirstQuotedValueOfUpToTenImageLines)
{
    // The preset value shows that the list overwrites the first slot.
    record[Image1] = "thumbnail";
    std::string page = "<ul class=\"ProductImage__images\">\n";
    // Each address appears on two consecutive lines yet fills one slot. Twenty-two image lines
    // therefore give slots 1 to 10 holding 1.jpg to 10.jpg, and PageUrl after the slots stays
    // empty.
    for (int i = 1; i <= 11; ++i)
        page += "<li><img src=\"https://img/" + std::to_string(i) + ".jpg\" alt=\"x\"></li>\n<img src=\"https://img/" +
                std::to_string(i) + ".jpg\" alt=\"x\">\n";
    page += "</ul>\nend\n";
    Scan(page);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Text(Image1 + i - 1), "https://img/" + std::to_string(i) + ".jpg");
    EXPECT_EQ(Text(PageUrl), "");

    record.Clear();
    // The unquoted src is skipped, and the footer div ends the list before c.jpg.
    Scan("<ul class=\"ProductImage__images\">\n"
         "<img src=\"a.jpg\">\n"
         "<img src=noquote>\n"
         "<img src=\"b.jpg\">\n"
         "<div class=\"ProductImage__footer\">\n"
         "<img src=\"c.jpg\">\n"
         "</ul>\n");
    EXPECT_EQ(Text(Image1), "a.jpg");
    EXPECT_EQ(Text(Image1 + 1), "b.jpg");
    EXPECT_EQ(Text(Image1 + 2), "");
}

TEST_F(ItemPageScanTest, SellerRatingCountAndRatio)
{
    // The count is the first plain text after the link line. The ratio is found in the span on the
    // line after its opener.
    Scan("<div class=\"Seller__ratingCount\">\n"
         "<a href=\"https://x/rating\">\n"
         "1,234\n"
         "</a>\n"
         "</div>\n"
         "<div class=\"Seller__ratingRatio\">\n"
         "<span>99.5%</span>\n"
         "end\n");
    EXPECT_EQ(Text(SellerRating), "1,234");
    EXPECT_EQ(Text(GoodRatingRatio), "99.5%");

    record.Clear();
    // A single line carrying both class names yields only the count, so the ratio stays empty.
    Scan("<div class=\"Seller__ratingCount Seller__ratingRatio\">\n42\n</div>\n");
    EXPECT_EQ(Text(SellerRating), "42");
    EXPECT_EQ(Text(GoodRatingRatio), "");
}

TEST_F(ItemPageScanTest, PaymentMethodsAreReadOnceAndTheScanResumesAfterTheBlock)
{
    // Names come from item and subitem entries and are joined with "、". The span between entries
    // is not a name, and 現金書留, whose name shares its line with the item tag, is missing from the
    // result. The first "</div>" closes the block. The second block is not read, because the
    // methods are read only once.
    Scan("<div class=\"ProductProcedure__items\">\n"
         "<ul>\n"
         "<li class=\"ProductProcedure__item\">\n"
         "<span class=\"ProductProcedure__icon\"></span>\n"
         "<span>\n"
         "PayPayかんたん決済\n"
         "</span>\n"
         "</li>\n"
         "<li class=\"ProductProcedure__item\">\n"
         "銀行振込\n"
         "</li>\n"
         "<span>ignored</span>\n"
         "<li class=\"ProductProcedure__subItem\">ゆうちょ銀行</li>\n"
         "<li class=\"ProductProcedure__item\">現金書留</li>\n"
         "<div class=\"Seller__ratingRatio\">\n"
         "skipped with the block\n"
         "</div>\n"
         "<div class=\"Seller__ratingCount\">\n"
         "12\n"
         "</div>\n"
         "<div class=\"ProductProcedure__items\">\n"
         "<li class=\"ProductProcedure__subItem\">second block</li>\n"
         "</div>\n"
         "end\n");
    // The first method is stored under a different name than the one the page shows.
    EXPECT_EQ(Text(PaymentMethods), "Yahoo!かんたん決済、銀行振込、ゆうちょ銀行");
    // The block's own lines are not scanned again; the line after its end is.
    EXPECT_EQ(Text(GoodRatingRatio), "");
    EXPECT_EQ(Text(SellerRating), "12");
}

TEST_F(ItemPageScanTest, PaymentBlockWithoutNamesStoresEmpty)
{
    record[PaymentMethods] = "old";
    // A block with no item or subitem entries still writes its result, replacing the old value
    // with empty text.
    Scan("<div class=\"ProductProcedure__items\">\n<li>plain</li>\n</div>\nend\n");
    EXPECT_EQ(record[PaymentMethods], "");
}

TEST_F(ItemPageScanTest, DescriptionReplacementsRunInOrderInOnePassEach)
{
    // "&amp;" is replaced once, in either case, so the "&nbsp;" it leaves stays literal. "&nbsp;"
    // in either case becomes a blank. The "<br>" line adds nothing. Lines are joined with blanks.
    // Then one pass turns each pair of blanks into one: 4 blanks become 2, 3 become 2, and "&  A"
    // becomes "& A". The comment marker ends the text before "after".
    Scan("<div class=\"ProductExplanation__commentBody\">\n"
         "  説明&amp;nbsp;です&AMP;\n"
         "  <br>\n"
         "  A&NBSP;&nbsp;B    C   D\n"
         "<!-- end -->\n"
         "after\n"
         "end\n");
    EXPECT_EQ(Text(Description), "説明&nbsp;です& A B  C  D");
}

TEST_F(ItemPageScanTest, DescriptionStopsAfterTwoHundredNinetyNineLines)
{
    std::string page = "<div class=\"ProductExplanation__commentBody\">\n";
    // Of 310 lines only 299 are joined, each separated by a single blank.
    for (int i = 0; i < 310; ++i)
        page += "x\n";
    Scan(page);
    std::string expected = "x";
    for (int i = 1; i < 299; ++i)
        expected += " x";
    EXPECT_EQ(Text(Description), expected);
}

TEST_F(ItemPageScanTest, BidDialogShippingRows)
{
    // The cost row's value is split at its blank into the cost and the payer. The other rows take
    // their value from the "<dd>" line after each "<dt>" title.
    const ItemPageScan scan = Scan("<dt class=\"BidModal__subject\">送料負担</dt>\n"
                                   "<dd class=\"BidModal__data\">送料無料 出品者負担</dd>\n"
                                   "<dt class=\"BidModal__dataTitle\">発送元</dt>\n"
                                   "<dd>東京都</dd>\n"
                                   "<dt class=\"BidModal__dataTitle\">海外発送</dt>\n"
                                   "<dd>対応しません</dd>\n"
                                   "<dt class=\"BidModal__dataTitle\">発送開始</dt>\n"
                                   "<dd>支払い手続きから1～2日で発送</dd>\n"
                                   "data-eappid=\"app\"\n"
                                   "data-prefCode=\"13\"\n"
                                   "end\n");
    EXPECT_EQ(Text(ShippingCost), "送料無料");
    EXPECT_EQ(Text(ShippingPayer), "出品者負担");
    EXPECT_EQ(Text(ShipFrom), "東京都");
    EXPECT_EQ(Text(OverseasShipping), "対応しません");
    EXPECT_EQ(Text(DaysToShip), "支払い手続きから1～2日で発送");
    // "送料" is known, so the scan ended at "発送開始" and never met the shipments parameters.
    EXPECT_EQ(scan.appId, "");
    EXPECT_EQ(scan.prefCode, 0);
}

TEST_F(ItemPageScanTest, ShipmentsParametersEndTheScan)
{
    struct Case
    {
        const char* page;
        const char* appId;
        int prefCode;
    } cases[] = {
        {"data-eappid=\"dj00aiZp\"\ndata-auction-id=\"x\"\ndata-prefCode=\"13\"\n<th>個数</th>\n5\n</td>\n", "dj00aiZp",
         13},
        {"  data-eappid=\"a\"\ndata-prefCode=\"x13\"\nend\n", "a", 0},
        {"data-eappid=\"a\"\n</script>\ndata-prefCode=\"13\"\nend\n", "a", 0},
        {"data-eappid=\"a\"\ndata-prefCode=\"13\"", "a", 0}, // the last line is never read
        {"data-eappid=\"a\"\n2\n3\n4\n5\n6\n7\n8\n9\ndata-prefCode=\"13\"\nend\n", "a", 13},
        {"data-eappid=\"a\"\n2\n3\n4\n5\n6\n7\n8\n9\n10\ndata-prefCode=\"13\"\nend\n", "a", 0},
        {"data-eappid=\"a\"\ndata-prefCode=\"99999999999\"\nend\n", "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        record.Clear();
        const ItemPageScan scan = Scan(c.page);
        EXPECT_EQ(scan.appId, c.appId);
        EXPECT_EQ(scan.prefCode, c.prefCode);
        // The scan ends at the shipments parameters, so the table row after them in the first case
        // is never read.
        EXPECT_EQ(record[Quantity], "");
    }
}

TEST_F(ItemPageScanTest, PageWithoutMarkersFillsNothing)
{
    // Markup with none of the scanned class names or labels fills no field and finds no shipments
    // parameters.
    const ItemPageScan scan = Scan("<html>\n<body>\n<p>nothing</p>\n</body>\n</html>\n");
    for (const std::string& field : record.fields)
        EXPECT_EQ(field, "");
    EXPECT_EQ(scan.appId, "");
    EXPECT_EQ(scan.prefCode, 0);
}

// Broken pages: cut off at awkward places, or starting with a closing table head. Nothing is
// read beyond the end and the fields hold what the page did give.
TEST_F(ItemPageScanTest, BrokenPagesNeverReadBeyondTheEnd)
{
    struct Case
    {
        const char* name;
        const char* page;
        int field;
        const char* expected;
    } cases[] = {
        {"empty", "", Quantity, ""},
        {"only blanks", "   \n\t\n", Quantity, ""},
        {"starts with </th", "</th>\n<td>\n1\n</td>\n", Quantity, ""},
        {"cut after the table head", "<th>個数</th>", Quantity, ""},
        {"cut inside the table row", "<th>個数</th>\n<td>\n5", Quantity, ""},
        {"cut inside the condition", "<th>状態</th>\n<td>新品\n続き", Condition, "新品"},
        {"cut inside the description", "<div class=\"x__commentBody\">\n一行目\n二行目", Description, "一行目"},
        {"cut inside the payment block",
         "<div class=\"ProductProcedure__items\">\n<li class=\"ProductProcedure__item\">\nA\n", PaymentMethods, ""},
        {"cut inside the rating", "<div class=\"Seller__ratingCount\">\n7\n<a", SellerRating, "7"},
        {"ratio on the last line", "<div class=\"Seller__ratingRatio\">", GoodRatingRatio, ""},
        {"bid dialog label on the last line", "<dt class=\"BidModal__subject\">発送元</dt>", ShipFrom, ""},
        {"image list cut", "<ul class=\"ProductImage__images\">\n<img src=\"a.jpg\">\n<img src=\"b", Image1, "a.jpg"},
        {"shipments parameters cut", "data-eappid=", Quantity, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.Clear();
        Scan(c.page);
        EXPECT_EQ(Text(c.field), c.expected);
    }
}

TEST_F(ItemPageScanTest, StopFlagEndsTheScanAfterTheCurrentLine)
{
    // The ratio opener reads its value line ahead before the flag is checked, so 97% is stored and
    // the count block after it is never reached.
    stop = true;
    Scan("<div class=\"Seller__ratingRatio\">\n"
         "97%\n"
         "<div class=\"Seller__ratingCount\">\n"
         "5\n"
         "</div>\n");
    EXPECT_EQ(Text(GoodRatingRatio), "97%");
    EXPECT_EQ(Text(SellerRating), "");
}

// Pages of 8 MB made of one block opener repeated: every block reads ahead a bounded number of lines
// (the image list up to its end), so none of them may cost more than linear time. The bound is
// generous: it only tells a linear scan (well under a second) from one that reads ahead to the end
// of the page for every line (minutes).
TEST_F(ItemPageScanTest, RepeatedBlockOpenersAreScannedInLinearTime)
{
    struct Case
    {
        const char* name;
        std::string repeated;
        int field;
        std::string expected;
    };
    // For the image list, the tenth slot must still be filled, so the time bound cannot be met by
    // giving up on the list early.
    const Case cases[] = {
        {"image list openers", "<ul class=\"ProductImage__images\">\n<img src=\"https://auctions.c.yimg.jp/a.jpg\">\n",
         Image1 + 9, "https://auctions.c.yimg.jp/a.jpg"},
        {"description openers", "<div class=\"ProductExplanation__commentBody\">\n", Description, ""},
        {"table labels", "<th>個数</th>\n", Quantity, ""},
        {"condition labels", "<th>状態</th>\n", Condition, ""},
        {"rating counts", "<div class=\"Seller__ratingCount\">\n", SellerRating, ""},
    };
#if defined(__SANITIZE_ADDRESS__)
    // Instrumented, unoptimised builds scan some 50 times slower: a smaller page still tells a linear
    // scan (seconds) from one that reads ahead to the end for every line (hours).
    constexpr size_t kPageBytes = size_t{1} << 20;
#else
    constexpr size_t kPageBytes = size_t{8} << 20;
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page;
        // The page overshoots kPageBytes by less than one repetition, which the reserve already
        // covers.
        page.reserve(kPageBytes + c.repeated.size());
        while (page.size() < kPageBytes)
            page += c.repeated;
        // Lines are split before the clock starts, so only the scan itself is timed.
        const auto lines = detail::SplitLines(page);
        record.Clear();
        const auto start = std::chrono::steady_clock::now();
        ScanItemPage(lines, record, stop);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 5.0);
        if (!c.expected.empty()) {
            EXPECT_EQ(Text(c.field), c.expected);
        }
    }
}

} // namespace
