// End-to-end closed searches (落札相場) of lotscope-cli over the offline site's closed pages: the
// addresses requested, the closed CSV byte for byte, the figures line on standard error, nothing
// found, and the options a closed search refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"
#include "web/Text.h"

namespace {

using namespace clitest;

const std::string kClosed = "https://auctions.yahoo.co.jp/closedsearch/closedsearch?";
const std::string kNikonF3 = "p=%E3%83%8B%E3%82%B3%E3%83%B3+F3&va=%E3%83%8B%E3%82%B3%E3%83%B3+F3&";

class ClosedCliTest : public CliFixture
{
  protected:
    CliResult Run(const std::vector<std::string>& args)
    {
        site_->ClearRequests();
        std::vector<std::string> all{"--output", Out(), "--closed"};
        all.insert(all.end(), args.begin(), args.end());
        return CliFixture::Run(all);
    }
    std::string Csv(int& rows) const { return MaskTimestamps(ReadFile(folder_ / "out.csv"), &rows); }
    std::string Out() const { return (folder_ / "out.csv").string(); }
};

// Keyword and category: one request each (the first page: 20 items at most, as an open search
// takes), flea-market items with their page on the flea-market host, a row without a price that
// no figure counts, and the figures line after the run.
TEST_F(ClosedCliTest, KeywordAndCategoryRunsWriteTheClosedRowsAndTheFigures)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string address;
        const char* expected;
        int rows;
        const char* figures;
    };
    const std::vector<Case> cases{
        {"keyword",
         {"--keyword", "ニコン F3"},
         kClosed + kNikonF3 + "b=1&n=50",
         "closed-keyword.csv",
         20,
         "落札相場: 19件 最低 3,000円 / 第1四分位 17,825.5円 / 中央値 25,947円 / 平均 24,952円 / 第3四分位 "
         "34,068.5円 / 最高 42,595円\n"},
        {"category",
         {"--category", "2"},
         kClosed + "b=1&n=50&auccat=23632",
         "closed-category.csv",
         6,
         "落札相場: 6件 最低 10,738円 / 第1四分位 20,636.75円 / 中央値 30,535.5円 / 平均 28,031円 / 第3四分位 "
         "34,798.75円 / 最高 42,819円\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = Run(c.args);
        EXPECT_EQ(0, result.exitCode) << result.errorText;
        EXPECT_EQ(std::vector<std::string>{c.address}, RequestedAddresses());
        int rows = 0;
        EXPECT_EQ(Expected(c.expected), Csv(rows));
        EXPECT_EQ(c.rows, rows);
        // Not a terminal: the status lines, then the figures as the last line.
        ASSERT_GE(result.errorText.size(), std::string(c.figures).size());
        EXPECT_EQ(result.errorText.substr(result.errorText.size() - std::string(c.figures).size()), c.figures);
    }
}

TEST_F(ClosedCliTest, Utf8FileHoldsTheSameRows)
{
    const CliResult result = Run({"--keyword", "ニコン F3", "--encoding", "utf-8"});
    EXPECT_EQ(0, result.exitCode) << result.errorText;
    int rows = 0;
    EXPECT_EQ(web::Cp932ToUtf8(Expected("closed-keyword.csv")), Csv(rows));
    EXPECT_EQ(20, rows);
}

// A detailed closed run opens every sold item's own page after the list (auction pages that say
// the auction ended, the flea-market item on its own host) and writes the 41 columns with 落札価格;
// the figures are those of the list's prices.
TEST_F(ClosedCliTest, ADetailedRunReadsTheSoldItemsOwnPages)
{
    const CliResult result = Run({"--category", "2", "--detail"});
    EXPECT_EQ(0, result.exitCode) << result.errorText;
    std::vector<std::string> expected{kClosed + "b=1&n=50&auccat=23632"};
    for (const char* id : {"k1190000100", "k1190000101", "k1190000102"})
        expected.push_back(std::string("https://auctions.yahoo.co.jp/jp/auction/") + id);
    expected.push_back("https://paypayfleamarket.yahoo.co.jp/item/z1190000103");
    for (const char* id : {"k1190000104", "k1190000105"})
        expected.push_back(std::string("https://auctions.yahoo.co.jp/jp/auction/") + id);
    EXPECT_EQ(expected, RequestedAddresses());
    int rows = 0;
    EXPECT_EQ(Expected("closed-category-detail.csv"), Csv(rows));
    EXPECT_EQ(6, rows);
    EXPECT_NE(std::string::npos, result.errorText.find("落札相場: 6件 最低 10,738円 / 第1四分位 20,636.75円"));
}

