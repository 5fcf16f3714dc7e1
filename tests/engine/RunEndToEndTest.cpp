// Whole runs through Execute against the loopback test site: every address requested, in order,
// every host call and every CSV byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Fixtures.h"
#include "engine/run/Worker.h"
#include "tests/support/CarTablePages.h"
#include "tests/testsite/TestSite.h"
#include "web/Fetch.h"
#include "web/PageFile.h"

namespace {

using namespace enginetest;

// Result pages and item pages are served under kSite, images under kImages.
const std::string kSite = "auctions.yahoo.co.jp";
const std::string kImages = "auctions.c.yimg.jp";

// The simple row (UTF-8) that SearchItemBlock(id) gives.
std::string SimpleRowOf(const std::string& id, const std::string& title = "Canon EOS 5D レンズキット")
{
    // The title is a parameter so a row with another title can be built; the last field is kStamp.
    return "\"" + id + "\",\"" + title +
           "\",\"家電、AV、カメラ ＞ カメラ、光学機器\",\"4,770円\",\" 9,770円\",\"送料無料、ストア\",\"12\",\"2日\","
           "\"photo-market\",\"https://auctions.yahoo.co.jp/seller/photo-market\","
           "\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/" +
           id + ".jpg\",\"https://page.auctions.yahoo.co.jp/jp/auction/" + id + "\",\"" + kStamp + "\"\r\n";
}

// The title keeps "&amp;" as written, and the seller page URL uses http, unlike SimpleRowOf.
std::string SellerRowOf(const std::string& id)
{
    return "\"" + id +
           "\",\"ニコン F3 &amp; 50mm\",\"家電、AV、カメラ ＞ フィルムカメラ\",\"47,000円\",\"51,000円\","
           "\"送料無料、匿名配送\",\"3\",\"19時間\",\"camera_shop\","
           "\"http://sellinglist.auctions.yahoo.co.jp/user/camera_shop\","
           "\"https://auctions.c.yimg.jp/img/" +
           id + ".jpg\",\"https://page.auctions.yahoo.co.jp/jp/auction/" + id + "\",\"" + kStamp + "\"\r\n";
}

// The header in UTF-8 with its CRLF: comparisons either convert the CSV back with CsvUtf8 or
// convert this to CP932.
const char kSimpleHeader[] = "\"オークションID\",\"商品名\",\"カテゴリ\",\"現在価格\",\"即決価格\","
                             "\"出品形態・落札条件等\",\"入札数\",\"残り日数\",\"出品者ID\",\"出品者ページURL\","
                             "\"画像URL\",\"ページURL\",\"取得日時\"\r\n";

// The count text and the IDs are independent, so a page can hold more blocks than it announces.
std::string SearchPage(const std::string& countText, const std::vector<std::string>& ids)
{
    std::string page = PageHead("<span class=\"SearchMode__subText Tab__subText\">" + countText + "</span>");
    for (const std::string& id : ids)
        page += SearchItemBlock(id);
    return page + PageTail();
}

class RunEndToEndTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { web::InitNetwork(); }

    // No page is set here; a target without a page is answered 404 with a page without items,
    // which SearchThatFindsNothingIsNotUnreachable relies on.
    void SetUp() override
    {
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
    }

    // Execute's return value is dropped; the tests read fixture.control.result instead.
    void Run() { engine::Execute(fixture.job, fixture.host, fixture.control, fixture.settings); }

    std::vector<std::string> Requests() const
    {
        std::vector<std::string> addresses;
        for (const testsite::RecordedRequest& request : site.Requests())
            addresses.push_back((request.https ? "https://" : "http://") + request.host + request.target);
        return addresses;
    }

    // The output is CP932 on disk; converting it lets the tests compare against UTF-8 literals.
    std::string CsvUtf8() const { return web::Cp932ToUtf8(ReadFileBytes(fixture.job.outputPath)); }

