// The two builder commands against the loopback test site: pages in the site's markup go in, table
// rows, status texts, messages and the addresses requested come out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <string>
#include <vector>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"
#include "tests/support/TempFolder.h"
#include "tests/testsite/TestSite.h"

using testsupport::TempFolder;

namespace {

constexpr const char* kTopHost = "auctions.yahoo.co.jp";
constexpr const char* kListHost = "category.auctions.yahoo.co.jp";

// Each line ends with "\n", the last one too. For example, {"a","b"} gives "a\nb\n", and an empty
// list gives "".
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A top page: 500 lines of page head and navigation, then the given lines from index 500 on.
// The last head line (index 499) is a category heading that must not be read.
std::string TopPage(const std::vector<std::string>& fromLine500)
{
    // These seven fixed head lines take indices 0 to 6 of the page.
    std::vector<std::string> lines = {"<!DOCTYPE html>",
                                      "<html lang=\"ja\">",
                                      "<head>",
                                      "<meta charset=\"utf-8\">",
                                      "<title>ヤフオク!</title>",
                                      "</head>",
                                      "<body>"};
    // Navigation lines fill indices 7 to 498, so the heading pushed next lands exactly at index
    // 499. TopPage({}) therefore has 502 lines: 499 filler and head lines, the heading, and the
    // two closing tags.
    while (lines.size() < 499)
        lines.push_back("  <li class=\"nav\"><a href=\"http://auctions.yahoo.co.jp/guide/\">ガイド</a></li>");
    // A heading with code 99999 sits at index 499. A builder that read it would store a row that
    // no expected table contains.
    lines.push_back("  <h3><a href=\"http://auctions.yahoo.co.jp/list9/99999-category.html\">見出し前</a></h3>");
    // The caller's lines start at index 500.
    lines.insert(lines.end(), fromLine500.begin(), fromLine500.end());
    lines.push_back("</body>");
    lines.push_back("</html>");
    return Join(lines);
}

// One entry of a category list page: the <dd> line, the link line, the name line.
std::vector<std::string> Entry(bool secondLevel, const std::string& href, const std::string& name)
{
    // A second-level entry opens with class lv1 and wraps its name in h2. A third-level entry
    // opens with lv2 and has no heading. For example, Entry(false,"h","n") gives {"<dd
    // class=\"lv2\">", "<a href=\"h\">", "n</a>", "</dd>"}.
    return {secondLevel ? "<dd class=\"lv1\"><h2>" : "<dd class=\"lv2\">", "<a href=\"" + href + "\">",
            name + "</a>" + (secondLevel ? "</h2>" : ""), "</dd>"};
}

// The entries' lines are laid out in order inside a catlist dl, one line per element, with no
// separator between entries.
std::string ListPage(const std::vector<std::vector<std::string>>& entries)
{
    std::vector<std::string> lines = {"<html>", "<body>", "<dl class=\"catlist\">"};
    for (const auto& entry : entries)
        lines.insert(lines.end(), entry.begin(), entry.end());
    lines.push_back("</dl>");
    lines.push_back("</body></html>");
    return Join(lines);
}

class CategoryBuilderTest : public ::testing::Test
{
  protected:
    // Each test gets a new database file and a new site. The ASSERTs end the test at once if
    // either cannot be set up. A pause of 0 keeps runs over several pages quick, and the 5-second
    // connect and stall limits bound the waits in the unreachable cases. The callbacks only record
    // the status and message texts and count event rounds, so the tests can compare them
    // afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(store.Create(dir.File("lt_data.db"), error)) << error;
        ASSERT_TRUE(store.CreateTables(error)) << error;
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
        settings.pagePath = dir.File("tmp.dat");
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 5;
        callbacks.showStatus = [this](const std::string& text) { statuses.push_back(text); };
        callbacks.showMessage = [this](const std::string& text) { messages.push_back(text); };
        callbacks.processEvents = [this] { ++eventRounds; };
    }

