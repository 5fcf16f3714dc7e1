// One category's children on demand: the download of its listing against the loopback site (what is
// asked for, what the side bar gives, each bad page), and the store's rows and read dates.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "category/CategoryChildren.h"
#include "category/CategoryStore.h"
#include "tests/support/TempFolder.h"
#include "tests/testsite/TestSite.h"
#include "web/Text.h"

using testsupport::TempFolder;

namespace {

// The host every listing page is registered under on the loopback site; the expected request
// address in the first test is built from it with https and the listing path.
constexpr const char* kHost = "auctions.yahoo.co.jp";
using Lines = std::vector<std::string>;

// Builds one side bar item whose code sits in the listing path and whose position sits in
// data-cl-params; with related set, the related-category span goes inside the anchor text, which
// is how the reader is expected to tell related links apart and drop them.
std::string Link(const std::string& code, const std::string& name, int position, bool related = false)
{
    return "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
           code + "/?p=x\" data-cl-params=\"_cl_vmodule:arwc;_cl_position:" + std::to_string(position) + ";\">" + name +
           (related ? "<span class=\"Filter__related\">関連カテゴリ</span>" : "") + "</a></li>";
}

// Wraps the links as the children of the current category, a bold span in the category block,
// followed by an empty result list; with no links the nested list is still present but empty.
std::string ListingPage(const std::string& current, const std::vector<std::string>& links)
{
    std::string page = "<html><body><aside><div class=\"Filter\" data-name=\"category\"><ul class=\"Filter__items\">"
                       "<li class=\"Filter__item\"><span class=\"Filter__link u-textBold\">" +
                       current + "</span><ul class=\"Filter__items\">";
    for (const std::string& link : links)
        page += link;
    return page + "</ul></li></ul></div></aside><ul class=\"Products__items\"></ul></body></html>";
}

// "code|name" per child, names back in UTF-8.
Lines Described(const std::vector<category::CategoryChild>& children)
{
    Lines lines;
    // The fetch hands names back in code page 932, so each one is converted here to let the
    // expectations be written as UTF-8 literals.
    for (const category::CategoryChild& child : children)
        lines.push_back(child.code + "|" + web::Cp932ToUtf8(child.name));
    return lines;
}

class ChildrenFetchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An assertion in SetUp ends the test before any fetch if the loopback site cannot start.
        ASSERT_TRUE(site.Start());
        // Done once per test, before the first FetchCategoryChildren call.
        site.ExportEnvironment();
        // The page file lives in the test's own temporary folder; the first test checks that no
        // file is left there after a read.
        settings.pagePath = dir.File("page.dat");
        // The tests run many fetches in a row, one per case, so the pause between them is set to
        // zero.
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        // A minute for both stall and total is far longer than the stop test waits, so that test
        // can only end as Stopped through its flag, not through a time limit.
        settings.fetch.stallSeconds = 60;
        settings.fetch.totalSeconds = 60;
    }

    // Rebuilds each recorded request as a full address, with the scheme taken from its https flag,
    // so a test can compare the exact list of what was fetched in the order the site recorded it.
    Lines Requested() const
    {
        Lines addresses;
        for (const testsite::RecordedRequest& r : site.Requests())
            addresses.push_back(std::string(r.https ? "https://" : "http://") + r.host + r.target);
        return addresses;
    }

    // Declared first, so the folder outlives the site and the settings, whose pagePath points into
    // it.
    TempFolder dir;
    testsite::TestSite site;
    category::ChildrenFetchSettings settings;
};