    void ExpectEndedCleanly(engine::RunEnd end)
    {
        EXPECT_FALSE(fixture.control.running.load());
        EXPECT_EQ(engine::RunEndName(fixture.control.result.end), std::string(engine::RunEndName(end)));
        EXPECT_FALSE(web::FileExists(fixture.settings.tempPagePath));
        // Asserted first so that back() below is never called on an empty vector.
        ASSERT_FALSE(fixture.host.calls.empty());
        EXPECT_EQ(fixture.host.calls.back(), "End");
    }

    testsite::TestSite site;
    RunFixture fixture;
};

TEST_F(RunEndToEndTest, KeywordSearchWithImages)
{
    // The keyword appears percent-encoded in the target.
    const std::string target = "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2";
    // Four blocks under 3件: k4 gives no row and no image request.
    site.SetPage(kSite, target, {SearchPage("3件", {"k1", "k2", "k3", "k4"})});
    for (const char* id : {"k1", "k2", "k3"})
        site.SetPage(kImages, std::string("/images.auctions.yahoo.co.jp/image/") + id + ".jpg",
                     {std::string("JPEG-") + id, 200, "image/jpeg"});
    fixture.job.keyword = web::Sjis("カメラ");
    fixture.job.saveImages = true;
    fixture.job.imageDir = fixture.dir.Path() + "/";

    Run();

    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "https://" + kSite + target,
                              "https://" + kImages + "/images.auctions.yahoo.co.jp/image/k1.jpg",
                              "https://" + kImages + "/images.auctions.yahoo.co.jp/image/k2.jpg",
                              "https://" + kImages + "/images.auctions.yahoo.co.jp/image/k3.jpg",
                          }));
    EXPECT_EQ(ReadFileBytes(fixture.job.outputPath),
              web::Utf8ToCp932(kSimpleHeader + SimpleRowOf("k1") + SimpleRowOf("k2") + SimpleRowOf("k3")));
    EXPECT_EQ(ReadFileBytes(fixture.dir.File("k2.jpg")), "JPEG-k2");
    // Reset carries the number of searches, here 1; one Step per search, one Status per item, then
    // End.
    EXPECT_EQ(fixture.host.calls,
              (std::vector<std::string>{"Reset 1", "Step", "Status 分類 : 全カテゴリ - 1/約3件 取得中",
                                        "Status 分類 : 全カテゴリ - 2/約3件 取得中",
                                        "Status 分類 : 全カテゴリ - 3/約3件 取得中", "End"}));
    ExpectEndedCleanly(engine::RunEnd::Done);
    // The result's row count and the host's count of written items agree.
    EXPECT_EQ(fixture.control.result.rows, 3);
    EXPECT_EQ(fixture.host.itemsWritten, 3);
}