// Beyond 20 items a closed search follows its pages of 50 as an open search does: the first page
// alone when it holds the items wanted, the second (b=51) when the 57 sold items run past it; the
// rows continue those of the first 20 and the figures count every row with a price.
TEST_F(ClosedCliTest, MoreThanTwentyItemsFollowTheClosedPages)
{
    const std::string first = kClosed + kNikonF3 + "b=1&n=50";
    const std::string second = kClosed + kNikonF3 + "n=50&b=51";
    struct Case
    {
        const char* maxItems;
        std::vector<std::string> addresses;
        int rows;
        const char* figures;
    };
    const Case cases[] = {
        {"30", {first}, 30, "落札相場: 29件 "},
        {"100",
         {first, second},
         57,
         "落札相場: 56件 最低 3,000円 / 第1四分位 15,496.75円 / 中央値 24,529.5円 / 平均 24,272円 / 第3四分位 "
         "33,562.25円 / 最高 42,595円\n"},
    };
    const std::string all = Expected("closed-keyword-paged.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxItems);
        const CliResult result = Run({"--keyword", "ニコン F3", "--max-items", c.maxItems});
        EXPECT_EQ(0, result.exitCode) << result.errorText;
        EXPECT_EQ(c.addresses, RequestedAddresses());
        int rows = 0;
        const std::string csv = Csv(rows);
        EXPECT_EQ(c.rows, rows);
        // The header and the rows taken, each ending in CRLF: that many lines of the whole list.
        size_t end = 0;
        for (int line = 0; line <= c.rows; ++line)
            end = all.find("\r\n", end) + 2;
        EXPECT_EQ(all.substr(0, end), csv);
        const size_t figures = result.errorText.rfind("落札相場: ");
        ASSERT_NE(std::string::npos, figures) << result.errorText;
        EXPECT_EQ(0, result.errorText.compare(figures, std::string(c.figures).size(), c.figures));
    }
}

// The site answers a search without sales with 404 and an empty list: nothing found, the header
// alone, no figures.
TEST_F(ClosedCliTest, ASearchWithoutSalesIsNothingFound)
{
    const CliResult result = Run({"--keyword", "存在しない商品"});
    EXPECT_EQ(1, result.exitCode) << result.errorText;
    EXPECT_EQ(std::string::npos, result.errorText.find("落札相場:"));
    int rows = 0;
    const std::string csv = Csv(rows);
    EXPECT_EQ(0, rows);
    EXPECT_EQ(csv.rfind("\"", 0), 0u);
    EXPECT_EQ(csv.find("\r\n"), csv.size() - 2);
}

TEST_F(ClosedCliTest, OptionsAClosedSearchDoesNotTakeAreRefusedByName)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--keyword", "F3", "--buy", "1", "--order", "2", "--buy", "2"},
         "--closed does not take --buy, --order: the closed list has no such filter"},
        {{"--keyword", "F3", "--price-kind", "1", "--min", "100", "--condition", "1"},
         "--closed does not take --price-kind, --min, --condition"},
        {{"--keyword", "F3", "--status", "0", "--seller-kind", "1", "--max", "5"},
         "--closed does not take --status, --seller-kind, --max"},
        {{"--seller", "camera_shop"}, "--closed and --seller exclude each other"},
        {{}, "分類が未指定の場合は、キーワードを入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult result = Run(c.args);
        EXPECT_EQ(2, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find(c.message)) << result.errorText;
        EXPECT_TRUE(RequestedAddresses().empty());
    }
}

} // namespace
