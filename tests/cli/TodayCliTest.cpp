// End-to-end runs of lotscope-cli over the offline site's pages of today's layouts: the addresses
// requested, the CSV bytes, the exit codes, and the page kept when no reader understands it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

const std::string kSearch = "https://auctions.yahoo.co.jp/search/search?&va=";
const std::string kQuery = "&s1=score2&mode=2";

class TodayCliTest : public CliFixture
{
  protected:
    // Each run's requests alone.
    CliResult Run(const std::vector<std::string>& args)
    {
        site_->ClearRequests();
        return CliFixture::Run(args);
    }

    // The CSV written, timestamps masked; rows receives the number of rows.
    std::string Csv(int& rows) const { return MaskTimestamps(ReadFile(folder_ / "out.csv"), &rows); }

    std::string Out() const { return (folder_ / "out.csv").string(); }
};

// Keyword and category searches over result pages of the 2022 and 2026 markup: one request each,
// every row byte for byte (category names from the shipped store, promoted repeats written once,
// flea-market cards with what they carry).
TEST_F(TodayCliTest, SearchesOverTodaysResultPagesWriteTheExpectedRows)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string address;
        const char* expected;
        int rows;
    };
    const std::vector<Case> cases{
        {"keyword, 2026",
         {"--keyword", "レンズ"},
         kSearch + "%E3%83%AC%E3%83%B3%E3%82%BA" + kQuery,
         "today-keyword-2026.csv",
         20},
        {"keyword, 2022", {"--keyword", "三脚"}, kSearch + "%E4%B8%89%E8%84%9A" + kQuery, "today-keyword-2022.csv", 8},
        {"category, 2026",
         {"--category", "2"},
         "https://auctions.yahoo.co.jp/category/list/23632/?&auccat=23632" + kQuery,
         "today-category-2026.csv",
         20},
        {"sub-category, 2022",
         {"--category", "2", "--sub", "23960"},
         "https://auctions.yahoo.co.jp/category/list/23960/?&auccat=23960" + kQuery,
         "today-category-2022.csv",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--output", Out()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Run(args);
        EXPECT_EQ(0, result.exitCode) << result.errorText;
        EXPECT_EQ(std::vector<std::string>{c.address}, RequestedAddresses());
        int rows = 0;
        EXPECT_EQ(Expected(c.expected), Csv(rows));
        EXPECT_EQ(c.rows, rows);
        EXPECT_FALSE(fs::exists(folder_ / "db" / "unreadable.html"));
    }
}

// A detailed run over today's cards: each item page read from its embedded document (no
// shipments request; 送料 from the card's fee), the flea-market page by today's reader, the
// numbered images; an item page of neither layout keeps its row with the listing's columns and
// ends the run as "page layout not recognised", the page kept.
TEST_F(TodayCliTest, DetailedKeywordRunReadsTodaysItemPagesAndReportsThePageOfNeitherLayout)
{
    const fs::path images = folder_ / "images";
    fs::create_directories(images);
    // The rows read before the unreadable page replace an older file as a finished run's would.
    std::ofstream(Out()) << "last week's rows";
    const CliResult result = Run({"--output", Out(), "--keyword", "ニコン", "--detail", "--images", images.string()});
    EXPECT_EQ(5, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("https://auctions.yahoo.co.jp/jp/auction/w1190000009"));
    EXPECT_NE(std::string::npos, result.errorText.find((folder_ / "db" / "unreadable.html").string()));
    EXPECT_EQ(ReadFile(folder_ / "db" / "unreadable.html"),
              ReadFile(fs::path(kSiteRoot) / "auctions.yahoo.co.jp/jp/auction/w1190000009"));
    EXPECT_EQ(Lines(Expected("today-keyword-detail-requests.txt")), RequestedAddresses());
    int rows = 0;
    EXPECT_EQ(Expected("today-keyword-detail.csv"), Csv(rows));
    EXPECT_EQ(5, rows);
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(images))
        saved.push_back(entry.path().filename().string());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(Lines(Expected("today-keyword-detail-images.txt")), saved);
}

// Sellers' lists of today's layout, simple and detailed: one list request, then (detailed) each
// item page; an empty list is nothing found.
TEST_F(TodayCliTest, SellerRunsOverTodaysSellerList)
{
    const std::string seller = "2mXqLotsCopeSellerToday01aB";
    const std::string list =
        "https://auctions.yahoo.co.jp/seller/" + seller + "?sid=" + seller + "&n=20&mode=2&s1=score2";
    CliResult result = Run({"--output", Out(), "--seller", seller});
    EXPECT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_EQ(std::vector<std::string>{list}, RequestedAddresses());
    int rows = 0;
    EXPECT_EQ(Expected("today-seller.csv"), Csv(rows));
    EXPECT_EQ(3, rows);

    result = Run({"--output", Out(), "--seller", seller, "--detail"});
    EXPECT_EQ(0, result.exitCode) << result.errorText;
    std::vector<std::string> expected{list};
    for (const char* id : {"w1190000001", "w1190000002", "w1190000003"})
        expected.push_back(std::string("https://auctions.yahoo.co.jp/jp/auction/") + id);
    EXPECT_EQ(expected, RequestedAddresses());
    EXPECT_EQ(Expected("today-seller-detail.csv"), Csv(rows));
    EXPECT_EQ(3, rows);

    const std::string empty = "2mXqLotsCopeSellerEmpty02cD";
    result = Run({"--output", Out(), "--seller", empty});
    EXPECT_EQ(1, result.exitCode) << result.errorText;
    EXPECT_EQ(1u, RequestedAddresses().size());
    EXPECT_FALSE(fs::exists(folder_ / "db" / "unreadable.html"));
}

// The site's 404 page showing Empty__title is nothing found; a page whose cards carry renamed
// classes is "page layout not recognised" (exit 5, never success or nothing found), its address
// named and the page kept as db/unreadable.html.
TEST_F(TodayCliTest, EmptyResultIsNothingFoundAndRenamedClassesAreNotRecognised)
{
    CliResult result = Run({"--output", Out(), "--keyword", "存在しない型番"});
    EXPECT_EQ(1, result.exitCode) << result.errorText;
    int rows = -1;
    Csv(rows);
    EXPECT_EQ(0, rows);
    EXPECT_FALSE(fs::exists(folder_ / "db" / "unreadable.html"));

    result = Run({"--output", Out(), "--keyword", "双眼鏡"});
    const std::string address = kSearch + "%E5%8F%8C%E7%9C%BC%E9%8F%A1" + kQuery;
    EXPECT_EQ(5, result.exitCode) << result.errorText;
    EXPECT_EQ(std::vector<std::string>{address}, RequestedAddresses());
    EXPECT_NE(std::string::npos, result.errorText.find("取得したページの形式を認識できませんでした。"));
    EXPECT_NE(std::string::npos, result.errorText.find(address));
    EXPECT_EQ(ReadFile(folder_ / "db" / "unreadable.html"),
              ReadFile(fs::path(kSiteRoot) /
                       "auctions.yahoo.co.jp/search/search?&va=%E5%8F%8C%E7%9C%BC%E9%8F%A1&s1=score2&mode=2"));
    Csv(rows);
    EXPECT_EQ(0, rows);
}

} // namespace