    // ASSERT_EQ inside a void helper leaves only this helper, not the test. The sqlite error text
    // is printed on failure, or nothing when sqlite gave none.
    void Exec(const std::string& sql)
    {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(store.Handle(), sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
    }

    // Every row of a query as "a|b|c" (UTF-8, as the file holds it).
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(store.Handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        // The null check stops a failed prepare, already reported above, from being stepped. The
        // loop ends at the first step that yields no row.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                // A NULL column prints as "<NULL>" so it differs from empty text. Columns are
                // joined by "|" with no leading bar, so the row (0, '（指定なし）', '') reads
                // "0|（指定なし）|".
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "<NULL>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // The rows are ordered by their IDs, so comparisons do not depend on the order the builder
    // inserted them.
    std::vector<std::string> TopRows() { return Rows("SELECT ID, CT1_Name, CT1_Code FROM T01_Category1 ORDER BY ID"); }
    std::vector<std::string> SecondRows()
    {
        return Rows("SELECT CT1_ID, CT2_ID, CT2_Name, CT2_Code FROM T02_Category2 ORDER BY CT1_ID, CT2_ID");
    }
    std::vector<std::string> ThirdRows()
    {
        return Rows("SELECT CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code FROM T03_Category3 "
                    "ORDER BY CT1_ID, CT2_ID, CT3_ID");
    }

    // Addresses requested, as "host target".
    std::vector<std::string> Requested() const
    {
        // The scheme comes from each request's https flag, so the addresses can be compared with
        // the full links the tests expect.
        std::vector<std::string> addresses;
        for (const testsite::RecordedRequest& request : site.Requests())
            addresses.push_back((request.https ? "https://" : "http://") + request.host + request.target);
        return addresses;
    }

    // A top page with two categories, built by the first command.
    void BuildTwoTopCategories()
    {
        // The two categories become IDs 1 (code 23336) and 2 (code 21600), next to the ID 0 row.
        // The later expected second-level rows, such as "2|1|雑誌", rest on this numbering.
        site.SetPage(
            kTopHost, "/",
            {TopPage({"<h3><a href=\"http://auctions.yahoo.co.jp/list1/23336-category.html\">コンピュータ</a></h3>",
                      "<h3><a href=\"http://auctions.yahoo.co.jp/list1/21600-category.html\">本、雑誌</a></h3>"})});
        ASSERT_TRUE(category::BuildTopCategories(store, settings, callbacks).ok);
        // The records are cleared so that later checks see only what the second command did.
        site.ClearRequests();
        statuses.clear();
        messages.clear();
    }

    TempFolder dir;
    category::CategoryStore store;
    std::string error;
    testsite::TestSite site;
    category::BuilderSettings settings;
    category::BuilderCallbacks callbacks;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    int eventRounds = 0;
};

// A top page that lists no category (a maintenance page, a page of at most 500 lines, an error
// status) fails the command with a message naming the page, and leaves the table as it was.
TEST_F(CategoryBuilderTest, TopPageThatListsNothingKeepsTheTable)
{
    // These two rows are put in before the run. Each case then checks that they are still there,
    // which shows that a failed top command leaves the table as it was.
    Exec("INSERT INTO T01_Category1 VALUES (0, '（指定なし）', ''), (7, 'old', '1')");
    std::string shortPage = TopPage({});
    // Cutting at the last "</body>" drops the two closing lines and leaves exactly 500 lines,
    // indices 0 to 499. Its last line is the heading that must not be read, so no line at index
    // 500 exists.
    shortPage = shortPage.substr(0, shortPage.rfind("</body>")); // 500 lines, the heading at index 499 last
    struct Case
    {
        const char* name;
        testsite::Page page;
        const char* error;
        long status;
    };
    // The 404 case serves real categories from index 500 on and must still fail, with the status
    // quoted in the error. The cases served without an error status expect a topPageStatus of 0.
    const Case cases[] = {
        {"at most 500 lines", {shortPage}, "トップページにカテゴリがありません: http://auctions.yahoo.co.jp/", 0},
        {"maintenance page",
         {"<html><body>メンテナンス中です</body></html>"},
         "トップページにカテゴリがありません: http://auctions.yahoo.co.jp/",
         0},
        {"404 with the categories",
         {TopPage({"<h3><a href=\"http://auctions.yahoo.co.jp/list1/1-category.html\">x</a></h3>"}), 404},
         "ページを取得できませんでした: http://auctions.yahoo.co.jp/ (HTTP 404)",
         404},
        {"403", {"forbidden", 403}, "ページを取得できませんでした: http://auctions.yahoo.co.jp/ (HTTP 403)", 403},
    };
    // Only the records are cleared between cases, not the store. Each later case therefore also
    // confirms that the failures before it left the two rows alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.ClearRequests();
        statuses.clear();
        messages.clear();
        site.SetPage(kTopHost, "/", c.page);

        category::BuildResult result = category::BuildTopCategories(store, settings, callbacks);

        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.nothingListed);
        EXPECT_EQ(result.topPageStatus, c.status);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(TopRows(), (std::vector<std::string>{"0|（指定なし）|", "7|old|1"}));
        // Even on failure the last status shown is empty.
        EXPECT_EQ(statuses.back(), "");
        EXPECT_EQ(messages, (std::vector<std::string>{c.error}));
        // A failing top page is the only request; the command visits no other page.
        EXPECT_EQ(Requested(), (std::vector<std::string>{"http://auctions.yahoo.co.jp/"}));
    }
}

