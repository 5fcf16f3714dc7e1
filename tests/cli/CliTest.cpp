// End-to-end runs of lotscope-cli against the loopback test site: the addresses requested, the CSV
// bytes, the exit codes and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "category/CategoryStore.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/TestProxy.h"
#include "tests/testsite/TestSite.h"
#include "web/Text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace clitest;

using CliTest = CliFixture;

const std::string kSearch = "https://auctions.yahoo.co.jp/search/search?";
const std::string kList = "https://auctions.yahoo.co.jp/category/list/";

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CliTest, KeywordSearchWritesTwentyRowsOfTheAnnouncedPage)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--keyword", "  カメラ "});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_EQ(std::vector<std::string>{kSearch + "&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2"},
              RequestedAddresses());
    int rows = 0;
    std::string masked = MaskTimestamps(ReadFile(csv), &rows);
    EXPECT_EQ(20, rows);
    EXPECT_EQ(Expected("keyword-simple.csv"), masked);
    EXPECT_FALSE(fs::exists(folder_ / "db" / "tmp.dat"));
}

TEST_F(CliTest, DetailedSearchReadsItemPagesShipmentsAndSavesNumberedImages)
{
    const fs::path csv = folder_ / "out.csv";
    const fs::path images = folder_ / "images";
    fs::create_directories(images);
    CliResult result = Run({"--output", csv.string(), "--keyword", "カメラ", "--detail", "--images", images.string()});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    // The search page, then per item its page, the shipments request when the page names no
    // shipping cost (flea-market items have none), and its images in order.
    EXPECT_EQ(Lines(Expected("keyword-detail-requests.txt")), RequestedAddresses());
    int rows = 0;
    std::string masked = MaskTimestamps(ReadFile(csv), &rows);
    EXPECT_EQ(20, rows);
    EXPECT_EQ(Expected("keyword-detail.csv"), masked);
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(images))
        saved.push_back(entry.path().filename().string());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(Lines(Expected("keyword-detail-images.txt")), saved);
}

TEST_F(CliTest, CategorySearchTakesTheFirstFiveOfSevenSubCategories)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--category", "1", "--sub", "0,1,2,3,4,5,6,"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    const std::vector<std::string> expected{
        kList + "2084039759/?&auccat=2084039759&s1=score2&mode=2",
        kList + "2084292086/?&auccat=2084292086&s1=score2&mode=2",
        kList + "2084288672/?&auccat=2084288672&s1=score2&mode=2",
        kList + "2084039561/?&auccat=2084039561&s1=score2&mode=2",
        kList + "23568/?&auccat=23568&s1=score2&mode=2",
    };
    EXPECT_EQ(expected, RequestedAddresses());
    int rows = 0;
    std::string masked = MaskTimestamps(ReadFile(csv), &rows);
    EXPECT_EQ(100, rows);
    EXPECT_EQ(Expected("category-five.csv"), masked);
}

TEST_F(CliTest, SellerModeWalksTheSellerPageOnceAndIgnoresTheTree)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--seller", "camera_shop", "--category", "0", "--sub", "0,1,"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_EQ(
        std::vector<std::string>{
            "https://auctions.yahoo.co.jp/seller/camera_shop?sid=camera_shop&n=20&mode=2&s1=score2"},
        RequestedAddresses());
    int rows = 0;
    std::string masked = MaskTimestamps(ReadFile(csv), &rows);
    EXPECT_EQ(12, rows);
    EXPECT_EQ(Expected("seller-simple.csv"), masked);
}