// Seven ticked sub-categories reach the run as their first five (the command line's tests run the
// seven ticks themselves): five searches in order, the progress bar counting them.
TEST_F(RunEndToEndTest, SevenSubCategoriesSearchTheFirstFive)
{
    for (int position = 1; position <= 7; ++position) {
        const std::string code = std::to_string(2000 + position);
        // Even positions are named as third-level categories ("親 > 分類n").
        const bool thirdLevel = position % 2 == 0;
        // Pages exist for all seven codes, so any request for 2006 or 2007 would be served and
        // show up in the request list.
        if (position <= 5)
            fixture.job.searches.push_back(
                Search(code, (thirdLevel ? "親 > 分類" : "分類") + std::to_string(position)));
        site.SetPage(kSite, "/category/list/" + code + "/?&auccat=" + code + "&s1=score2&mode=2",
                     {SearchPage("1件", {"c" + code})});
    }
    // 2003 is replaced by an empty page: its search still gets a Step and a 0/約0件 status, but no
    // row.
    site.SetPage(kSite, "/category/list/2003/?&auccat=2003&s1=score2&mode=2", {SearchPage("0件", {})}); // no items
    fixture.job.topCategory = 4;
    fixture.job.topCategoryName = web::Sjis("家電、AV、カメラ");

    Run();

    std::vector<std::string> expectedRequests;
    for (int code = 2001; code <= 2005; ++code)
        expectedRequests.push_back("https://" + kSite + "/category/list/" + std::to_string(code) +
                                   "/?&auccat=" + std::to_string(code) + "&s1=score2&mode=2");
    EXPECT_EQ(Requests(), expectedRequests);
    EXPECT_EQ(CsvUtf8(), kSimpleHeader + SimpleRowOf("c2001") + SimpleRowOf("c2002") + SimpleRowOf("c2004") +
                             SimpleRowOf("c2005"));
    EXPECT_EQ(fixture.host.calls, (std::vector<std::string>{"Reset 5", "Step", "Status 分類 : 分類1 - 1/約1件 取得中",
                                                            "Step", "Status 分類 : 親 > 分類2 - 1/約1件 取得中", "Step",
                                                            "Status 分類 : 分類3 - 0/約0件 取得中", "Step",
                                                            "Status 分類 : 親 > 分類4 - 1/約1件 取得中", "Step",
                                                            "Status 分類 : 分類5 - 1/約1件 取得中", "End"}));
    ExpectEndedCleanly(engine::RunEnd::Done);
}

TEST_F(RunEndToEndTest, SellerModeWalksTheSellerPage)
{
    std::string page = PageHead("<span class=\"SearchMode__subText Tab__subText\">2件</span>");
    for (const char* id : {"s1", "s2", "s3"})
        page += SellerItemBlock(id);
    site.SetPage(kSite, "/seller/camera_shop?sid=camera_shop&n=20&mode=2&s1=score2", {page + PageTail()});
    fixture.job.sellerMode = true;
    fixture.job.sellerId = "camera_shop";
    fixture.job.searches = {Search("2001", "A"), Search("2002", "B")}; // not read in seller mode

    Run();

    // The seller ID appears twice in the one address; the job's searches add no request.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"https://" + kSite +
                                                    "/seller/camera_shop?sid=camera_shop&n=20&mode=2&s1=score2"}));
    EXPECT_EQ(CsvUtf8(), kSimpleHeader + SellerRowOf("s1") + SellerRowOf("s2"));
    EXPECT_EQ(fixture.host.calls,
              (std::vector<std::string>{"Reset 2", "Step", "Status 「camera_shop」出品商品 - 1/約2件 取得中", "Step",
                                        "Status 「camera_shop」出品商品 - 2/約2件 取得中", "End"}));
    ExpectEndedCleanly(engine::RunEnd::Done);
    EXPECT_EQ(fixture.control.result.rows, 2);
    EXPECT_EQ(fixture.host.itemsWritten, 2);
}

// Three searches of three items each; the stop comes at the first status of C2.
TEST_F(RunEndToEndTest, CancelDuringTheSecondSearch)
{
    for (int position = 1; position <= 3; ++position) {
        const std::string code = std::to_string(3000 + position);
        fixture.job.searches.push_back(Search(code, "C" + std::to_string(position)));
        site.SetPage(kSite, "/search/search?&va=x&auccat=" + code + "&s1=score2&mode=2",
                     {SearchPage("3件", {"a" + code, "b" + code, "c" + code})});
    }
    fixture.job.keyword = "x";
    // The user cancels while the first item of the second search is shown.
    fixture.host.onCall = [this](const std::string& call) {
        if (call == "Status 分類 : C2 - 1/約3件 取得中")
            fixture.control.stopRequested = true;
    };

    Run();

    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"https://" + kSite + "/search/search?&va=x&auccat=3001&s1=score2&mode=2",
                                        "https://" + kSite + "/search/search?&va=x&auccat=3002&s1=score2&mode=2"}));
    // a3002's row is still written after the stop; no request for 3003 follows.
    EXPECT_EQ(CsvUtf8(), kSimpleHeader + SimpleRowOf("a3001") + SimpleRowOf("b3001") + SimpleRowOf("c3001") +
                             SimpleRowOf("a3002"));
    EXPECT_EQ(fixture.host.calls,
              (std::vector<std::string>{"Reset 3", "Step", "Status 分類 : C1 - 1/約3件 取得中",
                                        "Status 分類 : C1 - 2/約3件 取得中", "Status 分類 : C1 - 3/約3件 取得中",
                                        "Step", "Status 分類 : C2 - 1/約3件 取得中", "End"}));
    ExpectEndedCleanly(engine::RunEnd::Cancelled);
    // The rows kept by the cancelled run, each told to the host as it was written.
    EXPECT_EQ(fixture.control.result.rows, 4);
    EXPECT_EQ(fixture.host.itemsWritten, 4);
}