// A redirect off the site's hosts, from the top page or a category list page, is never followed:
// the command stops as for a page that cannot be read, and nothing at the other address is asked.
TEST_F(CategoryBuilderTest, RedirectsOffTheSiteAreRefused)
{
    // A second site stands in for the addresses the builder must not reach. Its empty request log
    // is the proof that no redirect was followed.
    testsite::TestSite other;
    ASSERT_TRUE(other.Start());
    const std::string loopback = "http://127.0.0.1:" + std::to_string(other.HttpPort()) + "/internal";
    const std::string localhost = "https://localhost:" + std::to_string(other.HttpsPort()) + "/internal";
    struct Case
    {
        const char* name;
        bool topPage;
        std::string location;
    };
    const Case cases[] = {
        {"top page to a loopback port", true, loopback},
        {"top page to localhost", true, localhost},
        {"list page to a loopback port", false, loopback},
        {"list page to localhost", false, localhost},
        {"list page to another host", false, "https://evil.example.com/jp/23336-catlist.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pages are cleared so that a redirect set by an earlier case does not carry over.
        // BuildTwoTopCategories registers its top page again.
        site.ClearPages();
        category::BuildResult result;
        if (c.topPage) {
            site.SetRedirect(kTopHost, "/", c.location);
            result = category::BuildTopCategories(store, settings, callbacks);
            EXPECT_NE(result.error.find("http://auctions.yahoo.co.jp/"), std::string::npos) << result.error;
        } else {
            BuildTwoTopCategories();
            // The ID 0 row has an empty code, so its list page "/jp/-catlist.html" is the first
            // one the second command asks for. Redirecting it stops the command at its first page.
            site.SetRedirect(kListHost, "/jp/-catlist.html", c.location);
            result = category::BuildSubCategories(store, settings, callbacks);
            EXPECT_NE(result.error.find("/jp/-catlist.html"), std::string::npos) << result.error;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(other.Requests().empty());
    }
}

TEST_F(CategoryBuilderTest, TopCategoriesComeFromTheHeadingLinksAfterLine500)
{
    site.SetPage(
        kTopHost, "/",
        {TopPage({
            "  <div class=\"cat\">",
            "  <h3 class=\"ttl\"><a "
            "href=\"http://auctions.yahoo.co.jp/list1/23336-category.html\">コンピュータ</a></h3>",
            "  <h3><a href=\"http://auctions.yahoo.co.jp/special/\">特集</a></h3>",
            "  <h3><a href=\"https://auctions.yahoo.co.jp/list2/23632-category.html\">家電、AV、カメラ</a></h3>",
            "  <p><h3><a href=\"http://auctions.yahoo.co.jp/list3/22152-category.html\">音楽</a></h3></p>",
            "<h3><a href=\"http://auctions.yahoo.co.jp/list4/21600-category.html\">Bob's 本、雑誌</a></h3>",
            "\t<h3><a href=\"http://auctions.yahoo.co.jp/list5/21964-category.html\"><img "
            "src=\"i.gif\">映画、<b>ビデオ</b></a></h3>",
            "  </div>",
        })});

    category::BuildResult result = category::BuildTopCategories(store, settings, callbacks);

    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rowsStored, 4);
    EXPECT_EQ(TopRows(), (std::vector<std::string>{"0|（指定なし）|", "1|コンピュータ|23336", "2|Bob's 本、雑誌|21600",
                                                   "3|映画、ビデオ|21964"}));
    // Every heading with an "http:" link counts in the status, with or without a code.
    EXPECT_EQ(statuses, (std::vector<std::string>{"1件", "2件", "2件", "3件", ""}));
    EXPECT_EQ(messages, (std::vector<std::string>{"終了"}));
}

TEST_F(CategoryBuilderTest, SubCategoriesComeFromTheListPageOfEveryTopCode)
{
    // The old rows under top ID 5 are missing from the expected tables, which shows that the
    // command empties both tables before filling them.
    BuildTwoTopCategories();
    Exec("INSERT INTO T02_Category2 VALUES (5, 5, 'old', '1'); INSERT INTO T03_Category3 VALUES (5, 5, 1, 'old', '1')");
    site.SetPage(kListHost, "/jp/-catlist.html",
                 {ListPage({Entry(true, "http://category.auctions.yahoo.co.jp/jp/2084000001-catlist.html", "全体")})});
    // The entries check that "@" is dropped from names, that tags are stripped, and that the link
    // without a link tag and the "special/" link make no row. They also check that the https link
    // with "?fr=" takes its code from the piece before the question mark. After the skipped
    // "special/" link, Android is still numbered 2.
    site.SetPage(
        kListHost, "/jp/23336-catlist.html",
        {ListPage({
            Entry(true, "http://category.auctions.yahoo.co.jp/jp/2084039759-catlist.html", "パソコン@"),
            Entry(false, "http://auctions.yahoo.co.jp/list3/2084039760-category.html", "ノートブック、@ノートパソコン"),
            Entry(false, "https://auctions.yahoo.co.jp/category/list/2084039761/?fr=auc-cat", "ァ@デスクトップ"),
            Entry(false, "http://auctions.yahoo.co.jp/list3/2084039762-category.html", "Mac's"),
            {"<dd class=\"lv2\">", "<span>リンクなし</span>", "</dd>"},
            Entry(true, "http://category.auctions.yahoo.co.jp/jp/2084292086-catlist.html", "タブレット"),
            Entry(false, "http://auctions.yahoo.co.jp/list3/2084292087-category.html", "iPad"),
            Entry(false, "http://auctions.yahoo.co.jp/list3/special/", "特集"),
            Entry(false, "http://auctions.yahoo.co.jp/list3/2084292088-category.html", "Android"),
            Entry(true, "http://category.auctions.yahoo.co.jp/jp/23568-catlist.html", "<b>ソフトウエア</b>"),
        })});
    // A third-level entry before the page's first second-level entry has no parent: skipped.
    site.SetPage(kListHost, "/jp/21600-catlist.html",
                 {ListPage({Entry(false, "http://auctions.yahoo.co.jp/list3/21601-category.html", "孤児"),
                            Entry(true, "http://category.auctions.yahoo.co.jp/jp/21602-catlist.html", "雑誌"),
                            Entry(false, "http://auctions.yahoo.co.jp/list3/21603-category.html", "週刊誌")})});

    category::BuildResult result = category::BuildSubCategories(store, settings, callbacks);

    EXPECT_TRUE(result.ok) << result.error;
    // The list pages are asked in top-ID order (0, 1, 2), with each top code put into the address,
    // so the empty code of ID 0 gives "/jp/-catlist.html".
    EXPECT_EQ(Requested(), (std::vector<std::string>{"http://category.auctions.yahoo.co.jp/jp/-catlist.html",
                                                     "http://category.auctions.yahoo.co.jp/jp/23336-catlist.html",
                                                     "http://category.auctions.yahoo.co.jp/jp/21600-catlist.html"}));
    EXPECT_EQ(SecondRows(),
              (std::vector<std::string>{"0|1|全体|2084000001", "1|1|パソコン|2084039759", "1|2|タブレット|2084292086",
                                        "1|3|ソフトウエア|23568", "2|1|雑誌|21602"}));
    EXPECT_EQ(ThirdRows(),
              (std::vector<std::string>{"1|1|1|ノートブック、ノートパソコン|2084039760",
                                        "1|1|2|ァデスクトップ|2084039761", "1|1|3|Mac's|2084039762",
                                        "1|2|1|iPad|2084292087", "1|2|2|Android|2084292088", "2|1|1|週刊誌|21603"}));
    // The 11 rows are 5 second-level plus 6 third-level rows. There are three statuses and three
    // event rounds, one for each list page.
    EXPECT_EQ(result.rowsStored, 11);
    EXPECT_EQ(statuses, (std::vector<std::string>{"1件", "2件", "3件", ""}));
    EXPECT_EQ(messages, (std::vector<std::string>{"終了"}));
    EXPECT_EQ(eventRounds, 3);

    std::vector<category::TreeRow> tree;
    // Top 1 gives 6 tree rows: three under パソコン, two under タブレット, and ソフトウエア alone with an empty
    // third-level name.
    ASSERT_TRUE(store.TreeRows(1, tree, error)) << error;
    ASSERT_EQ(tree.size(), 6u);
    EXPECT_EQ(tree[5].ct2Code, "23568");
    EXPECT_TRUE(tree[5].ct3Name.empty());
}

TEST(CodeOfLink, TakesTheNumberBeforeTheDashOfTheLastPathPiece)
{
    struct Case
    {
        const char* link;
        bool questionMarkRule;
        const char* code;
        bool missingPiece;
    };
    // The question-mark rule takes the piece before "?". Without it, the last piece "?fr=auc-cat"
    // gives "?fr=auc". The javascript link has no piece before its "?", so it reports a missing
    // piece. The relative link and the empty text give no code.
    const Case cases[] = {
        {"<a href=\"http://auctions.yahoo.co.jp/list1/23336-category.html\">x</a>", false, "23336", false},
        {"<a href=\"http://auctions.yahoo.co.jp/list1/23336\">x</a>", false, "", false},
        {"<a href=\"http://auctions.yahoo.co.jp/list1/-category.html\">x</a>", false, "", false},
        {"<a href=\"http://auctions.yahoo.co.jp/a/2084039761/?fr=auc-cat\">", true, "2084039761", false},
        {"<a href=\"http://auctions.yahoo.co.jp/a/2084039761/?fr=auc-cat\">", false, "?fr=auc", false},
        {"<a href=\"javascript:?fr=auc-cat\">", true, "", true},
        {"<a href=\"/jp/23336-catlist.html\">", false, "", false},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // missingPiece starts as the opposite of the expected value, so the check shows that
        // CodeOfLink sets it in every case rather than leaving it as it was.
        bool missingPiece = !c.missingPiece;
        EXPECT_EQ(category::CodeOfLink(c.link, c.questionMarkRule, missingPiece), c.code);
        EXPECT_EQ(missingPiece, c.missingPiece);
    }
}

TEST_F(CategoryBuilderTest, UnreachableTopPageStopsWithAnError)
{
    // Stopping the site before the run makes the very first page unreachable.
    site.Stop();
    category::BuildResult result = category::BuildTopCategories(store, settings, callbacks);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("http://auctions.yahoo.co.jp/"), std::string::npos) << result.error;
    EXPECT_EQ(messages, (std::vector<std::string>{result.error}));
    EXPECT_EQ(statuses, (std::vector<std::string>{""}));
    // The table is emptied only in the command's transaction, which a failed page undoes.
    EXPECT_TRUE(TopRows().empty());
}

