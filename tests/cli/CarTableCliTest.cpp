// End-to-end runs of lotscope-cli over the offline site's pages of the car categories' table: a
// keyword search inside 中古車・新車 and that category's listing (simple and detailed), the addresses
// requested, the CSV bytes and the exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "category/CategoryStore.h"
#include "tests/cli/CliFixture.h"
#include "web/Text.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

const std::string kKeywordSearch = "https://auctions.yahoo.co.jp/search/search?&va=%E3%82%B9%E3%83%BC%E3%83%97%E3%83%A9"
                                   "&auccat=26360&s1=score2&mode=2";
const std::string kCategoryListing = "https://auctions.yahoo.co.jp/category/list/26360/?&auccat=26360&s1=score2&mode=2";

class CarTableCliTest : public CliFixture
{
  protected:
    // The store gains 中古車・新車 under 自動車、オートバイ (10) and a made-up third level for the
    // test pages' catid, as a rebuild of that top category would give them.
    void SetUp() override
    {
        CliFixture::SetUp();
        category::CategoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open((folder_ / "db" / "lt_data.db").string(), error)) << error;
        ASSERT_TRUE(store.InsertSecondCategory(10, 1, web::Utf8ToCp932("中古車・新車"), "26360", error)) << error;
        ASSERT_TRUE(store.InsertThirdCategory(10, 1, 1, web::Utf8ToCp932("トヨタ"), "2084200001", error)) << error;
    }

    CliResult Run(const std::vector<std::string>& args)
    {
        site_->ClearRequests();
        std::vector<std::string> all{"--output", Out()};
        all.insert(all.end(), args.begin(), args.end());
        return CliFixture::Run(all);
    }

    std::string Csv(int& rows) const { return MaskTimestamps(ReadFile(folder_ / "out.csv"), &rows); }
    std::string Out() const { return (folder_ / "out.csv").string(); }
};

// A keyword search inside 中古車・新車 and the category's own listing: one request each, each item
// once in the plain list's order (the featured blocks at the top repeat it), the block without a
// link passed over, カテゴリ named where the store knows the block's catid, the seller empty.
TEST_F(CarTableCliTest, SearchesOverTheCarTableWriteTheExpectedRows)
{
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string address;
        const char* expected;
        int rows;
    } cases[] = {
        {"keyword inside 中古車・新車",
         {"--keyword", "スープラ", "--category", "10", "--sub", "26360"},
         kKeywordSearch,
         "car-keyword.csv",
         5},
        {"category 中古車・新車", {"--category", "10", "--sub", "26360"}, kCategoryListing, "car-category.csv", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = Run(c.args);
        EXPECT_EQ(0, result.exitCode) << result.errorText;
        EXPECT_EQ(std::vector<std::string>{c.address}, RequestedAddresses());
        int rows = 0;
        EXPECT_EQ(Expected(c.expected), Csv(rows));
        EXPECT_EQ(c.rows, rows);
        EXPECT_FALSE(fs::exists(folder_ / "db" / "unreadable.html"));
    }
}

// A detailed run reads each car's item page as any item page of today's layout (the embedded
// document): the search, then the five item pages in the rows' order, nothing else.
TEST_F(CarTableCliTest, DetailedRunReadsEachCarsItemPage)
{
    const CliResult result = Run({"--keyword", "スープラ", "--category", "10", "--sub", "26360", "--detail"});
    EXPECT_EQ(0, result.exitCode) << result.errorText;
    std::vector<std::string> expected{kKeywordSearch};
    for (const char* id : {"v1300000101", "v1300000102", "v1300000103", "v1300000104", "v1300000105"})
        expected.push_back(std::string("https://auctions.yahoo.co.jp/jp/auction/") + id);
    EXPECT_EQ(expected, RequestedAddresses());
    int rows = 0;
    EXPECT_EQ(Expected("car-keyword-detail.csv"), Csv(rows));
    EXPECT_EQ(5, rows);
    EXPECT_FALSE(fs::exists(folder_ / "db" / "unreadable.html"));
}

} // namespace
