// End-to-end runs of lotscope-cli over searches of more than one page (--max-items): the addresses
// requested, the CSV bytes, the exit codes, and the walk's end on bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

const std::string kSite = "https://auctions.yahoo.co.jp";
const std::string kTelescope = kSite + "/search/search?&va=%E6%9C%9B%E9%81%A0%E9%8F%A1&s1=score2&mode=2";
const std::string kParts = kSite + "/category/list/2084039480/?&auccat=2084039480&s1=score2&mode=2";
const std::string kSupplies = kSite + "/category/list/2084039461/?&auccat=2084039461&s1=score2&mode=2";
const std::string kSellerId = "2mXqLotsCopeSellerPaged03eF";
const std::string kSeller = kSite + "/seller/" + kSellerId + "?sid=" + kSellerId + "&n=20&mode=2&s1=score2";
const std::string kMicroscope = kSite + "/search/search?&va=%E9%A1%95%E5%BE%AE%E9%8F%A1&s1=score2&mode=2";

class PagingCliTest : public CliFixture
{
  protected:
    CliResult Run(const std::vector<std::string>& args)
    {
        site_->ClearRequests();
        fs::remove(Out());
        std::vector<std::string> all{"--output", Out()};
        all.insert(all.end(), args.begin(), args.end());
        return CliFixture::Run(all);
    }

    std::string Csv(int& rows) const { return MaskTimestamps(ReadFile(Out()), &rows); }
    std::string Out() const { return (folder_ / "out.csv").string(); }
};

// The header and the first count rows of a CSV text (CR LF line ends).
std::string FirstRows(const std::string& csv, int count)
{
    size_t end = 0;
    for (int line = 0; line <= count && end != std::string::npos; ++line) {
        end = csv.find("\r\n", end);
        if (end != std::string::npos)
            end += 2;
    }
    return csv.substr(0, end);
}

// The auction IDs of the rows, in order (the first column, quoted).
std::vector<std::string> RowIds(const std::string& csv)
{
    std::vector<std::string> ids;
    size_t at = csv.find("\r\n");
    while (at != std::string::npos && at + 2 < csv.size()) {
        const size_t start = at + 3; // behind CR LF and the opening quote
        ids.push_back(csv.substr(start, csv.find('"', start) - start));
        at = csv.find("\r\n", start);
    }
    return ids;
}

std::vector<std::string> CardIds(int from, int count)
{
    std::vector<std::string> ids;
    for (int n = from; n < from + count; ++n)
        ids.push_back("s" + std::to_string(1238539600 + n));
    return ids;
}

// Keyword, category (today's cards and the 2020 line markup) and seller runs over two- and
// three-page searches: exactly the pages wanted are requested, each the search's own address with
// &b= added, and the rows are those of the whole list up to the items asked for, each ID once.
TEST_F(PagingCliTest, SearchesFollowTheirPagesUpToTheItemsAskedFor)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> addresses;
        const char* expected; // the whole list's rows; a case asking fewer gets its first rows
        int rows;
    };
    const std::vector<Case> cases{
        {"keyword, three pages of today's cards",
         {"--keyword", "望遠鏡", "--max-items", "200"},
         {kTelescope, kTelescope + "&b=51", kTelescope + "&b=101"},
         "paged-keyword.csv",
         121},
        {"keyword, as far as 5000 asks",
         {"--keyword", "望遠鏡", "--max-items", "5000"},
         {kTelescope, kTelescope + "&b=51", kTelescope + "&b=101"},
         "paged-keyword.csv",
         121},
        {"keyword, 60 of it",
         {"--keyword", "望遠鏡", "--max-items", "60"},
         {kTelescope, kTelescope + "&b=51"},
         "paged-keyword.csv",
         60},
        {"keyword, one item", {"--keyword", "望遠鏡", "--max-items", "1"}, {kTelescope}, "paged-keyword.csv", 1},
        {"category, today's cards",
         {"--category", "1", "--sub", "2084039480", "--max-items", "100"},
         {kParts, kParts + "&b=51"},
         "paged-category-today.csv",
         67},
        {"category, 2020 line markup",
         {"--category", "1", "--sub", "2084039461", "--max-items", "100"},
         {kSupplies, kSupplies + "&b=21", kSupplies + "&b=41"},
         "paged-category-2020.csv",
         47},
        {"category, 2020 line markup, 30 of it",
         {"--category", "1", "--sub", "2084039461", "--max-items", "30"},
         {kSupplies, kSupplies + "&b=21"},
         "paged-category-2020.csv",
         30},
        {"seller list, 20 a page",
         {"--seller", kSellerId, "--max-items", "100"},
         {kSeller, kSeller + "&b=21", kSeller + "&b=41"},
         "paged-seller.csv",
         45},
        {"seller list, 40 of it",
         {"--seller", kSellerId, "--max-items", "40"},
         {kSeller, kSeller + "&b=21"},
         "paged-seller.csv",
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = Run(c.args);
        EXPECT_EQ(0, result.exitCode) << result.errorText;
        EXPECT_EQ(c.addresses, RequestedAddresses());
        int rows = 0;
        EXPECT_EQ(FirstRows(Expected(c.expected), c.rows), Csv(rows));
        EXPECT_EQ(c.rows, rows);
        EXPECT_FALSE(fs::exists(folder_ / "db" / "unreadable.html"));
    }
}