TEST_F(CliTest, InterruptDuringTheSecondSearchKeepsTheRowsOfTheFirst)
{
    const fs::path csv = folder_ / "out.csv";
    // The second page is held back, so the interrupt arrives while the program waits for it.
    site_->SetDelay("auctions.yahoo.co.jp", "/category/list/2084292086/?&auccat=2084292086&s1=score2&mode=2", 1500);
    pid_t pid = Spawn({"--output", csv.string(), "--category", "1", "--sub", "0,1,2,"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site_->Requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(2u, site_->Requests().size());
    kill(pid, SIGINT);
    CliResult result = Wait(pid);
    EXPECT_EQ(130, result.exitCode) << result.errorText;
    EXPECT_EQ(2u, RequestedAddresses().size());
    int rows = 0;
    std::string masked = MaskTimestamps(ReadFile(csv), &rows);
    EXPECT_EQ(20, rows);
    EXPECT_EQ(Expected("category-five.csv").substr(0, masked.size()), masked);
    EXPECT_FALSE(fs::exists(folder_ / "db" / "tmp.dat"));
}

TEST_F(CliTest, InterruptDuringADrippingDownloadEndsWithinTwoSeconds)
{
    const fs::path csv = folder_ / "out.csv";
    const std::string target = "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2";
    testsite::Page drip{"<html>" + std::string(100, ' '), 200};
    drip.misbehaviour = testsite::Misbehaviour::Drip;
    site_->SetPage("auctions.yahoo.co.jp", target, drip);
    pid_t pid = Spawn({"--output", csv.string(), "--keyword", "カメラ"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site_->Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1u, site_->Requests().size());
    // Well inside the body by now: a few bytes have arrived, the rest drips.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const auto interrupted = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    CliResult result = Wait(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(2));
    EXPECT_EQ(130, result.exitCode) << result.errorText;
    EXPECT_FALSE(fs::exists(folder_ / "db" / "tmp.dat"));
}

TEST_F(CliTest, ServerErrorIsReportedWithItsStatus)
{
    const fs::path csv = folder_ / "out.csv";
    site_->SetPage("auctions.yahoo.co.jp", "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2",
                   {"<html>busy</html>\n", 503});
    CliResult result = Run({"--output", csv.string(), "--keyword", "カメラ"});
    EXPECT_EQ(3, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("サイトがエラーを返しました（HTTP 503）"));
}

TEST_F(CliTest, NothingFoundLeavesTheHeaderAlone)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--keyword", "nothing-here"});
    EXPECT_EQ(1, result.exitCode) << result.errorText;
    std::string bytes = ReadFile(csv);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(1, std::count(bytes.begin(), bytes.end(), '\n'));
    EXPECT_EQ(0, bytes.compare(0, 16, "\"\x83I\x81[\x83N\x83V\x83\x87\x83\x93ID\""));
}

TEST_F(CliTest, UnreachableSiteIsReportedAsSuch)
{
    site_->Stop();
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--keyword", "カメラ"});
    EXPECT_EQ(3, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("サイトへのアクセスができませんでした。"));
}

TEST_F(CliTest, OutputThatCannotBeCreatedEndsWithExitFour)
{
    CliResult result = Run({"--output", (folder_ / "missing" / "out.csv").string(), "--keyword", "カメラ"});
    EXPECT_EQ(4, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("保存先のファイルを作成できませんでした。"));
    EXPECT_TRUE(site_->Requests().empty());
}

struct RefusalCase
{
    std::vector<std::string> args;
    std::string message;
};

TEST_F(CliTest, RefusalsAndBadUsageExitTwoWithTheirMessage)
{
    const std::string out = (folder_ / "out.csv").string();
    const std::vector<RefusalCase> cases{
        {{"--output", out}, "分類が未指定の場合は、キーワードを入力してください。"},
        {{"--output", out, "--seller", "  "}, "出品者IDが入力がされていません。"},
        {{"--output", out, "--keyword", "a", "--price-kind", "1"}, "価格範囲の入力がされていません。"},
        {{"--output", out, "--keyword", "a", "--condition", "5", "--condition", "6"},
         "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。"},
        {{"--output", out, "--seller", "x", "--condition", "5", "--condition", "6"},
         "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。"},
        {{"--output", out, "--keyword", "a", "--images", (folder_ / "nope").string()},
         "指定された商品画像保存フォルダが見つかりません。"},
        {{"--keyword", "a"}, "--output is required"},
        {{"--output", out, "--order", "10", "--keyword", "a"}, "--order expects a number from 0 to 9"},
        {{"--output", out, "--condition", "7", "--keyword", "a"}, "--condition expects a number from 1 to 6"},
        {{"--output", out, "--min", "12a", "--keyword", "a"}, "--min expects up to 8 digits"},
        {{"--output", out, "--category", "26"}, "there is no top category with the ID 26"},
        {{"--output", out, "--category", "1", "--sub", "13,"}, "the category tree has no position 13"},
        {{"--output", out, "--frobnicate"}, "unknown argument"},
        {{"--output", out, "--keyword", "カメラ😀"}, "キーワードに使用できない文字が含まれています。"},
        {{"--output", out, "--keyword", "cam\xff"}, "キーワードに使用できない文字が含まれています。"},
        {{"--output", out, "--seller", "shop😀"}, "出品者IDに使用できない文字が含まれています。"},
        {{"--output", out, "--keyword", "a", "--min", "100"},
         "--min and --max need --price-kind 1 or 2 (current or buy-now)"},
        {{"--output", out, "--keyword", "a", "--price-kind", "0", "--max", "100"},
         "--min and --max need --price-kind 1 or 2 (current or buy-now)"},
        {{"--output", out, "--category", "1", "--sub", ","}, "--sub expects at least one tree position"},
        {{"--output", out, "--category", "1", "--sub", ""}, "--sub expects at least one tree position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CliResult result = Run(c.args);
        EXPECT_EQ(2, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find(c.message)) << result.errorText;
    }
    EXPECT_TRUE(site_->Requests().empty());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliTest, Utf8EncodingWritesTheSameFileInUtf8)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--keyword", "カメラ", "--encoding", "utf-8"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    int rows = 0;
    const std::string masked = MaskTimestamps(ReadFile(csv), &rows);
    EXPECT_EQ(20, rows);
    EXPECT_EQ(web::Cp932ToUtf8(Expected("keyword-simple.csv")), masked);
    EXPECT_EQ(0, masked.compare(0, 4, "\"オ"));
}

struct WordsCase
{
    std::vector<std::string> args;
    std::string query; // after "/search/search?&va=a"
};

// Every word stands for its number: the address is the one the numbers (and the window) compose.
TEST_F(CliTest, WordsComposeTheAddressesOfTheirNumbers)
{
    const std::string out = (folder_ / "out.csv").string();
    const std::string conditionsRest = "&new=1&privacy_delivery=1&shipping=113%2C114%2C115%2C116&abatch=1%2C2";
    const std::vector<WordsCase> cases{
        {{"--buy", "flea", "--price-kind", "buy-now", "--min", "100", "--status", "used", "--seller-kind", "individual",
          "--order", "buy-now-high", "--condition", "free-shipping", "--condition", "no-auction"},
         "&fixed=1&price_type=bidorbuyprice&min=100&istatus=2&abatch=2&select=08&pstagefree=1&abatch=3"},
        {{"--buy", "2", "--price-kind", "2", "--min", "100", "--status", "2", "--seller-kind", "2", "--order", "9",
          "--condition", "2", "--condition", "5"},
         "&fixed=1&price_type=bidorbuyprice&min=100&istatus=2&abatch=2&select=08&pstagefree=1&abatch=3"},
        {{"--buy",       "Auction",       "--price-kind", "current",           "--max",       "200",         "--status",
          "new",         "--seller-kind", "store",        "--order",           "newest",      "--condition", "new",
          "--condition", "anonymous",     "--condition",  "convenience-store", "--condition", "no-flea"},
         "&fixed=2&price_type=currentprice&max=200&istatus=1&abatch=1&select=22" + conditionsRest},
        {{"--buy", "any", "--price-kind", "any", "--status", "any", "--seller-kind", "any", "--order", "recommended"},
         "&s1=score2"},
        {{"--order", "current-low"}, "&select=01"},
        {{"--order", "current-high"}, "&select=02"},
        {{"--order", "most-bids"}, "&select=03"},
        {{"--order", "fewest-bids"}, "&select=04"},
        {{"--order", "ending-soon"}, "&select=05"},
        {{"--order", "ending-late"}, "&select=06"},
        {{"--order", "buy-now-low"}, "&select=07"},
    };
    for (const WordsCase& c : cases) {
        std::vector<std::string> args{"--output", out, "--keyword", "a"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.query);
        site_->ClearRequests();
        CliResult result = Run(args);
        EXPECT_NE(2, result.exitCode) << result.errorText;
        EXPECT_EQ(std::vector<std::string>{kSearch + "&va=a" + c.query + "&mode=2"}, RequestedAddresses());
    }
}

struct UnknownWordCase
{
    std::string option;
    std::string value;
    std::string accepted;
};

TEST_F(CliTest, UnknownWordsExitTwoListingTheAcceptedWords)
{
    const std::string out = (folder_ / "out.csv").string();
    const std::vector<UnknownWordCase> cases{
        {"--buy", "flee", "a number from 0 to 2 or one of the words any, auction, flea"},
        {"--price-kind", "buy_now", "a number from 0 to 2 or one of the words any, current, buy-now"},
        {"--status", "3", "a number from 0 to 2 or one of the words any, new, used"},
        {"--seller-kind", "shop", "a number from 0 to 2 or one of the words any, store, individual"},
        {"--order", "cheapest",
         "a number from 0 to 9 or one of the words recommended, newest, current-low, current-high, most-bids, "
         "fewest-bids, ending-soon, ending-late, buy-now-low, buy-now-high"},
        {"--condition", "0",
         "a number from 1 to 6 or one of the words new, free-shipping, anonymous, convenience-store, no-auction, "
         "no-flea"},
        {"--encoding", "sjis", "one of the words cp932, utf-8"},
        {"--encoding", "1", "one of the words cp932, utf-8"},
    };
    for (const UnknownWordCase& c : cases) {
        SCOPED_TRACE(c.option + " " + c.value);
        CliResult result = Run({"--output", out, "--keyword", "a", c.option, c.value});
        EXPECT_EQ(2, result.exitCode);
        const std::string message = c.option + " expects " + c.accepted + ", not \"" + c.value + "\"";
        EXPECT_NE(std::string::npos, result.errorText.find(message)) << result.errorText;
    }
    EXPECT_TRUE(site_->Requests().empty());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliTest, HelpListsEveryWordAndVersionNamesTheRelease)
{
    ASSERT_EQ(0, Run({"--help"}).exitCode);
    const std::string help = Output();
    for (const char* word :
         {"any",          "auction",       "flea",        "current",           "buy-now",     "new",
          "used",         "store",         "individual",  "recommended",       "newest",      "current-low",
          "current-high", "most-bids",     "fewest-bids", "ending-soon",       "ending-late", "buy-now-low",
          "buy-now-high", "free-shipping", "anonymous",   "convenience-store", "no-auction",  "no-flea",
          "cp932",        "utf-8",         "--encoding",  "--version"}) {
        EXPECT_NE(std::string::npos, help.find(std::string(" ") + word + " ")) << word;
    }
    ASSERT_EQ(0, Run({"--version"}).exitCode);
    EXPECT_EQ(0u, Output().find("lotscope-cli " LOTSCOPE_VERSION "\n"));
}

TEST_F(CliTest, SubTakesPositionsIdsAndNames)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--category", "1", "--sub", " パソコン, 23568,1"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    const std::vector<std::string> expected{
        kList + "2084039759/?&auccat=2084039759&s1=score2&mode=2",
        kList + "23568/?&auccat=23568&s1=score2&mode=2",
        kList + "2084292086/?&auccat=2084292086&s1=score2&mode=2",
    };
    EXPECT_EQ(expected, RequestedAddresses());
}

