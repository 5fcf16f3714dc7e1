// The figures of a closed search's prices (QUARTILE.INC quartiles, mean to the yen), their report
// line, the histogram's bins, the closed search's address and its CSV lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "engine/output/ClosedCsv.h"
#include "engine/output/ClosedFigures.h"
#include "engine/run/SearchUrl.h"
#include "web/Text.h"

namespace {

using namespace engine;

TEST(ClosedFiguresTest, QuartilesAsASpreadsheetGivesThemAndTheMeanToTheYen)
{
    struct Case
    {
        const char* name;
        std::vector<long long> prices;
        ClosedFigures expected;
    };
    // The expected values are, in order: count, lowest, first quartile, median, mean, third
    // quartile and highest. Each quartile is a pair of whole yen and quarters of a yen. Tracing
    // four prices: the first quartile sits at position 1 + 0.25 × 3 = 1.75 and gives {1,3}. In the
    // sample 1..12, the first quartile sits at position 2.75, giving 2 + 0.75 × 2 = 3.5, which is
    // {3,2}.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {3000}, {1, 3000, {3000, 0}, {3000, 0}, 3000, {3000, 0}, 3000}},
        {"four: quarters between the prices, the mean's half rounded up",
         {4, 2, 3, 1},
         {4, 1, {1, 3}, {2, 2}, 3, {3, 1}, 4}},
        {"five: the quartiles on prices", {5, 1, 4, 2, 3}, {5, 1, {2, 0}, {3, 0}, 3, {4, 0}, 5}},
        {"the spreadsheet's own example", {1, 2, 4, 7, 8, 9, 10, 12}, {8, 1, {3, 2}, {7, 2}, 7, {9, 1}, 12}},
        {"repeats", {3000, 3000, 42000, 8000, 8000}, {5, 3000, {3000, 0}, {8000, 0}, 12800, {8000, 0}, 42000}},
        {"a mean just below a half stays down", {0, 0, 1}, {3, 0, {0, 0}, {0, 0}, 0, {0, 2}, 1}},
        {"the largest prices do not overflow",
         {LLONG_MAX, LLONG_MAX, LLONG_MAX - 1},
         {3, LLONG_MAX - 1, {LLONG_MAX - 1, 2}, {LLONG_MAX, 0}, LLONG_MAX, {LLONG_MAX, 0}, LLONG_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FiguresOf(c.prices), c.expected);
    }
}

TEST(ClosedFiguresTest, RowsWithoutAPriceAreLeftOut)
{
    // Missing prices and the negative price are both left out, so only 5000 and 1000 count.
    const std::vector<std::optional<long long>> rows = {std::nullopt, 5000, -3, std::nullopt, 1000};
    EXPECT_EQ(FiguresOfRows(rows), FiguresOf({1000, 5000}));
    EXPECT_EQ(FiguresOfRows({std::nullopt}).count, 0);
}

TEST(ClosedFiguresTest, TheReportLine)
{
    struct Case
    {
        ClosedFigures figures;
        const char* line;
    };
    // Quarters print as .25, .5 or .75, and whole yen print with no decimals. With zero prices,
    // only the count is printed.
    const Case cases[] = {
        {{20, 3000, {8500, 0}, {12000, 0}, 14210, {18000, 0}, 42000},
         "落札相場: 20件 最低 3,000円 / 第1四分位 8,500円 / 中央値 12,000円 / 平均 14,210円 / 第3四分位 18,000円 / "
         "最高 42,000円"},
        {{1234, 0, {999, 1}, {1000, 2}, 1001, {1000000, 3}, 1234567},
         "落札相場: 1,234件 最低 0円 / 第1四分位 999.25円 / 中央値 1,000.5円 / 平均 1,001円 / 第3四分位 1,000,000.75円 "
         "/ "
         "最高 1,234,567円"},
        {{}, "落札相場: 0件"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FiguresLine(c.figures), c.line);
}

TEST(ClosedFiguresTest, HistogramBinsBySturgesWithRoundWidths)
{
    std::vector<long long> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(3000 + i * 2000); // 3,000 .. 41,000
    twenty.push_back(42000);
    struct Case
    {
        const char* name;
        std::vector<long long> prices;
        std::vector<PriceBin> bins;
    };
    // Each bin spans from its start to start + width - 1, and the last bin stops at LLONG_MAX. The
    // 21 prices from 3,000 to 42,000 start from 0 and fill only five 10,000-wide bins. Two prices
    // make two bins, and their 600 range gives a width of 500 starting at 1,000. Equal prices make
    // a single bin holding just that value.
    const Case cases[] = {
        {"no prices", {}, {}},
        {"all equal: one bin", {5000, 5000, 5000}, {{5000, 5000, 3}}},
        // 21 prices: 6 bins over 39,000 make 6,501 yen, rounded to 10,000.
        {"round bins from a round start",
         twenty,
         {{0, 9999, 4}, {10000, 19999, 5}, {20000, 29999, 5}, {30000, 39999, 5}, {40000, 49999, 2}}},
        {"two prices: two bins", {1200, 1800}, {{1000, 1499, 1}, {1500, 1999, 1}}},
        {"the whole range of prices",
         {0, LLONG_MAX},
         {{0, 4999999999999999999LL, 1}, {5000000000000000000LL, LLONG_MAX, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PriceHistogram(c.prices), c.bins);
    }
}

TEST(ClosedSearchTest, AddressesOfKeywordAndCategorySearches)
{
    using enginetest::Search;
    struct Case
    {
        const char* name;
        const char* keyword; // UTF-8
        std::optional<SearchTarget> target;
        int topCategory;
        const char* address;
        const char* label;
    };
    // The keyword is percent-encoded into both p and va, with a space as + and & as %26, followed
    // by b=1&n=50. auccat comes from the target when there is one. Failing that, a non-zero
    // topCategory takes topCategoryCode and labels the search with topCategoryName. Otherwise the
    // label is 全カテゴリ.
    const Case cases[] = {
        {"keyword", "ニコン F3", std::nullopt, 0,
         "https://auctions.yahoo.co.jp/closedsearch/"
         "closedsearch?p=%E3%83%8B%E3%82%B3%E3%83%B3+F3&va=%E3%83%8B%E3%82%B3%E3%83%B3+F3&b=1&n=50",
         "全カテゴリ"},
        {"category", "", Search("2084261686", "フィルムカメラ"), 0,
         "https://auctions.yahoo.co.jp/closedsearch/closedsearch?b=1&n=50&auccat=2084261686", "フィルムカメラ"},
        {"keyword in a category", "a&b", Search("23632", "家電、AV、カメラ"), 0,
         "https://auctions.yahoo.co.jp/closedsearch/closedsearch?p=a%26b&va=a%26b&b=1&n=50&auccat=23632",
         "家電、AV、カメラ"},
        {"keyword in the top category", "F3", std::nullopt, 4,
         "https://auctions.yahoo.co.jp/closedsearch/closedsearch?p=F3&va=F3&b=1&n=50&auccat=23632", "カメラ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchJob job;
        job.keyword = web::Utf8ToCp932(c.keyword);
        job.topCategory = c.topCategory;
        job.topCategoryCode = "23632";
        job.topCategoryName = web::Sjis("カメラ");
        const SearchAddress search = BuildClosedSearchUrl(job, c.target);
        EXPECT_EQ(search.address, c.address);
        EXPECT_EQ(web::Cp932ToUtf8(search.categoryLabel), c.label);
    }
}

TEST(ClosedSearchTest, HeaderAndRowsOfTheClosedCsv)
{
    // The plain header has 13 columns. The detailed header shares the first five, then continues
    // with the terms column and numbered image columns, and has no current-price column.
    EXPECT_EQ(
        web::Cp932ToUtf8(ClosedHeader(false)),
        "\"オークションID\",\"商品名\",\"カテゴリ\",\"落札価格\",\"即決価格\",\"入札数\",\"開始日時\",\"終了日時\","
        "\"出品者ID\",\"出品者ページURL\",\"画像URL\",\"ページURL\",\"取得日時\"");
    const std::string detailed = web::Cp932ToUtf8(ClosedHeader(true));
    EXPECT_EQ(detailed.rfind(
                  "\"オークションID\",\"商品名\",\"カテゴリ\",\"落札価格\",\"即決価格\",\"出品形態・落札条件等\"", 0),
              0u);
    EXPECT_NE(detailed.find("\"画像URL1\""), std::string::npos);
    EXPECT_EQ(detailed.find("現在価格"), std::string::npos);

    ItemRecord record;
    // Filling each field with its own index shows which fields a row picks and in what order.
    for (int field = 0; field < FieldCount; ++field)
        record[field] = "f" + std::to_string(field);
    record[Title] = "=1+2 \"x\"";
    // The plain row takes fields 0–4, 6, 8, 9, 25, 28, 29, 39 and 40. The title starting with =
    // gets a leading apostrophe, and its quotes are doubled.
    EXPECT_EQ(ClosedRow(record, false), "\"f0\",\"'=1+2 \"\"x\"\"\",\"f2\",\"f3\",\"f4\",\"f6\",\"f8\",\"f9\",\"f25\","
                                        "\"f28\",\"f29\",\"f39\",\"f40\"");
    EXPECT_EQ(ClosedRow(record, true), DetailedRow(record));
}

} // namespace