// The rows of the three-page keyword search, by ID: page 1's 50 results (its promoted repeats once),
// page 2 without the two items that moved down from page 1, page 3. Flea-market cards carry z IDs.
TEST_F(PagingCliTest, ItemsThatMovedOntoTheNextPageAreWrittenOnce)
{
    ASSERT_EQ(0, Run({"--keyword", "望遠鏡", "--max-items", "500"}).exitCode);
    auto id = [](int n, bool flea) {
        return (flea ? "z" + std::to_string(40000000 + n) : "s" + std::to_string(1238539600 + n));
    };
    std::vector<std::string> expected;
    for (int n = 0; n < 50; ++n)
        expected.push_back(id(1000 + n, n % 6 == 5));
    for (int n = 0; n < 48; ++n)
        expected.push_back(id(1050 + n, n % 7 == 3));
    for (int n = 0; n < 23; ++n)
        expected.push_back(id(1098 + n, false));
    EXPECT_EQ(expected, RowIds(ReadFile(Out())));
}

// Without --max-items, and with 20, a search is the first page alone, byte for byte.
TEST_F(PagingCliTest, TwentyItemsReadTheFirstPageOnly)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--keyword", "望遠鏡"},
          std::vector<std::string>{"--keyword", "望遠鏡", "--max-items", "20"}}) {
        SCOPED_TRACE(args.size());
        ASSERT_EQ(0, Run(args).exitCode);
        EXPECT_EQ(std::vector<std::string>{kTelescope}, RequestedAddresses());
        int rows = 0;
        EXPECT_EQ(FirstRows(Expected("paged-keyword.csv"), 20), Csv(rows));
        EXPECT_EQ(20, rows);
    }
}