// Faults met by the second command on the list page of the first real top code (ID 1): the command
// stops with an error, keeps the rows stored before it, and visits no further page.
struct SubFault
{
    const char* name;
    std::vector<std::string> page; // lines of /jp/23336-catlist.html; empty: the site is down
    const char* errorText;
    std::vector<std::string> secondRows;
    std::vector<std::string> thirdRows;
};

// GoogleTest prints a parameter in its messages with this function, so failures show the case
// name.
void PrintTo(const SubFault& fault, std::ostream* out)
{
    *out << fault.name;
}

// This fixture reuses the builder fixture's SetUp and takes one SubFault per run.
class SubCategoryFaults : public CategoryBuilderTest, public ::testing::WithParamInterface<SubFault>
{
};

TEST_P(SubCategoryFaults, StopTheCommandAndKeepWhatWasStored)
{
    const SubFault& fault = GetParam();
    BuildTwoTopCategories();
    // The trigger aborts only an insert into the third-level table named 'refused', which only the
    // "rejected insert" page offers. The test sets its trigger message as the error text to look
    // for.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON T03_Category3 WHEN NEW.CT3_Name = 'refused' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    site.SetPage(kListHost, "/jp/-catlist.html",
                 {ListPage({Entry(true, "http://category.auctions.yahoo.co.jp/jp/2084000001-catlist.html", "全体")})});
    // Normally two pages are asked: the ID 0 list and the 23336 list where the fault lies. The
    // stopped site records nothing for its second page, so that case counts one.
    size_t pagesRequested = 2;
    if (fault.page.empty()) {
        // The site goes down after the first list page.
        callbacks.processEvents = [this] { site.Stop(); };
        pagesRequested = 1;
    } else {
        site.SetPage(kListHost, "/jp/23336-catlist.html", {Join(fault.page)});
    }
    category::BuildResult result = category::BuildSubCategories(store, settings, callbacks);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(fault.errorText), std::string::npos) << result.error;
    EXPECT_EQ(messages, (std::vector<std::string>{result.error}));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "");
    EXPECT_EQ(SecondRows(), fault.secondRows);
    EXPECT_EQ(ThirdRows(), fault.thirdRows);
    std::vector<std::string> requested = Requested();
    EXPECT_EQ(requested.size(), pagesRequested);
    // 21600 is the third top code, so a request for its page would show that the command went on
    // after the fault.
    for (const std::string& address : requested)
        EXPECT_EQ(address.find("21600"), std::string::npos) << "no page after the fault";
}

