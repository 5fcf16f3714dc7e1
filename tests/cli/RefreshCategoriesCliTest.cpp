// lotscope-cli --list-categories ID --refresh against the loopback site: the one listing page asked
// for, the children printed in the side bar's order, and the store left as it was when the page
// cannot be read.
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliFixture.h"

namespace {

using namespace clitest;

// The only address a refresh of top category 1 should request. Each refresh case compares the
// recorded requests with a vector holding just this one.
const std::string kComputers = "https://auctions.yahoo.co.jp/category/list/23336/";

class RefreshCategoriesCliTest : public CliFixture
{
  protected:
    // Clears the site's request log before each command so RequestedAddresses shows that run
    // alone. Without this, a plain listing that follows a refresh would seem to have requested the
    // page too.
    CliResult Run(const std::vector<std::string>& args)
    {
        site_->ClearRequests();
        return CliFixture::Run(args);
    }
};

TEST_F(RefreshCategoriesCliTest, RefreshPrintsTheChildrenOfTheServedPageInOrderAndKeepsThem)
{
    const CliResult result = Run({"--list-categories", "1", "--refresh"});
    // ASSERT rather than EXPECT, so the request and output checks never run against a command that
    // failed. The error text is printed if it did fail.
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_EQ(std::vector<std::string>{kComputers}, RequestedAddresses());
    // The related category (スマートフォン、携帯電話) belongs to another branch and is left out.
    const std::string expected =
        "コンピュータ\n0\tパソコン (2084039759)\n1\tタブレット (2084292086)\n2\t周辺機器 (2084039561)\n";
    // The top category's name comes first, then one line per child: its index from 0, a tab, the
    // name and the ID in brackets.
    EXPECT_EQ(expected, Output());

    // Stored: a plain listing shows the same tree without asking the site.
    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    EXPECT_EQ(expected, Output());
    // The empty request log is what proves the second listing came from the store and not from the
    // site.
    EXPECT_TRUE(RequestedAddresses().empty());
}

TEST_F(RefreshCategoriesCliTest, PageThatCannotBeReadLeavesTheStoredTreeAsItWas)
{
    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    const std::string before = Output();
    // Before any refresh, the stored tree has a child at index 12, so it visibly differs from the
    // three children the served page would give. An unchanged listing after a failed refresh
    // therefore shows the store was not rewritten.
    ASSERT_NE(std::string::npos, before.find("\n12\tその他 (23564)\n"));

    struct Case
    {
        const char* name;
        testsite::Page page;
        int exitCode;
        const char* said;
    };
    // A page with no side bar and a side bar holding only the heading both end with exit 5. An
    // HTTP error ends with exit 3.
    const Case cases[] = {
        {"no side bar", {"<html><body><ul class=\"Products__items\"></ul></body></html>"}, 5, "no category side bar"},
        {"site error", {"busy", 503}, 3, "HTTP 503"},
        {"side bar without children",
         {"<div class=\"Filter\" data-name=\"category\"><ul class=\"Filter__items\"><li class=\"Filter__item\">"
          "<span class=\"Filter__link u-textBold\">コンピュータ</span></li></ul></div>"},
         5,
         "no category side bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Serves this case's page at the listing path in place of the site's own page.
        site_->SetPage("auctions.yahoo.co.jp", "/category/list/23336/", c.page);
        const CliResult result = Run({"--list-categories", "1", "--refresh"});
        EXPECT_EQ(c.exitCode, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find(c.said)) << result.errorText;
        // Even on failure, exactly one request is made: the failed page is never asked for a
        // second time.
        EXPECT_EQ(std::vector<std::string>{kComputers}, RequestedAddresses());
        ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
        EXPECT_EQ(before, Output());
    }
}

// Ctrl-C while the listing page is on its way: the command ends as interrupted, the store keeps its
// tree and the page file is gone.
TEST_F(RefreshCategoriesCliTest, InterruptDuringTheDownloadKeepsTheStoreAndLeavesNoPageFile)
{
    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    const std::string before = Output();
    // Spawn does not go through Run, so the request log is cleared here by hand.
    site_->ClearRequests();
    site_->SetDelay("auctions.yahoo.co.jp", "/category/list/23336/", 3000);
    const pid_t pid = Spawn({"--list-categories", "1", "--refresh"});
    // Polls every 5 ms, for at most 20 s, until the site has recorded the request. This way SIGINT
    // is sent only while the delayed download is under way, and the ASSERT below stops the test if
    // it never began.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site_->Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1u, site_->Requests().size());
    kill(pid, SIGINT);
    const CliResult result = Wait(pid);
    // 130 is 128 plus SIGINT's number 2, the usual exit status for a process ended by Ctrl-C.
    EXPECT_EQ(130, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("interrupted")) << result.errorText;
    std::vector<std::string> db;
    // db/ must hold nothing but the store: a page file left behind by the cut-off download would
    // show up as a second entry.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "db"))
        db.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"lt_data.db"}, db);
    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    EXPECT_EQ(before, Output());
}

TEST_F(RefreshCategoriesCliTest, RefreshNeedsOneTopCategory)
{
    const struct
    {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--list-categories", "--refresh"}, "--refresh needs --list-categories ID"},
        {{"--list-categories", "0", "--refresh"}, "no top category with the ID 0"},
        {{"--list-categories", "26", "--refresh"}, "no top category with the ID 26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const CliResult result = Run(c.args);
        EXPECT_EQ(2, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find(c.said)) << result.errorText;
        // No request in any case, so the arguments are rejected before any download starts.
        EXPECT_TRUE(RequestedAddresses().empty());
    }
}

} // namespace