TEST_F(ChildrenFetchTest, ReadsTheSideBarOfOneListingInPositionOrder)
{
    // A 300-character name checks that names are kept whole, with no cut at some length.
    const std::string longName(300, 'x');
    std::vector<std::string> many;
    Lines manyExpected;
    // Codes 3001 to 3500 with positions 1 to 500, listed already in position order, so the
    // expected lines keep the same order.
    for (int i = 1; i <= 500; ++i) {
        many.push_back(Link(std::to_string(3000 + i), "子" + std::to_string(i), i));
        manyExpected.push_back(std::to_string(3000 + i) + "|子" + std::to_string(i));
    }
    struct Case
    {
        const char* name;
        std::vector<std::string> links;
        Lines expected;
    };
    // In the first case the links come as positions 2, 1, 3, 4, 5; 999 is related, 100 is the
    // fetched category itself and 50 is in the list passed with the fetch, so only 301 (position
    // 1) and 302 (position 2) remain. In the second case 301 at position 3 repeats the code at
    // position 1 and is dropped.
    const Case cases[] = {
        {"order by position, related and links back left out",
         {Link("302", "二", 2), Link("301", "一", 1), Link("999", "関連", 3, true), Link("100", "自分", 4),
          Link("50", "親", 5)},
         {"301|一", "302|二"}},
        {"a code met twice kept once, where it first stands",
         {Link("301", "一", 1), Link("302", "二", 2), Link("301", "一again", 3)},
         {"301|一", "302|二"}},
        {"500 children", many, manyExpected},
        {"a name of 300 characters kept whole", {Link("301", longName, 1)}, {"301|" + longName}},
        {"no children: a leaf", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the single-request check below sees only this case's fetch.
        site.ClearRequests();
        site.SetPage(kHost, "/category/list/100/", {ListingPage("自分", c.links)});
        // The second argument holds 50, which the first case expects to be left out, and
        // childrenRequired is false, so the leaf case with no links still reads as Read.
        const category::ChildrenFetch fetch = category::FetchCategoryChildren("100", {"50"}, false, settings);
        EXPECT_EQ(category::ChildrenStatus::Read, fetch.status);
        EXPECT_EQ(c.expected, Described(fetch.children));
        // Exactly one request per fetch: the listing path of the code with its trailing slash,
        // over https.
        EXPECT_EQ(Lines{"https://auctions.yahoo.co.jp/category/list/100/"}, Requested());
        // After a successful read no page file remains at pagePath.
        EXPECT_FALSE(std::filesystem::exists(settings.pagePath));
    }
}

TEST_F(ChildrenFetchTest, PagesThatGiveNoChildrenSayWhy)
{
    struct Case
    {
        const char* name;
        testsite::Page page;
        bool childrenRequired;
        category::ChildrenStatus status;
        long httpStatus;
    };
    // NoSideBar carries httpStatus 0, while SiteError carries the site's own status (503 or 429).
    // With childrenRequired set, an empty side bar counts as no side bar instead of as a leaf.
    const Case cases[] = {
        {"no side bar",
         {"<html><body><ul class=\"Products__items\"></ul></body></html>"},
         false,
         category::ChildrenStatus::NoSideBar,
         0},
        {"a top category whose side bar lists none",
         {ListingPage("自分", {})},
         true,
         category::ChildrenStatus::NoSideBar,
         0},
        {"site error", {"busy", 503}, false, category::ChildrenStatus::SiteError, 503},
        {"too many requests", {"slow down", 429}, false, category::ChildrenStatus::SiteError, 429},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.SetPage(kHost, "/category/list/100/", c.page);
        const category::ChildrenFetch fetch = category::FetchCategoryChildren("100", {}, c.childrenRequired, settings);
        EXPECT_EQ(c.status, fetch.status);
        EXPECT_EQ(c.httpStatus, fetch.httpStatus);
        EXPECT_TRUE(fetch.children.empty());
    }

    // A code that is not a number names no listing: nothing is asked for.
    site.ClearRequests();
    // None of these codes is made only of digits; the empty check after the loop shows that each
    // of them is turned down before any request is sent.
    for (const char* code : {"", "0x1", "../search"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(category::ChildrenStatus::NoSideBar,
                  category::FetchCategoryChildren(code, {}, false, settings).status);
    }
    EXPECT_TRUE(Requested().empty());

    // With the site stopped, nothing answers, and the same fetch that read pages above now reports
    // Unreachable.
    site.Stop();
    EXPECT_EQ(category::ChildrenStatus::Unreachable,
              category::FetchCategoryChildren("100", {}, false, settings).status);
}

// A page that stalls halfway: the stop flag ends the download (the stall limit is a minute, so
// only the flag can end it as Stopped).
TEST_F(ChildrenFetchTest, StopFlagEndsAStalledDownload)
{
    site.SetPage(
        kHost, "/category/list/100/",
        {ListingPage("自分", {Link("301", "一", 1)}), 200, "text/html; charset=UTF-8", testsite::Misbehaviour::Stall});
    std::atomic<bool> stop{false};
    settings.fetch.stopFlag = &stop;
    // The thread polls every 10 milliseconds until the site has recorded the request, so the flag
    // is raised only once the download is under way and not before it starts.
    std::thread stopper([&] {
        while (site.Requests().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    const category::ChildrenFetch fetch = category::FetchCategoryChildren("100", {}, false, settings);
    // Joined before the checks, so the thread has finished with the shared flag and site.
    stopper.join();
    EXPECT_EQ(category::ChildrenStatus::Stopped, fetch.status);
    EXPECT_TRUE(fetch.children.empty());
}

class ChildrenStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Create(dir.File("lt_data.db"), error)) << error;
        ASSERT_TRUE(store.CreateTables(error)) << error;
        // Top category 1 (code 23336) has second-level rows 201 and 202, and 202 has a third-level
        // row 302; top category 2 keeps its own rows, which the store tests expect to stay
        // untouched. Names go into the file as UTF-8.
        Exec("INSERT INTO T01_Category1 VALUES (0, '（指定なし）', ''), (1, 'コンピュータ', '23336'), (2, '音楽', "
             "'22152');"
             "INSERT INTO T02_Category2 VALUES (1, 1, 'パソコン', '201'), (1, 2, '古い', '202'), (2, 1, '邦楽', "
             "'22200');"
             "INSERT INTO T03_Category3 VALUES (1, 1, 1, 'Mac', '301'), (1, 2, 1, '古い孫', '302'),"
             " (2, 1, 1, 'J-POP', '22201');");
    }

    void Exec(const std::string& sql)
    {
        char* message = nullptr;
        // An assertion in a void helper only leaves the helper, but the failure is still recorded
        // against the test.
        ASSERT_EQ(sqlite3_exec(store.Handle(), sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
    }

    // Joins each row's columns with bars and shows NULL as <NULL>; if prepare fails the statement
    // stays null, the loop is skipped and finalizing a null statement does nothing.
    Lines Rows(const std::string& sql)
    {
        Lines rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(store.Handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "<NULL>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // Ordered by the ID columns, so the comparisons do not depend on the order in which rows were
    // written.
    Lines Second() { return Rows("SELECT CT1_ID, CT2_ID, CT2_Name, CT2_Code FROM T02_Category2 ORDER BY 1, 2"); }
    Lines Third()
    {
        return Rows("SELECT CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code FROM T03_Category3 ORDER BY 1, 2, 3");
    }

    static std::vector<category::CategoryChild> Children(const Lines& codeAndName)
    {
        std::vector<category::CategoryChild> children;
        for (const std::string& line : codeAndName) {
            const size_t bar = line.find('|');
            // Splits at the first bar and converts the name to code page 932, the form the store
            // functions take.
            children.push_back({line.substr(0, bar), web::Utf8ToCp932(line.substr(bar + 1))});
        }
        return children;
    }

    TempFolder dir;
    category::CategoryStore store;
    std::string error;
};

TEST_F(ChildrenStoreTest, SecondLevelReplacedWithTheGrandchildrenOfChildrenThatStay)
{
    std::map<std::string, std::string> dates;
    ASSERT_TRUE(category::ChildrenReadDates(store, dates, error)) << error;
    // ChildrenReadDates succeeds and leaves the map empty on a store where no children have been
    // read yet.
    EXPECT_TRUE(dates.empty()); // a store of before: nothing read yet, no table needed

    // Children 205 then 201 replace the second level under top 1 in the given order: 205 becomes
    // CT2_ID 1 and 201 becomes 2, while 202 is dropped. Mac under 201 follows it from CT2_ID 1 to
    // 2, 302 under the dropped 202 goes, and top 2's rows stay as they were.
    ASSERT_TRUE(
        category::StoreSecondLevel(store, 1, "23336", Children({"205|新しい", "201|パソコン"}), "2026-12-13", error))
        << error;
    EXPECT_EQ((Lines{"1|1|新しい|205", "1|2|パソコン|201", "2|1|邦楽|22200"}), Second());
    EXPECT_EQ((Lines{"1|2|1|Mac|301", "2|1|1|J-POP|22201"}), Third());
    ASSERT_TRUE(category::ChildrenReadDates(store, dates, error)) << error;
    // The read date is keyed by the code that was read, here the top category's code.
    EXPECT_EQ((std::map<std::string, std::string>{{"23336", "2026-12-13"}}), dates);

    // Third level under one child; read again later, the date moves on.
    ASSERT_TRUE(category::StoreThirdLevel(store, 1, "205", Children({"401|孫"}), "2026-12-13", error)) << error;
    // An empty list clears the third level under 201, which removes Mac. Each code read keeps its
    // own date, and the map ends up with three entries.
    ASSERT_TRUE(category::StoreThirdLevel(store, 1, "201", {}, "2026-12-14", error)) << error;
    EXPECT_EQ((Lines{"1|1|1|孫|401", "2|1|1|J-POP|22201"}), Third());
    ASSERT_TRUE(category::ChildrenReadDates(store, dates, error)) << error;
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"201", "2026-12-14"}, {"205", "2026-12-13"}, {"23336", "2026-12-13"}}),
        dates);
}

TEST_F(ChildrenStoreTest, RefusedStatementLeavesTheStoreAsItWas)
{
    const Lines second = Second();
    const Lines third = Third();
    // The triggers refuse only rows whose code is 999, so each write fails partway through its
    // list, after 205 or 401 has been offered.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON T02_Category2 WHEN NEW.CT2_Code = '999' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
         "CREATE TRIGGER refuse3 BEFORE INSERT ON T03_Category3 WHEN NEW.CT3_Code = '999' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(
        category::StoreSecondLevel(store, 1, "23336", Children({"205|新しい", "999|だめ"}), "2026-12-13", error));
    // The error text carries the trigger's message.
    EXPECT_NE(std::string::npos, error.find("refused"));
    EXPECT_FALSE(category::StoreThirdLevel(store, 1, "201", Children({"401|孫", "999|だめ"}), "2026-12-13", error));
    // Fails with no trigger involved: 777 is not a second-level code under top 1.
    EXPECT_FALSE(category::StoreThirdLevel(store, 1, "777", Children({"401|孫"}), "2026-12-13", error));
    // Had any part of the three refused writes stayed, these rows would differ from the ones taken
    // before them.
    EXPECT_EQ(second, Second());
    EXPECT_EQ(third, Third());
    std::map<std::string, std::string> dates;
    ASSERT_TRUE(category::ChildrenReadDates(store, dates, error)) << error;
    // No read date is recorded for any of the failed writes.
    EXPECT_TRUE(dates.empty());
}

} // namespace