TEST_F(CliTest, SubNamesThatDoNotNameOneCategoryAreRefused)
{
    {
        // A third-level "その他" under パソコン beside the second-level "その他" (23564).
        category::CategoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open((folder_ / "db" / "lt_data.db").string(), error)) << error;
        ASSERT_TRUE(store.InsertThirdCategory(1, 1, 1, web::Utf8ToCp932("その他"), "2084039761", error)) << error;
    }
    const std::string out = (folder_ / "out.csv").string();
    const std::vector<RefusalCase> cases{
        {{"--output", out, "--category", "1", "--sub", "0,その他"},
         "\"その他\" names 2 sub-categories; give one of their IDs: 2084039761 (パソコン > その他), 23564 (その他)"},
        {{"--output", out, "--category", "1", "--sub", "テレビ"}, "no sub-category is named \"テレビ\""},
        {{"--output", out, "--category", "1", "--sub", "2084039999"},
         "the category tree has no position 2084039999, and no sub-category has the ID 2084039999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CliResult result = Run(c.args);
        EXPECT_EQ(2, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find(c.message)) << result.errorText;
    }
    EXPECT_TRUE(site_->Requests().empty());
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliTest, ListsTopCategoriesAndTheTreeOfOne)
{
    ASSERT_EQ(0, Run({"--list-categories"}).exitCode);
    std::string top = Output();
    EXPECT_EQ(0u, top.find("0\t（指定なし）\n1\tコンピュータ\n2\t家電、AV、カメラ\n"));
    EXPECT_NE(std::string::npos, top.find("\n25\tその他\n"));

    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    std::string tree = Output();
    EXPECT_EQ(0u, tree.find("コンピュータ\n0\tパソコン (2084039759)\n1\tタブレット (2084292086)\n"));
    EXPECT_NE(std::string::npos, tree.find("\n12\tその他 (23564)\n"));
}