// A chosen position that named nothing keeps its progress step but searches nothing.
TEST_F(RunEndToEndTest, SearchThatNamesNothingIsSteppedOver)
{
    site.SetPage(kSite, "/category/list/2002/?&auccat=2002&s1=score2&mode=2", {SearchPage("1件", {"c2002"})});
    fixture.job.topCategory = 1;
    // Every position, empty or not, takes a Step, and Reset counts all three; only the middle one
    // is requested.
    fixture.job.searches = {std::nullopt, Search("2002", "B"), std::nullopt};

    Run();

    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"https://" + kSite + "/category/list/2002/?&auccat=2002&s1=score2&mode=2"}));
    EXPECT_EQ(CsvUtf8(), kSimpleHeader + SimpleRowOf("c2002"));
    EXPECT_EQ(fixture.host.calls,
              (std::vector<std::string>{"Reset 3", "Step", "Step", "Status 分類 : B - 1/約1件 取得中", "Step", "End"}));
    ExpectEndedCleanly(engine::RunEnd::Done);
}

TEST_F(RunEndToEndTest, StopBeforeTheFirstSearchIsNotUnreachable)
{
    fixture.job.topCategory = 1;
    fixture.job.searches = {Search("2001", "A")};
    // Stopped before any download: the outcome is Cancelled, not SiteUnreachable, and the host
    // still gets End.
    fixture.control.stopRequested = true;

    Run();

    EXPECT_TRUE(Requests().empty());
    // Without a row, a cancelled run leaves no file where there was none.
    EXPECT_FALSE(std::filesystem::exists(fixture.job.outputPath));
    ExpectEndedCleanly(engine::RunEnd::Cancelled);
}

TEST_F(RunEndToEndTest, UnreachableSiteReportsNine)
{
    // Port 1 on loopback refuses every connection.
    ::setenv("LOTSCOPE_CONNECT_TO", ":443:127.0.0.1:1,:80:127.0.0.1:1", 1);
    fixture.job.topCategory = 1;
    fixture.job.searches = {Search("2001", "A"), Search("2002", "B")};

    Run();

    EXPECT_TRUE(Requests().empty());
    // A failed run leaves no file where there was none: a header alone would look like an empty result.
    EXPECT_FALSE(std::filesystem::exists(fixture.job.outputPath));
    // Each search still reports its status, with 0/約0件.
    EXPECT_EQ(fixture.host.CallsStartingWith("Status"),
              (std::vector<std::string>{"Status 分類 : A - 0/約0件 取得中", "Status 分類 : B - 0/約0件 取得中"}));
    ExpectEndedCleanly(engine::RunEnd::SiteUnreachable);
}

TEST_F(RunEndToEndTest, SearchThatFindsNothingIsNotUnreachable)
{
    fixture.job.keyword = "zz";
    // Nothing found is an answer from the site, so the header is written even without an older
    // file.
    Run(); // the site answers 404 with a page without items

    EXPECT_EQ(Requests(), (std::vector<std::string>{"https://" + kSite + "/search/search?&va=zz&s1=score2&mode=2"}));
    EXPECT_EQ(CsvUtf8(), kSimpleHeader);
    ExpectEndedCleanly(engine::RunEnd::NothingFound);
}