// The status line keeps its form; the number it announces is the page's count capped at the items
// asked for, and follows the count of each page.
TEST_F(PagingCliTest, StatusLineCapsTheAnnouncedCountAtTheItemsAsked)
{
    CliResult result = Run({"--keyword", "望遠鏡", "--max-items", "100"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("分類 : 全カテゴリ - 12/約100件 取得中\n"));
    EXPECT_NE(std::string::npos, result.errorText.find("分類 : 全カテゴリ - 100/約100件 取得中\n"));
    EXPECT_EQ(std::string::npos, result.errorText.find("約123件"));

    result = Run({"--keyword", "望遠鏡", "--max-items", "200"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    for (const char* line : {"- 50/約123件 取得中\n", "- 51/約122件 取得中\n", "- 121/約121件 取得中\n"})
        EXPECT_NE(std::string::npos, result.errorText.find(line)) << line;
}

TEST_F(PagingCliTest, ItemCountsOutsideOneTo5000AreRefused)
{
    for (const char* n : {"0", "5001", "-20", "20x", "", "99999999999"}) {
        SCOPED_TRACE(n);
        const CliResult result = Run({"--keyword", "望遠鏡", "--max-items", n});
        EXPECT_EQ(2, result.exitCode);
        EXPECT_NE(std::string::npos,
                  result.errorText.find("--max-items expects a number of items from 1 to 5000, not \"" +
                                        std::string(n) + "\""))
            << result.errorText;
        EXPECT_TRUE(RequestedAddresses().empty());
        EXPECT_FALSE(fs::exists(Out()));
    }
}

// A second page that fails after a first one was read: the first page's rows stay, and the failed
// page decides the run's end as any result page does (an answer in no known layout is reported and
// kept; a download that fails leaves the run to the pages that answered).
TEST_F(PagingCliTest, ASecondPageThatFailsKeepsTheFirstPagesRows)
{
    struct Case
    {
        const char* name;
        testsite::Page page;
        int exitCode;
    };
    testsite::Page cut{
        ReadFile(fs::path(kSiteRoot) / ("auctions.yahoo.co.jp" + kTelescope.substr(kSite.size()) + "&b=51")), 200};
    cut.misbehaviour = testsite::Misbehaviour::CloseMidBody;
    const std::string renamed =
        "<!DOCTYPE html>\n<html><head><title>x</title></head><body><ul>\n"
        "<li class=\"ItemCard\"><a class=\"ItemCard__imageLink\" data-auction-id=\"s1\">x</a></li>\n"
        "</ul></body></html>\n";
    const std::vector<Case> cases{
        {"503", {"<html>busy</html>\n", 503}, 0},
        {"cut", cut, 0},
        {"unknown layout", {renamed, 200}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_->SetPage("auctions.yahoo.co.jp", kMicroscope.substr(kSite.size()) + "&b=51", c.page);
        fs::remove(folder_ / "db" / "unreadable.html");
        const CliResult result = Run({"--keyword", "顕微鏡", "--max-items", "100"});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.errorText;
        EXPECT_EQ((std::vector<std::string>{kMicroscope, kMicroscope + "&b=51"}), RequestedAddresses());
        int rows = 0;
        Csv(rows);
        EXPECT_EQ(50, rows);
        EXPECT_EQ(CardIds(1300, 50), RowIds(ReadFile(Out())));
        EXPECT_EQ(c.exitCode == 5, fs::exists(folder_ / "db" / "unreadable.html"));
    }
}

// The walk's other ends on bad input: a site that serves page 1 for every b= (one page adding
// nothing), an announced count below the items asked for (25 of 100: one page, whatever the page's
// next link says), a next link naming another host (the next address is built on the site's host).
TEST_F(PagingCliTest, TheWalkEndsOnRepeatsOnTheAnnouncedCountAndNeverLeavesTheSite)
{
    struct Case
    {
        const char* name;
        const char* keyword;
        std::vector<std::string> addresses;
        std::vector<std::string> ids;
    };
    const std::string kaleidoscope = kSite + "/search/search?&va=%E4%B8%87%E8%8F%AF%E9%8F%A1&s1=score2&mode=2";
    const std::string mirror = kSite + "/search/search?&va=%E6%89%8B%E9%8F%A1&s1=score2&mode=2";
    const std::string magnifier = kSite + "/search/search?&va=%E6%8B%A1%E5%A4%A7%E9%8F%A1&s1=score2&mode=2";
    std::vector<std::string> magnified = CardIds(1600, 60);
    const std::vector<Case> cases{
        {"page 1 served again", "万華鏡", {kaleidoscope, kaleidoscope + "&b=51"}, CardIds(1400, 50)},
        {"25 announced, 100 asked", "手鏡", {mirror}, CardIds(1500, 25)},
        {"next link to another host", "拡大鏡", {magnifier, magnifier + "&b=51"}, magnified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = Run({"--keyword", c.keyword, "--max-items", "100"});
        EXPECT_EQ(0, result.exitCode) << result.errorText;
        EXPECT_EQ(c.addresses, RequestedAddresses());
        EXPECT_EQ(c.ids, RowIds(ReadFile(Out())));
    }
}

// A cancel while the second page is on its way: the first page's rows stay, nothing further is asked.
TEST_F(PagingCliTest, ACancelBetweenPagesKeepsTheRowsOfTheFirst)
{
    site_->SetDelay("auctions.yahoo.co.jp", kTelescope.substr(kSite.size()) + "&b=51", 3000);
    site_->ClearRequests();
    const pid_t pid = Spawn({"--output", Out(), "--keyword", "望遠鏡", "--max-items", "200"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site_->Requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(2u, site_->Requests().size());
    kill(pid, SIGINT);
    const CliResult result = Wait(pid);
    EXPECT_EQ(130, result.exitCode) << result.errorText;
    EXPECT_EQ((std::vector<std::string>{kTelescope, kTelescope + "&b=51"}), RequestedAddresses());
    int rows = 0;
    EXPECT_EQ(FirstRows(Expected("paged-keyword.csv"), 50), Csv(rows));
    EXPECT_EQ(50, rows);
}

} // namespace