TEST_F(CliTest, BuildCategoriesRebuildsTheStoreFromTheSite)
{
    // The top page: its first 500 lines are never looked at; category headings come after them.
    std::string top;
    for (int i = 0; i < 500; ++i)
        top += "<h3><a href=\"http://auctions.yahoo.co.jp/category/list/99999-category.html\">x</a></h3>\n";
    top += "<div class=\"Categories\">\n"
           "<h3><a href=\"http://auctions.yahoo.co.jp/category/list/23336-category.html\">コンピュータ</a></h3>\n"
           "<h3><a href=\"http://auctions.yahoo.co.jp/category/list/23632-category.html\">家電、AV、カメラ</a></h3>\n";
    site_->SetPage("auctions.yahoo.co.jp", "/", {top});
    const std::string list = "<dl>\n"
                             "<dd class=\"c2\"><h2>\n"
                             "<a href=\"http://category.auctions.yahoo.co.jp/jp/2084039759-catlist.html\">\n"
                             "パソコン@</a></h2></dd>\n"
                             "<dd class=\"c3\">\n"
                             "<a href=\"http://category.auctions.yahoo.co.jp/jp/2084039760-catlist.html\">\n"
                             "Windows</a></dd>\n"
                             "</dl>\n";
    site_->SetPage("category.auctions.yahoo.co.jp", "/jp/-catlist.html", {"<dl>\n</dl>\n"});
    site_->SetPage("category.auctions.yahoo.co.jp", "/jp/23336-catlist.html", {list});
    site_->SetPage("category.auctions.yahoo.co.jp", "/jp/23632-catlist.html", {"<dl>\n</dl>\n"});

    CliResult result = Run({"--build-categories"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    const std::vector<std::string> expected{
        "http://auctions.yahoo.co.jp/",
        "http://category.auctions.yahoo.co.jp/jp/-catlist.html",
        "http://category.auctions.yahoo.co.jp/jp/23336-catlist.html",
        "http://category.auctions.yahoo.co.jp/jp/23632-catlist.html",
    };
    EXPECT_EQ(expected, RequestedAddresses());
    EXPECT_FALSE(fs::exists(folder_ / "tmp.dat"));

    ASSERT_EQ(0, Run({"--list-categories"}).exitCode);
    EXPECT_EQ("0\t（指定なし）\n1\tコンピュータ\n2\t家電、AV、カメラ\n", Output());
    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    EXPECT_EQ("コンピュータ\n0\tパソコン (2084039759)\n1\t    Windows (2084039760)\n", Output());
}

TEST_F(CliTest, BuildCategoriesStopsWhenTheSiteCannotBeReached)
{
    site_->Stop();
    CliResult result = Run({"--build-categories"});
    EXPECT_EQ(3, result.exitCode);
    EXPECT_NE(std::string::npos, result.errorText.find("left unchanged")) << result.errorText;
    EXPECT_FALSE(fs::exists(folder_ / "db" / "lt_data.db.building"));
    // The shipped store is left as it was.
    ASSERT_EQ(0, Run({"--list-categories"}).exitCode);
    EXPECT_NE(std::string::npos, Output().find("\n25\tその他\n"));
}

// The listings of today's layout in the offline site: three top categories with children and
// grandchildren, and 音楽 (22152) without a side bar; every other top category's listing is missing.
TEST_F(CliTest, BuildCategoriesReadsTodaysListingsWhenThe2020PagesListNothing)
{
    const std::string codes[] = {"23336", "23632",      "22152",      "21600", "21964",      "25464", "24242",
                                 "20000", "24698",      "26318",      "23000", "23140",      "42177", "23976",
                                 "24198", "2084055844", "22896",      "26086", "2084043920", "24202", "2084032594",
                                 "20060", "2084060731", "2084217893", "26084"};
    const std::map<std::string, std::vector<std::string>> children = {
        {"23336", {"2084039759", "2084292086", "2084039561"}},
        {"23632", {"23960", "23636"}},
        {"25464", {"27727", "25888", "40494"}}};
    std::vector<std::string> expected{"http://auctions.yahoo.co.jp/"};
    for (const std::string& code : codes) {
        expected.push_back(kList + code + "/");
        if (auto found = children.find(code); found != children.end())
            for (const std::string& child : found->second)
                expected.push_back(kList + child + "/");
    }

    CliResult result = Run({"--build-categories"});
    EXPECT_EQ(5, result.exitCode) << result.errorText;
    EXPECT_EQ(expected, RequestedAddresses());
    EXPECT_NE(std::string::npos, result.errorText.find("reading today's category listings")) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find(kList + "22152/ (音楽)")) << result.errorText;
    EXPECT_NE(std::string::npos, result.errorText.find("without a category side bar to read: 22")) << result.errorText;
    EXPECT_FALSE(fs::exists(folder_ / "tmp.dat"));
    EXPECT_FALSE(fs::exists(folder_ / "db" / "lt_data.db.building"));

    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    EXPECT_EQ("コンピュータ\n0\tパソコン (2084039759)\n1\t    Windows (2084039760)\n2\t    Mac (2084039761)\n"
              "3\t    その他 (2084039762)\n4\tタブレット (2084292086)\n5\t    iPad (2084292087)\n"
              "6\t    Android (2084292088)\n7\t周辺機器 (2084039561)\n",
              Output());
    ASSERT_EQ(0, Run({"--list-categories", "2"}).exitCode);
    EXPECT_EQ("家電、AV、カメラ\n0\t携帯電話、スマートフォン (23960)\n1\t    スマートフォン本体 (2084263450)\n"
              "2\tカメラ、光学機器 (23636)\n3\t    デジタルカメラ (2084261685)\n4\t    フィルムカメラ (2084261686)\n",
              Output());
    // Categories whose listing could not be read keep their shipped rows.
    ASSERT_EQ(0, Run({"--list-categories", "12"}).exitCode);
    EXPECT_EQ("アクセサリー、時計\n0\tブランド腕時計 (23260)\n1\tメンズ腕時計 (23264)\n2\t時計用ベルト、バンド "
              "(2084024555)\n",
              Output());
    ASSERT_EQ(0, Run({"--list-categories", "3"}).exitCode);
    EXPECT_EQ("音楽\n", Output());
}

TEST_F(CliTest, BuildCategoriesOfOneTopCategoryLeavesTheOthersAsShipped)
{
    CliResult result = Run({"--build-categories", "--layout", "today", "--category", "6"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_EQ((std::vector<std::string>{kList + "25464/", kList + "27727/", kList + "25888/", kList + "40494/"}),
              RequestedAddresses());
    ASSERT_EQ(0, Run({"--list-categories", "6"}).exitCode);
    EXPECT_EQ(
        "おもちゃ、ゲーム\n0\tゲーム (27727)\n1\t    テレビゲーム (2084045456)\n2\t    ボードゲーム (2084045457)\n"
        "3\tフィギュア (25888)\n4\tぬいぐるみ (40494)\n5\t    キャラクター (2084045460)\n",
        Output());
    ASSERT_EQ(0, Run({"--list-categories", "1"}).exitCode);
    EXPECT_NE(std::string::npos, Output().find("\n12\tその他 (23564)\n"));
}

// Rebuilds that must leave the store byte for byte as it was.
TEST_F(CliTest, BuildCategoriesKeepsTheOldStoreWhenItCannotFinish)
{
    const std::string before = ReadFile(folder_ / "db" / "lt_data.db");
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"unreachable site", {"--build-categories", "--layout", "today"}, 3, "left unchanged"},
        {"interrupt during a download", {"--build-categories", "--category", "1"}, 130, "interrupted"},
        {"one top category of 2020",
         {"--build-categories", "--layout", "2020", "--category", "1"},
         2,
         "--category needs"},
        {"a top category that does not exist",
         {"--build-categories", "--category", "26"},
         2,
         "no top category with the ID 26"},
        {"an unknown layout", {"--build-categories", "--layout", "2030"}, 2, "--layout expects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_->ClearRequests();
        CliResult result;
        if (c.exitCode == 3) {
            site_->Stop();
            result = Run(c.args);
            ASSERT_TRUE(site_->Start());
            site_->ExportEnvironment();
        } else if (c.exitCode == 130) {
            // The second page is held back, so the interrupt arrives while the program waits for it.
            site_->SetDelay("auctions.yahoo.co.jp", "/category/list/2084039759/", 1500);
            pid_t pid = Spawn(c.args);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (site_->Requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(2u, site_->Requests().size());
            kill(pid, SIGINT);
            result = Wait(pid);
            EXPECT_EQ(2u, site_->Requests().size());
        } else {
            result = Run(c.args);
            EXPECT_TRUE(site_->Requests().empty());
        }
        EXPECT_EQ(c.exitCode, result.exitCode) << result.errorText;
        EXPECT_NE(std::string::npos, result.errorText.find(c.message)) << result.errorText;
        EXPECT_EQ(before, ReadFile(folder_ / "db" / "lt_data.db"));
        EXPECT_FALSE(fs::exists(folder_ / "db" / "lt_data.db.building"));
        EXPECT_FALSE(fs::exists(folder_ / "tmp.dat"));
    }
}

// Two runs of different searches started together from one folder: each has its own page file and
// writes only its own items.
TEST_F(CliTest, ConcurrentRunsFromOneFolderKeepTheirOwnPages)
{
    const std::string keywordTarget = "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2";
    const std::string sellerTarget = "/seller/camera_shop?sid=camera_shop&n=20&mode=2&s1=score2";
    // Both answers are held back, so both downloads are under way at the same time.
    site_->SetDelay("auctions.yahoo.co.jp", keywordTarget, 400);
    site_->SetDelay("auctions.yahoo.co.jp", sellerTarget, 400);
    const fs::path keywordCsv = folder_ / "keyword.csv";
    const fs::path sellerCsv = folder_ / "seller.csv";
    const pid_t first = Spawn({"--output", keywordCsv.string(), "--keyword", "カメラ"}, "err1.txt");
    const pid_t second = Spawn({"--output", sellerCsv.string(), "--seller", "camera_shop"}, "err2.txt");
    const CliResult keyword = Wait(first, "err1.txt");
    const CliResult seller = Wait(second, "err2.txt");
    ASSERT_EQ(0, keyword.exitCode) << keyword.errorText;
    ASSERT_EQ(0, seller.exitCode) << seller.errorText;
    EXPECT_EQ(Expected("keyword-simple.csv"), MaskTimestamps(ReadFile(keywordCsv)));
    EXPECT_EQ(Expected("seller-simple.csv"), MaskTimestamps(ReadFile(sellerCsv)));
    // Each run deleted its page file.
    std::vector<std::string> db;
    for (const auto& entry : fs::directory_iterator(folder_ / "db"))
        db.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"lt_data.db"}, db);
}

// What cannot be the output is refused with exit 4 naming the path, before any download, and is
// left as it was; an older file survives a run that fails.
TEST_F(CliTest, OutputThatIsNoFileIsRefusedAndKept)
{
    const fs::path pipe = folder_ / "pipe.csv";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const fs::path folder = folder_ / "folder.csv";
    fs::create_directories(folder / "inner");
    for (const fs::path& path : {pipe, folder}) {
        SCOPED_TRACE(path.string());
        CliResult result = Run({"--output", path.string(), "--keyword", "カメラ"});
        EXPECT_EQ(4, result.exitCode);
        EXPECT_NE(std::string::npos,
                  result.errorText.find("保存先のファイルを作成できませんでした。 (" + path.string()))
            << result.errorText;
    }
    EXPECT_TRUE(site_->Requests().empty());
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_directory(folder / "inner"));
}