TEST_F(RunEndToEndTest, UnopenableOutputReportsEight)
{
    fixture.job.keyword = "x";
    // The folder is never created, so the run is refused before any request.
    fixture.job.outputPath = fixture.dir.File("no-such-folder/out.csv");

    Run();

    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(fixture.job.outputPath));
    // Refused before the run starts: no Reset, only End.
    EXPECT_EQ(fixture.host.calls, std::vector<std::string>{"End"});
    ExpectEndedCleanly(engine::RunEnd::OutputError);
}

TEST_F(RunEndToEndTest, DetailedRunReadsItemPagesAfterTheDuplicateTest)
{
    // The page announces 3件 but holds k1 twice and a flea-market item z2 without a title; the
    // repeated k1 is dropped, leaving two rows.
    std::string page = PageHead("<span class=\"Tab__subText\">3件</span>") + SearchItemBlock("k1") +
                       SearchItemBlock("k1") +
                       "<li class=\"Product\">\n<div class=\"Product__image\">\n"
                       "href=\"https://paypayfleamarket.yahoo.co.jp/item/z2\"\n</li>\n" +
                       PageTail();
    site.SetPage(kSite, "/search/search?&va=x&s1=score2&mode=2", {page});
    // Item pages of the line markup holding one value each.
    site.SetPage("page.auctions.yahoo.co.jp", "/jp/auction/k1",
                 {"<html>\n<th>個数</th>\n<td>1</td>\n</tr>\n</html>\n"});
    site.SetPage("paypayfleamarket.yahoo.co.jp", "/item/z2",
                 {"<html>\n<table><tr><th>発送元の地域</th><td>大阪府</td></tr></table>\n</html>\n"});
    fixture.job.keyword = "x";
    fixture.job.withDetail = true;

    Run();

    // The item pages (and whatever lookups their parsers make) follow the search page, each item
    // page once, the auction item before the flea-market item.
    std::vector<std::string> itemPages;
    for (const std::string& address : Requests()) {
        if (address.find("/jp/auction/") != std::string::npos || address.find("/item/") != std::string::npos)
            itemPages.push_back(address);
    }
    EXPECT_EQ(Requests().front(), "https://" + kSite + "/search/search?&va=x&s1=score2&mode=2");
    EXPECT_EQ(itemPages, (std::vector<std::string>{"https://page.auctions.yahoo.co.jp/jp/auction/k1",
                                                   "https://paypayfleamarket.yahoo.co.jp/item/z2"}));
    const std::string csv = CsvUtf8();
    const std::vector<std::string> lines = SplitLines(csv);
    // The header and two item rows.
    ASSERT_EQ(lines.size(), 3u);
    // Lines keep their '\r', so adding '\n' rebuilds the header's CRLF.
    EXPECT_EQ(lines[0] + "\n", web::Cp932ToUtf8(engine::DetailedHeader()) + "\r\n");
    for (const std::string& row : lines) {
        // 82 quote characters: 41 quoted fields, if no field holds a quote itself.
        EXPECT_EQ(std::count(row.begin(), row.end(), '"'), 82) << row;
        EXPECT_EQ(row.back(), '\r');
    }
    // rfind with position 0 tests that the row starts with the ID and title.
    EXPECT_EQ(lines[1].rfind("\"k1\",\"Canon EOS 5D レンズキット\",", 0), 0u);
    EXPECT_EQ(lines[2].rfind("\"z2\",", 0), 0u);
    ExpectEndedCleanly(engine::RunEnd::Done);
}

