// The builder of today's category listings against the loopback test site: the hand-made listings of
// tests/fixtures/site and pages given in code go in; the tables, the addresses requested, the progress
// and the pages it could not read come out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "category/CategoryStore.h"
#include "category/TodayCategoryBuilder.h"
#include "tests/support/TempFolder.h"
#include "tests/testsite/TestSite.h"
#include "web/Fetch.h"

using testsupport::TempFolder;

namespace {

// Host and listing prefix of every address the builder requests; RequestedCodes strips kList to
// reduce an address to its category code.
constexpr const char* kHost = "auctions.yahoo.co.jp";
const std::string kList = "https://auctions.yahoo.co.jp/category/list/";

using Lines = std::vector<std::string>;

// A side bar link to a category.
std::string Link(const std::string& code, const std::string& name, int position)
{
    // The query and position parameter vary from link to link, yet RequestedCodes expects each
    // request to end at "<code>/", so the builder must request the bare listing address.
    return "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
           code + "/?p=x\" data-cl-params=\"_cl_vmodule:arwc;_cl_position:" + std::to_string(position) + ";\">" + name +
           "</a></li>";
}

// A listing page whose side bar shows current with the given child links; no links: a leaf.
std::string ListingPage(const std::string& current, const std::vector<std::string>& links)
{
    // The current category is a bold span rather than a link; children go in a nested list inside
    // its item.
    std::string page = "<html><body><aside><div class=\"Filter\" data-name=\"category\"><ul class=\"Filter__items\">"
                       "<li class=\"Filter__item\"><span class=\"Filter__link u-textBold\">" +
                       current + "</span>";
    // With no links no nested list is written, which the builder must read as a leaf.
    if (!links.empty()) {
        page += "<ul class=\"Filter__items\">";
        for (const std::string& link : links)
            page += link;
        page += "</ul>";
    }
    // The product list is left empty, so only the side bar carries category data.
    return page + "</li></ul></div></aside><ul class=\"Products__items\"></ul></body></html>";
}

// A page with products but no aside, for listings whose side bar cannot be found.
const std::string kNoSideBar =
    "<html><body><ul class=\"Products__items\"><li class=\"Product\">x</li></ul></body></html>";

class TodayBuilderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Each test gets a fresh store in its own temporary folder.
        ASSERT_TRUE(store.Create(dir.File("lt_data.db"), error)) << error;
        ASSERT_TRUE(store.CreateTables(error)) << error;
        // Old rows under IDs 1 and 3 show which top categories get replaced and which keep their
        // rows; ID 0 is the row with an empty code, and the builder's plan leaves it out (the full
        // build plans 4 top categories, not 5).
        Exec("INSERT INTO T01_Category1 VALUES (0, '（指定なし）', ''), (1, 'コンピュータ', '23336'), "
             "(2, '家電、AV、カメラ', '23632'), (3, '音楽', '22152'), (4, 'おもちゃ、ゲーム', '25464');"
             "INSERT INTO T02_Category2 VALUES (1, 1, '古い', '111'), (3, 1, '邦楽', '22200');"
             "INSERT INTO T03_Category3 VALUES (1, 1, 1, '古い孫', '112'), (3, 1, 1, 'J-POP', '22201');");
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
        // Pages are downloaded to a file inside the temporary folder, so nothing outlives the
        // test.
        settings.pagePath = dir.File("tmp.dat");
        // No pause between downloads keeps the five-hundred-page case fast; the 5-second limits
        // bound the wait once the site is stopped.
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 5;
        // Progress and unread pages are recorded as "done/planned name" and "address name" so
        // whole sequences can be compared at once.
        callbacks.progress = [this](int done, int planned, const std::string& category) {
            progress.push_back(std::to_string(done) + "/" + std::to_string(planned) + " " + category);
        };
        callbacks.pageUnread = [this](const std::string& address, const std::string& category) {
            unread.push_back(address + " " + category);
        };
    }

    void Exec(const std::string& sql)
    {
        char* message = nullptr;
        // A failing ASSERT here only returns from Exec; the calling test continues but is already
        // marked failed.
        ASSERT_EQ(sqlite3_exec(store.Handle(), sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
    }

    Lines Rows(const std::string& sql)
    {
        Lines rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(store.Handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                // Columns are joined with '|', so a T02 row reads back as, for example,
                // "1|1|古い|111".
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "<NULL>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    Lines SecondRows() { return Rows("SELECT CT1_ID, CT2_ID, CT2_Name, CT2_Code FROM T02_Category2 ORDER BY 1, 2"); }
    Lines ThirdRows()
    {
        return Rows("SELECT CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code FROM T03_Category3 ORDER BY 1, 2, 3");
    }

    // The codes of the listings requested, in order; any other address as it stands.
    Lines RequestedCodes() const
    {
        Lines codes;
        for (const testsite::RecordedRequest& request : site.Requests()) {
            std::string address = (request.https ? "https://" : "http://") + request.host + request.target;
            // Only listing addresses ending in '/' are shortened: kList + "23336/" becomes
            // "23336"; anything else is kept whole, so an unexpected request stays visible.
            if (address.rfind(kList, 0) == 0 && address.back() == '/')
                address = address.substr(kList.size(), address.size() - kList.size() - 1);
            codes.push_back(address);
        }
        return codes;
    }

    // Every call runs a complete build against the same store and site, so a second call in one
    // test sees the first one's rows and requests.
    category::TodayBuildResult Build() { return category::BuildTodayCategories(store, settings, options, callbacks); }

    TempFolder dir;
    category::CategoryStore store;
    std::string error;
    testsite::TestSite site{LOTSCOPE_SITE_ROOT};
    category::BuilderSettings settings;
    category::TodayBuildOptions options;
    category::TodayBuildCallbacks callbacks;
    Lines progress;
    Lines unread;
};

// The rows seeded in SetUp as Rows reads them; tests expecting a top category left untouched
// compare against these.
const Lines kOldSecond = {"1|1|古い|111", "3|1|邦楽|22200"};
const Lines kOldThird = {"1|1|1|古い孫|112", "3|1|1|J-POP|22201"};

TEST_F(TodayBuilderTest, RebuildsEveryTopCategoryFromTheHandMadeListings)
{
    category::TodayBuildResult result = Build();

    ASSERT_EQ(result.status, category::TodayBuildStatus::Completed) << result.error;
    // 古い (1|1) is gone because top 1 was rebuilt; 邦楽 (3|1) stays because the 22152 listing could
    // not be read.
    EXPECT_EQ(SecondRows(), (Lines{"1|1|パソコン|2084039759", "1|2|タブレット|2084292086", "1|3|周辺機器|2084039561",
                                   "2|1|携帯電話、スマートフォン|23960", "2|2|カメラ、光学機器|23636", "3|1|邦楽|22200",
                                   "4|1|ゲーム|27727", "4|2|フィギュア|25888", "4|3|ぬいぐるみ|40494"}));
    EXPECT_EQ(
        ThirdRows(),
        (Lines{"1|1|1|Windows|2084039760", "1|1|2|Mac|2084039761", "1|1|3|その他|2084039762", "1|2|1|iPad|2084292087",
               "1|2|2|Android|2084292088", "2|1|1|スマートフォン本体|2084263450", "2|2|1|デジタルカメラ|2084261685",
               "2|2|2|フィルムカメラ|2084261686", "3|1|1|J-POP|22201", "4|1|1|テレビゲーム|2084045456",
               "4|1|2|ボードゲーム|2084045457", "4|3|1|キャラクター|2084045460"}));
    // Each top category's page comes first, then its children's pages, before the next top
    // category; third-level codes such as 2084039760 are never requested, because third-level rows
    // come from the child's side bar.
    EXPECT_EQ(RequestedCodes(), (Lines{"23336", "2084039759", "2084292086", "2084039561", "23632", "23960", "23636",
                                       "22152", "25464", "27727", "25888", "40494"}));
    // Planned grows as children are found: 4 top categories, +3 after コンピュータ gives 7, +2 after 家電
    // gives 9, none from the unread 音楽, +3 after おもちゃ gives 12.
    EXPECT_EQ(progress,
              (Lines{"1/4 コンピュータ", "2/7 コンピュータ > パソコン", "3/7 コンピュータ > タブレット",
                     "4/7 コンピュータ > 周辺機器", "5/7 家電、AV、カメラ",
                     "6/9 家電、AV、カメラ > 携帯電話、スマートフォン", "7/9 家電、AV、カメラ > カメラ、光学機器",
                     "8/9 音楽", "9/9 おもちゃ、ゲーム", "10/12 おもちゃ、ゲーム > ゲーム",
                     "11/12 おもちゃ、ゲーム > フィギュア", "12/12 おもちゃ、ゲーム > ぬいぐるみ"}));
    EXPECT_EQ(unread, (Lines{kList + "22152/ 音楽"}));
    EXPECT_EQ(result.unreadPages, (Lines{kList + "22152/"}));
    // All 12 requests count as read pages, including the unread one; 9 second rows minus the kept
    // 邦楽 gives 8 written, and 12 third rows minus the kept J-POP gives 11.
    EXPECT_EQ(
        (Lines{std::to_string(result.pagesRead), std::to_string(result.secondRows), std::to_string(result.thirdRows)}),
        (Lines{"12", "8", "11"}));

    // Every download carries one of the five browser agents.
    std::set<std::string> agents;
    // The five agent strings; every recorded request must carry one of them.
    for (int i = 0; i < 5; ++i)
        agents.insert(web::UserAgentText(i));
    for (const testsite::RecordedRequest& request : site.Requests())
        EXPECT_TRUE(agents.count(request.userAgent)) << request.userAgent;
}

TEST_F(TodayBuilderTest, OneTopCategoryLeavesTheOthersAlone)
{
    // Only ID 2 is rebuilt, so 古い under ID 1 and 邦楽 under ID 3 keep their old rows.
    options.topCategoryId = 2;
    category::TodayBuildResult result = Build();

    ASSERT_EQ(result.status, category::TodayBuildStatus::Completed) << result.error;
    EXPECT_EQ(RequestedCodes(), (Lines{"23632", "23960", "23636"}));
    EXPECT_EQ(SecondRows(), (Lines{"1|1|古い|111", "2|1|携帯電話、スマートフォン|23960", "2|2|カメラ、光学機器|23636",
                                   "3|1|邦楽|22200"}));
    // Planned here is 1 top category plus its 2 children.
    EXPECT_EQ(progress.back(), "3/3 家電、AV、カメラ > カメラ、光学機器");

    // ID 0 (the empty-code row) and ID 5 (no row) both fail before any download, so the request
    // count stays at the 3 made above.
    for (int id : {0, 5}) {
        SCOPED_TRACE(id);
        options.topCategoryId = id;
        result = Build();
        EXPECT_EQ(result.status, category::TodayBuildStatus::Failed);
        EXPECT_NE(result.error.find("no top category with the ID " + std::to_string(id)), std::string::npos);
    }
    EXPECT_EQ(site.Requests().size(), 3u);
}

// Bad pages under the top category コンピュータ (23336), given in code; the other top categories are
// left out of the rebuild.
struct BadPage
{
    const char* name;
    // Each page is served at that code's listing address.
    std::map<std::string, std::string> pages; // code -> page
    // Codes expected to be requested, in order, as RequestedCodes gives them.
    Lines requested;
    Lines secondRows; // of top category 1
    Lines thirdRows;
    // Expected result.unreadPages.
    Lines unread;
};

void PrintTo(const BadPage& bad, std::ostream* out)
{
    *out << bad.name;
}

class TodayBuilderBadPages : public TodayBuilderTest, public ::testing::WithParamInterface<BadPage>
{
};

TEST_P(TodayBuilderBadPages, KeepWhatCannotBeReadAndNeverLoop)
{
    const BadPage& bad = GetParam();
    for (const auto& [code, page] : bad.pages)
        site.SetPage(kHost, "/category/list/" + code + "/", {page});
    // Limiting the build to ID 1 lets each case check that ID 3's rows survive.
    options.topCategoryId = 1;

    category::TodayBuildResult result = Build();

    ASSERT_EQ(result.status, category::TodayBuildStatus::Completed) << result.error;
    EXPECT_EQ(RequestedCodes(), bad.requested);
    EXPECT_EQ(Rows("SELECT CT1_ID, CT2_ID, CT2_Name, CT2_Code FROM T02_Category2 WHERE CT1_ID = 1 ORDER BY 2"),
              bad.secondRows);
    EXPECT_EQ(
        Rows("SELECT CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code FROM T03_Category3 WHERE CT1_ID = 1 ORDER BY 2, 3"),
        bad.thirdRows);
    // A top category with no children found, like one without a side bar, is reported unread and
    // keeps its old rows rather than being emptied.
    EXPECT_EQ(result.unreadPages, bad.unread);
    // The other top categories keep their rows.
    EXPECT_EQ(Rows("SELECT CT2_Name FROM T02_Category2 WHERE CT1_ID <> 1"), (Lines{"邦楽"}));
}

std::string TenMegabytesAround(const std::string& sideBarPage)
{
    std::string cards;
    // Product cards are appended until the text reaches 10 MiB, all on one line.
    while (cards.size() < 10u * 1024 * 1024)
        cards += "<li class=\"Product\"><a class=\"Product__titleLink\" "
                 "href=\"https://auctions.yahoo.co.jp/jp/auction/k1234567890\">商品 k1234567890</a></li>";
    const size_t body = sideBarPage.find("<aside>");
    // Cards go both before the aside and after the closing html tag, so the side bar sits in the
    // middle of about 20 MiB.
    return sideBarPage.substr(0, body) + cards + sideBarPage.substr(body) + cards;
}

BadPage FiveHundredChildren()
{
    // Only the top page is requested first; each loop pass adds one child code.
    BadPage bad{"five hundred children", {}, {"23336"}, {}, {}, {}};
    std::vector<std::string> links;
    for (int i = 1; i <= 500; ++i) {
        const std::string code = std::to_string(5000 + i);
        links.push_back(Link(code, "子" + std::to_string(i), i));
        // Each child has one grandchild whose code is the child's plus "0": child 5001 has
        // grandchild 50010.
        bad.pages[code] = ListingPage("子" + std::to_string(i), {Link(code + "0", "孫", 1)});
        bad.requested.push_back(code);
        bad.secondRows.push_back("1|" + std::to_string(i) + "|子" + std::to_string(i) + "|" + code);
        bad.thirdRows.push_back("1|" + std::to_string(i) + "|1|孫|" + code + "0");
    }
    bad.pages["23336"] = ListingPage("コンピュータ", links);
    return bad;
}

INSTANTIATE_TEST_SUITE_P(
    Today, TodayBuilderBadPages,
    ::testing::Values(
        BadPage{"no side bar: the category keeps its rows",
                {{"23336", kNoSideBar}},
                {"23336"},
                {"1|1|古い|111"},
                {"1|1|1|古い孫|112"},
                {kList + "23336/"}},
        BadPage{"a side bar without children: the category keeps its rows",
                {{"23336", ListingPage("コンピュータ", {})}},
                {"23336"},
                {"1|1|古い|111"},
                {"1|1|1|古い孫|112"},
                {kList + "23336/"}},
        BadPage{"children linking back to their parents and twice",
                {{"23336",
                  ListingPage("コンピュータ", {Link("100", "子", 1), Link("23336", "親", 2), Link("100", "子", 3)})},
                 {"100", ListingPage("子", {Link("23336", "祖父", 1), Link("100", "自分", 2), Link("101", "孫", 3),
                                            Link("101", "孫", 4)})}},
                {"23336", "100"},
                {"1|1|子|100"},
                {"1|1|1|孫|101"},
                {}},
        BadPage{"a child's page without side bar keeps that child's third-level rows",
                {{"23336", ListingPage("コンピュータ", {Link("200", "新しい子", 1), Link("111", "新しい名前", 2)})},
                 {"200", ListingPage("新しい子", {})},
                 {"111", kNoSideBar}},
                {"23336", "200", "111"},
                {"1|1|新しい子|200", "1|2|新しい名前|111"},
                {"1|2|1|古い孫|112"},
                {kList + "111/"}},
        BadPage{"names with quotes and characters outside code page 932",
                {{"23336", ListingPage("コンピュータ", {Link("300", "Bob&#39;s &quot;Best&quot; 😀①髙", 1),
                                                        Link("301", "O'Reilly; DROP TABLE T02_Category2", 2)})},
                 {"300", ListingPage("x", {Link("302", "\"引用\" ♡ 〜", 1)})},
                 {"301", ListingPage("y", {})}},
                {"23336", "300", "301"},
                {"1|1|Bob's \"Best\" ?①髙|300", "1|2|O'Reilly; DROP TABLE T02_Category2|301"},
                {"1|1|1|\"引用\" ? ～|302"},
                {}},
        BadPage{"ten megabytes without line breaks",
                {{"23336", TenMegabytesAround(ListingPage("コンピュータ", {Link("400", "大", 1)}))},
                 {"400", TenMegabytesAround(ListingPage("大", {Link("401", "小", 1)}))}},
                {"23336", "400"},
                {"1|1|大|400"},
                {"1|1|1|小|401"},
                {}},
        FiveHundredChildren()),
    [](const ::testing::TestParamInfo<BadPage>& info) {
        // gtest requires parameter names of letters, digits and underscores, so every other
        // character becomes '_': "no side bar: ..." becomes "no_side_bar__...".
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
        return name;
    });

TEST_F(TodayBuilderTest, UnreachableSiteStopsTheCommandBeforeTheNextCategory)
{
    // The site goes down once the first top category is stored.
    callbacks.topCategoryStored = [this](const std::string&, int, int) { site.Stop(); };
    // Stopping the site right after top 1 is stored makes the request for 23632 the first to fail.
    category::TodayBuildResult result = Build();

    EXPECT_EQ(result.status, category::TodayBuildStatus::Unreachable);
    EXPECT_NE(result.error.find(kList + "23632/"), std::string::npos) << result.error;
    EXPECT_EQ(RequestedCodes(), (Lines{"23336", "2084039759", "2084292086", "2084039561"}));
    // Top 1 was fully stored before the failure and keeps its new rows; 邦楽 under ID 3 is untouched
    // because the build stopped before reaching it.
    EXPECT_EQ(SecondRows(), (Lines{"1|1|パソコン|2084039759", "1|2|タブレット|2084292086", "1|3|周辺機器|2084039561",
                                   "3|1|邦楽|22200"}));
}

// A redirect off the site's hosts, from a top category's listing or a child's, is never followed:
// the command stops as for a listing that cannot be read, and the store keeps what it had.
TEST_F(TodayBuilderTest, RedirectsOffTheSiteAreRefused)
{
    // A second site as redirect target; its empty request log shows that no redirect was followed.
    testsite::TestSite other;
    ASSERT_TRUE(other.Start());
    struct Case
    {
        const char* name;
        std::string code;
        std::string location;
    };
    // A different port on the site's own host counts as off the site, like loopback addresses and
    // localhost.
    const Case cases[] = {
        {"top category to a loopback port", "23336",
         "http://127.0.0.1:" + std::to_string(other.HttpPort()) + "/internal"},
        {"top category to localhost", "23336", "https://localhost:" + std::to_string(other.HttpsPort()) + "/internal"},
        {"child to a loopback port", "2084292086",
         "http://127.0.0.1:" + std::to_string(other.HttpPort()) + "/category/list/2084292086/"},
        {"child to another port of the site's host", "2084292086",
         "https://auctions.yahoo.co.jp:" + std::to_string(other.HttpsPort()) + "/category/list/2084292086/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first means each case's redirect is the only one in place.
        site.ClearPages();
        site.SetRedirect(kHost, "/category/list/" + c.code + "/", c.location);
        options.topCategoryId = 1;
        const category::TodayBuildResult result = Build();
        EXPECT_EQ(result.status, category::TodayBuildStatus::Unreachable);
        EXPECT_NE(result.error.find(kList + c.code + "/"), std::string::npos) << result.error;
        // Even when the top page was read and only a child redirected, nothing of top 1 is stored.
        EXPECT_EQ(SecondRows(), kOldSecond);
        EXPECT_TRUE(other.Requests().empty());
    }
}

TEST_F(TodayBuilderTest, StopFlagEndsTheCommandBeforeTheNextDownloadAndStoresNothingHalfRead)
{
    std::atomic<bool> stop{false};
    options.stop = &stop;
    // Replacing the progress callback sets the flag once the second page (パソコン) is reported, so
    // the `progress` list stays empty.
    callbacks.progress = [&](int done, int, const std::string&) { stop = done == 2; };
    category::TodayBuildResult result = Build();

    EXPECT_EQ(result.status, category::TodayBuildStatus::Stopped);
    // The flag is checked before each download, so the third page is never requested.
    EXPECT_EQ(RequestedCodes(), (Lines{"23336", "2084039759"}));
    // Top 1 had unread children when the build stopped, so none of its new rows are written.
    EXPECT_EQ(SecondRows(), kOldSecond);
    EXPECT_EQ(ThirdRows(), kOldThird);
}

TEST_F(TodayBuilderTest, RefusedInsertLeavesTheTopCategoryAsItWas)
{
    // The trigger aborts only the insert of the iPad row, which comes after the パソコン rows were
    // inserted.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON T03_Category3 WHEN NEW.CT3_Name = 'iPad' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    options.topCategoryId = 1;
    category::TodayBuildResult result = Build();

    // The trigger's message reaches result.error.
    EXPECT_EQ(result.status, category::TodayBuildStatus::Failed);
    EXPECT_NE(result.error.find("refused by the test"), std::string::npos) << result.error;
    // The rows already inserted for top 1 are gone too: the test expects a top category's rows to
    // be replaced whole or not at all.
    EXPECT_EQ(SecondRows(), kOldSecond);
    EXPECT_EQ(ThirdRows(), kOldThird);
}

} // namespace