TEST_F(CliTest, OlderFileSurvivesAnUnreachableSite)
{
    const fs::path csv = folder_ / "out.csv";
    std::ofstream(csv) << "last week's rows\r\n";
    site_->Stop();
    CliResult result = Run({"--output", csv.string(), "--keyword", "カメラ"});
    EXPECT_EQ(3, result.exitCode) << result.errorText;
    EXPECT_EQ("last week's rows\r\n", ReadFile(csv));
}

TEST_F(CliTest, PositionGivenTwiceIsSearchedOnce)
{
    const fs::path csv = folder_ / "out.csv";
    CliResult result = Run({"--output", csv.string(), "--category", "1", "--sub", "0,0,1,0,"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    const std::vector<std::string> expected{
        kList + "2084039759/?&auccat=2084039759&s1=score2&mode=2",
        kList + "2084292086/?&auccat=2084292086&s1=score2&mode=2",
    };
    EXPECT_EQ(expected, RequestedAddresses());
}

// The proxy's address with user info: "http://user:secret@host:port", and as messages show it.
std::string WithPassword(const std::string& address)
{
    return "http://user:secret@" + address.substr(std::string("http://").size());
}

std::string MaskedPassword(const std::string& address)
{
    return "http://user:***@" + address.substr(std::string("http://").size());
}

// Downloads through a proxy: --proxy wins over LOTSCOPE_PROXY, which wins over Proxy in the
// settings file; a proxy that cannot carry the run ends it as "site unreachable", naming the proxy.
TEST_F(CliTest, ProxyChoiceAndOutcome)
{
    testsupport::TestProxy tunnel(testsupport::TestProxy::Mode::Tunnel, site_->HttpsPort(), site_->HttpPort());
    testsupport::TestProxy credentials(testsupport::TestProxy::Mode::AskForCredentials, site_->HttpsPort(),
                                       site_->HttpPort());
    const std::string refusing = "http://127.0.0.1:1";
    struct Case
    {
        std::string commandLine, variable, settingsFile;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {tunnel.Address(), refusing, refusing, 0, ""},
        {"", tunnel.Address(), refusing, 0, ""},
        {"", "", tunnel.Address(), 0, ""},
        {"", refusing, tunnel.Address(), 3, "(through the proxy " + refusing + ")"},
        {refusing, "", "", 3, "(through the proxy " + refusing + ")"},
        {credentials.Address(), "", "", 3, "(through the proxy " + credentials.Address() + ")"},
        {"", "proxy.example", "", 2, "LOTSCOPE_PROXY"},
        {"", "", "nonsense", 2, "Proxy in db/lt.ini"},
        // A password goes to curl alone: every message shows it masked.
        {"http://user:secret@127.0.0.1:1", "", "", 3, "(through the proxy http://user:***@127.0.0.1:1)"},
        {"", "socks5://user:secret@127.0.0.1:1", "", 3, "(through the proxy socks5://user:***@127.0.0.1:1)"},
        {"", "", "http://user:secret@127.0.0.1:1", 3, "(through the proxy http://user:***@127.0.0.1:1)"},
        {WithPassword(credentials.Address()), "", "", 3,
         "(through the proxy " + MaskedPassword(credentials.Address()) + ")"},
        {"", "http://user:secret@proxy.example:8080/path", "", 2,
         "\"http://user:***@proxy.example:8080/path\" (LOTSCOPE_PROXY)"},
        {"", "", "user:secret@proxy.example:8080", 2, "\"user:***@proxy.example:8080\" (Proxy in db/lt.ini)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine + " | " + c.variable + " | " + c.settingsFile);
        site_->ClearRequests();
        const fs::path csv = folder_ / "proxy.csv";
        fs::remove(csv);
        std::ofstream(folder_ / "db" / "lt.ini") << "[Config]\r\nProxy=" << c.settingsFile << "\r\n";
        if (c.variable.empty())
            ::unsetenv("LOTSCOPE_PROXY");
        else
            ::setenv("LOTSCOPE_PROXY", c.variable.c_str(), 1);
        std::vector<std::string> args{"--output", csv.string(), "--keyword", "カメラ"};
        if (!c.commandLine.empty())
            args.insert(args.end(), {"--proxy", c.commandLine});
        const CliResult result = Run(args);
        ::unsetenv("LOTSCOPE_PROXY");
        EXPECT_EQ(c.exitCode, result.exitCode) << result.errorText;
        EXPECT_NE(std::string::npos, result.errorText.find(c.message)) << result.errorText;
        EXPECT_EQ(std::string::npos, result.errorText.find("secret")) << result.errorText;
        if (c.exitCode == 0) {
            EXPECT_EQ(Expected("keyword-simple.csv"), MaskTimestamps(ReadFile(csv)));
        } else {
            EXPECT_TRUE(site_->Requests().empty());
        }
    }
    EXPECT_EQ(tunnel.ConnectRequests(), 3);
}

TEST_F(CliTest, ProxyThatIsNoAddressIsRefused)
{
    for (const char* proxy : {"not a url", "ftp://proxy.example:21", "http://", "http://proxy.example:8080/path",
                              "ftp://user:secret@proxy.example:21", "http://user:secret@proxy.example:8080/path"}) {
        SCOPED_TRACE(proxy);
        const CliResult result = Run({"--output", (folder_ / "out.csv").string(), "--keyword", "a", "--proxy", proxy});
        EXPECT_EQ(2, result.exitCode);
        EXPECT_NE(std::string::npos, result.errorText.find("--proxy expects an address")) << result.errorText;
        EXPECT_EQ(std::string::npos, result.errorText.find("secret")) << result.errorText;
    }
    EXPECT_TRUE(site_->Requests().empty());
}

// The rebuild of 2020 alone against a top page that lists no category: the store stays as it was,
// byte for byte, and the command ends non-zero naming the page.
TEST_F(CliTest, BuildCategoriesOf2020KeepsTheStoreWhenTheTopPageListsNothing)
{
    const std::string before = ReadFile(folder_ / "db" / "lt_data.db");
    struct Case
    {
        const char* name;
        std::optional<testsite::Page> page; // none: the site has no top page (404)
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"maintenance page", testsite::Page{"<html><body>メンテナンス中</body></html>\n"}, 5,
         "トップページにカテゴリがありません: http://auctions.yahoo.co.jp/"},
        {"404", std::nullopt, 3, "ページを取得できませんでした: http://auctions.yahoo.co.jp/ (HTTP 404)"},
        {"503", testsite::Page{"busy", 503}, 3, "ページを取得できませんでした: http://auctions.yahoo.co.jp/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_->ClearPages();
        site_->ClearRequests();
        if (c.page)
            site_->SetPage("auctions.yahoo.co.jp", "/", *c.page);
        const CliResult result = Run({"--build-categories", "--layout", "2020"});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.errorText;
        EXPECT_NE(std::string::npos, result.errorText.find(c.message)) << result.errorText;
        EXPECT_NE(std::string::npos, result.errorText.find("left unchanged")) << result.errorText;
        EXPECT_EQ(std::vector<std::string>{"http://auctions.yahoo.co.jp/"}, RequestedAddresses());
        EXPECT_EQ(before, ReadFile(folder_ / "db" / "lt_data.db"));
        EXPECT_EQ(std::vector<std::string>{"lt_data.db"}, Names(folder_ / "db"));
    }
}

// Three rebuilds started in one folder: the first goes on, the two others end at once; the store is
// whole and nothing of theirs is left.
TEST_F(CliTest, OneRebuildAtATimePerDataFolder)
{
    site_->SetDelay("auctions.yahoo.co.jp", "/category/list/25464/", 1500);
    const std::vector<std::string> args{"--build-categories", "--layout", "today", "--category", "6"};
    const pid_t first = Spawn(args, "err1.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (site_->Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1u, site_->Requests().size());
    const pid_t second = Spawn(args, "err2.txt");
    const pid_t third = Spawn(args, "err3.txt");
    for (const auto& [pid, name] : {std::pair{second, "err2.txt"}, std::pair{third, "err3.txt"}}) {
        const CliResult refused = Wait(pid, name);
        EXPECT_EQ(2, refused.exitCode) << refused.errorText;
        EXPECT_NE(std::string::npos, refused.errorText.find("another rebuild of the category list is running"))
            << refused.errorText;
    }
    const CliResult done = Wait(first, "err1.txt");
    ASSERT_EQ(0, done.exitCode) << done.errorText;
    EXPECT_EQ(4u, site_->Requests().size());
    ASSERT_EQ(0, Run({"--list-categories", "6"}).exitCode);
    EXPECT_NE(std::string::npos, Output().find("\n0\tゲーム (27727)\n"));
    EXPECT_EQ(std::vector<std::string>{"lt_data.db"}, Names(folder_ / "db"));
    EXPECT_FALSE(fs::exists(folder_ / "tmp.dat"));
}

// Links at the names the rebuild once used for its copy and its page are never written through.
TEST_F(CliTest, RebuildWritesThroughNoLinkAtItsFormerNames)
{
    const fs::path victim = folder_ / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, folder_ / "db" / "lt_data.db.building");
    fs::create_symlink(victim, folder_ / "tmp.dat");
    fs::create_symlink(victim, folder_ / "db" / "lt_data.db.part");
    const CliResult result = Run({"--build-categories", "--layout", "today", "--category", "6"});
    ASSERT_EQ(0, result.exitCode) << result.errorText;
    EXPECT_EQ("precious", ReadFile(victim));
    EXPECT_TRUE(fs::is_symlink(folder_ / "tmp.dat"));
}

// SIGHUP, SIGQUIT, SIGTERM and SIGUSR1 during a dripping download end the run as Ctrl-C does: the rows
// of the first search are kept, no temporary file is left, the exit code is 128 + the signal.
TEST_F(CliTest, SignalsEndARunLikeAnInterrupt)
{
    const std::string second = "/category/list/2084292086/?&auccat=2084292086&s1=score2&mode=2";
    testsite::Page drip{"<html>" + std::string(100, ' '), 200};
    drip.misbehaviour = testsite::Misbehaviour::Drip;
    for (const int signal : {SIGHUP, SIGQUIT, SIGTERM, SIGUSR1}) {
        SCOPED_TRACE(signal);
        site_->ClearRequests();
        site_->SetPage("auctions.yahoo.co.jp", second, drip);
        const fs::path csv = folder_ / "out.csv";
        fs::remove(csv);
        const pid_t pid = Spawn({"--output", csv.string(), "--category", "1", "--sub", "0,1,2,"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (site_->Requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(2u, site_->Requests().size());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, signal);
        const CliResult result = Wait(pid);
        EXPECT_EQ(128 + signal, result.exitCode) << result.errorText;
        EXPECT_NE(std::string::npos, result.errorText.find("cancelled")) << result.errorText;
        int rows = 0;
        MaskTimestamps(ReadFile(csv), &rows);
        EXPECT_EQ(20, rows);
        EXPECT_EQ((std::vector<std::string>{"db", "lotscope-cli", "out.csv", "stderr.txt", "stdout.txt"}),
                  Names(folder_));
        EXPECT_EQ(std::vector<std::string>{"lt_data.db"}, Names(folder_ / "db"));
    }
}

// Standard error into a pipe nobody reads (as "2>&1 | head -1" leaves it): the run goes on and
// writes its file.
TEST_F(CliTest, ClosedStandardErrorNeverEndsARun)
{
    const fs::path csv = folder_ / "out.csv";
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    std::vector<std::string> all{(folder_ / "lotscope-cli").string(), "--output", csv.string(), "--keyword", "カメラ"};
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = -1;
    ASSERT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]); // nobody reads: the first write to standard error fails
    ::close(pipeEnds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(Expected("keyword-simple.csv"), MaskTimestamps(ReadFile(csv)));
}

// A result page over the page size limit is reported with the limit, not as a site that is down.
TEST_F(CliTest, PageOverTheSizeLimitIsNamedAsSuch)
{
    const std::string target = "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2";
    site_->SetPage("auctions.yahoo.co.jp", target, {std::string((std::size_t{8} << 20) + 4096, 'a')});
    const CliResult result = Run({"--output", (folder_ / "out.csv").string(), "--keyword", "カメラ"});
    EXPECT_EQ(3, result.exitCode) << result.errorText;
    EXPECT_NE(std::string::npos,
              result.errorText.find("the page is larger than the limit of 8388608 bytes: https://auctions.yahoo.co.jp" +
                                    target))
        << result.errorText;
    EXPECT_FALSE(fs::exists(folder_ / "out.csv"));
}

} // namespace