// Five searches of one run to one host: the connection is kept from one download to the next.
class ConnectionReuseTest : public RunEndToEndTest
{
  protected:
    void SetUpFiveSearches()
    {
        for (int position = 1; position <= 5; ++position) {
            const std::string code = std::to_string(5000 + position);
            fixture.job.searches.push_back(Search(code, "K" + std::to_string(position)));
            site.SetPage(kSite, "/category/list/" + code + "/?&auccat=" + code + "&s1=score2&mode=2",
                         {SearchPage("1件", {"k" + code})});
        }
        // All five searches are categories under top category 1, each with one item.
        fixture.job.topCategory = 1;
    }

    std::string FiveRows() const
    {
        // The CSV in UTF-8 that the five searches are expected to give.
        std::string rows = kSimpleHeader;
        for (int code = 5001; code <= 5005; ++code)
            rows += SimpleRowOf("k" + std::to_string(code));
        return rows;
    }
};

TEST_F(ConnectionReuseTest, FiveSearchesToOneHostUseOneConnection)
{
    SetUpFiveSearches();
    Run();
    EXPECT_EQ(Requests().size(), 5u);
    // Five downloads over one kept connection.
    EXPECT_EQ(site.ConnectionCount(), 1);
    EXPECT_EQ(CsvUtf8(), FiveRows());
    ExpectEndedCleanly(engine::RunEnd::Done);
}

TEST_F(ConnectionReuseTest, ServerThatClosesEveryConnectionStillGetsEveryPage)
{
    // With keep-alive off, each download opens its own connection, and the rows are the same.
    site.SetKeepAlive(false);
    SetUpFiveSearches();
    Run();
    EXPECT_EQ(Requests().size(), 5u);
    EXPECT_EQ(site.ConnectionCount(), 5);
    EXPECT_EQ(CsvUtf8(), FiveRows());
    ExpectEndedCleanly(engine::RunEnd::Done);
}

TEST_F(ConnectionReuseTest, ConnectionClosedWhileIdleIsOpenedAgain)
{
    // The server drops an idle connection after a second; the run pauses longer between downloads.
    site.SetKeepAliveTimeout(1);
    // 1600 ms is longer than the 1 s idle timeout, so the second download finds its connection
    // closed.
    fixture.settings.pauseMilliseconds = 1600;
    SetUpFiveSearches();
    // Only the first two searches are kept.
    fixture.job.searches.resize(2);
    Run();
    EXPECT_EQ(Requests().size(), 2u);
    EXPECT_EQ(site.ConnectionCount(), 2);
    EXPECT_EQ(CsvUtf8(), std::string(kSimpleHeader) + SimpleRowOf("k5001") + SimpleRowOf("k5002"));
    ExpectEndedCleanly(engine::RunEnd::Done);
}

TEST_F(ConnectionReuseTest, FreshConnectionsWhenSharingIsTurnedOff)
{
    ::setenv("LOTSCOPE_FRESH_CONNECTIONS", "1", 1);
    SetUpFiveSearches();
    // The variable is removed right after Run, before the checks, so later tests do not see it.
    Run();
    ::unsetenv("LOTSCOPE_FRESH_CONNECTIONS");
    EXPECT_EQ(site.ConnectionCount(), 5);
    EXPECT_EQ(CsvUtf8(), FiveRows());
}

} // namespace