// These are the rows stored before the fault on a page that starts well: 全体 from ID 0, then パソコン
// with code 1 and ノート with code 2, taken from the x.jp links. The third entry then fails, and the
// earlier rows stay.
const std::vector<std::string> kSecondBefore = {"0|1|全体|2084000001", "1|1|パソコン|1"};
const std::vector<std::string> kThirdBefore = {"1|1|1|ノート|2"};

// The truncated entry ends after its link line with no name line. The next case ends just after an
// opening dd. One case gives a javascript link with no piece before its "?", and the last is
// refused by the trigger. The unreachable case keeps only the ID 0 row.
INSTANTIATE_TEST_SUITE_P(
    Builder, SubCategoryFaults,
    ::testing::Values(SubFault{"unreachable",
                               {},
                               "http://category.auctions.yahoo.co.jp/jp/23336-catlist.html",
                               {"0|1|全体|2084000001"},
                               {}},
                      SubFault{"truncated entry",
                               {"<dl>", "<dd><h2>", "<a href=\"http://x.jp/jp/1-catlist.html\">", "パソコン</a></h2>",
                                "<dd>", "<a href=\"http://x.jp/list/2-category.html\">", "ノート</a>", "<dd>",
                                "<a href=\"http://x.jp/list/3-category.html\">"},
                               "23336-catlist.html",
                               kSecondBefore,
                               kThirdBefore},
                      SubFault{"dd on the last line",
                               {"<dl>", "<dd><h2>", "<a href=\"http://x.jp/jp/1-catlist.html\">", "パソコン</a></h2>",
                                "<dd>", "<a href=\"http://x.jp/list/2-category.html\">", "ノート</a>", "<dd>"},
                               "23336-catlist.html",
                               kSecondBefore,
                               kThirdBefore},
                      SubFault{"question mark without a piece before it",
                               {"<dl>", "<dd><h2>", "<a href=\"http://x.jp/jp/1-catlist.html\">", "パソコン</a></h2>",
                                "<dd>", "<a href=\"http://x.jp/list/2-category.html\">", "ノート</a>", "<dd>",
                                "<a href=\"javascript:?fr=auc-cat\">", "次", "</dl>"},
                               "23336-catlist.html",
                               kSecondBefore,
                               kThirdBefore},
                      SubFault{"rejected insert",
                               {"<dl>", "<dd><h2>", "<a href=\"http://x.jp/jp/1-catlist.html\">", "パソコン</a></h2>",
                                "<dd>", "<a href=\"http://x.jp/list/2-category.html\">", "ノート</a>", "<dd>",
                                "<a href=\"http://x.jp/list/3-category.html\">", "refused", "</dl>"},
                               "refused by the test",
                               kSecondBefore,
                               kThirdBefore}),
    [](const ::testing::TestParamInfo<SubFault>& info) {
        // GoogleTest names allow only letters, digits and underscores, so every other byte becomes
        // "_". For example, "dd on the last line" becomes "dd_on_the_last_line".
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        return name;
    });

} // namespace