namespace {

// How a result page that no reader understands ends the run: the outcome, its address, the page
// kept beside the page file, and the rows read before it.
TEST_F(RunEndToEndTest, PagesNoReaderUnderstandsEndTheRunAsNotRecognised)
{
    const std::string card = "<li class=\"Product\"><div class=\"Product__image\"><a class=\"Product__imageLink\" "
                             "data-auction-id=\"%ID%\" data-auction-title=\"t\" "
                             "href=\"https://auctions.yahoo.co.jp/jp/auction/%ID%\"></a></div></li>";
    // Both %ID% places in a card, the data attribute and the link, are replaced.
    auto cardOf = [&](const std::string& id) {
        std::string text = card;
        for (size_t at = text.find("%ID%"); at != std::string::npos; at = text.find("%ID%"))
            text.replace(at, 4, id);
        return text;
    };
    // The current tab announces 2件.
    const std::string tab =
        "<ul><li class=\"Tab__item Tab__item--current\"><span class=\"Tab__subText\">2件</span></li></ul>";
    // A car-table block, with or without the link that makes it readable.
    auto carOf = [](const std::string& id, bool withLink) {
        testsupport::CarBlockFields car;
        car.id = id;
        car.withLink = withLink;
        return testsupport::CarBlock(car);
    };
    struct Case
    {
        const char* name;
        testsite::Page page;
        engine::RunEnd end;
        int rows;
    };
    const std::vector<Case> cases{
        {"line markup announcing items without an ID among them",
         {PageHead("<span class=\"Tab__subText\">2件</span>") +
          "<li class=\"Product\">\n<div class=\"Product__image\">\n<p>\n</li>\n" + PageTail()},
         engine::RunEnd::LayoutNotRecognised,
         0},
        {"an empty document answered 200", {"<html></html>\n"}, engine::RunEnd::LayoutNotRecognised, 0},
        {"today's cards, one without an ID",
         {"<html><body>" + tab + "<ul>" + cardOf("s1") + cardOf("") + "</ul></body></html>"},
         engine::RunEnd::LayoutNotRecognised,
         1},
        {"a plain 404 page", {"Not Found", 404}, engine::RunEnd::NothingFound, 0},
        {"today's cards, all read",
         {"<html><body>" + tab + "<ul>" + cardOf("s1") + cardOf("s2") + "</ul></body></html>"},
         engine::RunEnd::Done,
         2},
        {"car table, a block without a link passed over",
         {testsupport::CarTablePage({carOf("v1", true), carOf("v2", false), carOf("v3", true)})},
         engine::RunEnd::Done,
         2},
        {"car table, no block with a link",
         {testsupport::CarTablePage({carOf("v1", false), carOf("v2", false)})},
         engine::RunEnd::LayoutNotRecognised,
         0},
        // The cards are what the site serves today beside the car table: they win, the blocks are
        // not read (three of them would give three rows).
        {"cards and car blocks on one page",
         {"<html><body>" + tab + "<ul>" + cardOf("s1") + cardOf("s2") + "</ul>" + carOf("v1", true) +
          carOf("v2", true) + carOf("v3", true) + "</body></html>"},
         engine::RunEnd::Done,
         2},
    };
    const std::string target = "/search/search?&va=x&s1=score2&mode=2";
    // When the layout is not recognised, the page body is kept here and result.path names this
    // file.
    const std::string kept = fixture.dir.File("unreadable.html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed before each case, so the existence checks see only this run.
        std::filesystem::remove(kept);
        std::filesystem::remove(fixture.job.outputPath);
        site.SetPage(kSite, target, c.page);
        fixture.job.keyword = "x";
        fixture.host.calls.clear();
        Run();
        const engine::RunResult& result = fixture.control.result;
        EXPECT_STREQ(engine::RunEndName(result.end), engine::RunEndName(c.end));
        const std::vector<std::string> rows = SplitLines(CsvUtf8());
        // A failed run without a row leaves no file where there was none.
        const bool header = c.rows > 0 || c.end == engine::RunEnd::NothingFound;
        // Plus one for the header line.
        EXPECT_EQ(rows.size(), header ? static_cast<size_t>(c.rows) + 1 : 0u);
        EXPECT_EQ(std::filesystem::exists(fixture.job.outputPath), header);
        if (c.end == engine::RunEnd::LayoutNotRecognised) {
            EXPECT_EQ(result.address, "https://" + kSite + target);
            EXPECT_EQ(result.path, kept);
            // The kept bytes are the page body exactly as served.
            EXPECT_EQ(ReadFileBytes(kept), c.page.body);
        } else {
            EXPECT_FALSE(std::filesystem::exists(kept));
        }
    }
}

} // namespace
