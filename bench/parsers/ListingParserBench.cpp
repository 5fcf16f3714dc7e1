// Throughput of the page walk over a loaded result page and a seller page: count line, item scan,
// listing parser and row output (to /dev/null), without the download.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pages/DetailText.h"
#include "engine/run/PageWalker.h"
#include "engine/run/RunHost.h"
#include "engine/run/RunState.h"
#include "engine/run/Worker.h"
#include "tests/support/QuietRunHost.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace {

using QuietHost = testsupport::QuietRunHost;

// The page's frame as the site sends it: head with style and script, navigation, side bar, footer.
std::string Frame(int kilobytes, const std::string& tag)
{
    // Appends whole script and navigation blocks until the text reaches kilobytes * 1024 bytes, so
    // the result is at least that long and overshoots by less than one pair of blocks; kilobytes 0
    // gives an empty string because 0 < 0 is false.
    std::string text;
    const std::string script =
        "  <script>window.YAHOO=window.YAHOO||{};YAHOO.JP=YAHOO.JP||{};(function(){var a=document."
        "getElementsByTagName('script'),b=a.length;for(var i=0;i<b;i++){if(a[i].src){}}})();"
        "</script>\n";
    // The tag goes into the class and the click parameters, so the head frame ("Nav") and the
    // footer frame ("Footer") differ in their text.
    const std::string nav = "    <li class=\"" + tag +
                            "__item\"><a href=\"https://auctions.yahoo.co.jp/category/list/"
                            "2084005082/\" data-cl-params=\"_cl_vmodule:" +
                            tag +
                            ";_cl_link:cat;_cl_position:1;\">"
                            "カメラ、光学機器</a></li>\n";
    while (static_cast<int>(text.size()) < kilobytes * 1024) {
        text += script;
        text += nav;
    }
    return text;
}

// Builds one search-result item for index n, with the id "k" followed by 1000000000 + n (n = 3
// gives "k1000000003"), so the 20 items on a page have distinct ids; the seller name cycles
// through n % 7.
std::string SearchItem(int n)
{
    const std::string id = "k" + std::to_string(1000000000 + n);
    const std::string page = "https://page.auctions.yahoo.co.jp/jp/auction/" + id;
    // The seller anchor's attributes are spread over several lines and the bid count "23" sits on
    // its own line after its anchor, so a scan by lines meets values that are separated from the
    // tags that open them.
    return "<li class=\"Product\">\n"
           "  <div class=\"Product__image\">\n"
           "    <a class=\"Product__imageLink js-browseHistory-add js-rapid-override\" data-auction-id=\"" +
           id +
           "\"\n"
           "      href=\"" +
           page +
           "\"\n"
           "      data-auction-img=\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0510/users/"
           "a1b2c3d4e5f6/i-img1200x900-1700000000abcdef123456.jpg?pri=l&amp;w=300&amp;h=300&amp;up=0&amp;nf_src=sy\"\n"
           "      data-auction-title=\"Canon EOS 5D Mark IV ボディ 美品 ショット数少 元箱付き &amp; 予備バッテリー " +
           std::to_string(n) +
           "\"\n"
           "      data-auction-sellerid=\"photo_market_" +
           std::to_string(n % 7) +
           "\"\n"
           "      data-auction-price=\"158000\" data-auction-category=\"2084261685\" data-auction-isflea=\"0\"\n"
           "      data-cl-params=\"_cl_vmodule:search;_cl_link:img;_cl_position:" +
           std::to_string(n) +
           ";\">\n"
           "      <img src=\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0510/users/a1b2/"
           "i-img1200x900-1700000000abcdef.jpg?pri=l&amp;w=300&amp;h=300\" alt=\"Canon EOS 5D Mark IV\" "
           "width=\"150\" height=\"150\" loading=\"lazy\" class=\"Product__imageData\">\n"
           "    </a>\n"
           "    <button class=\"Product__button Button--watch js-watch-button\" data-aid=\"" +
           id +
           "\" "
           "data-cl-params=\"_cl_vmodule:search;_cl_link:watch;\">ウォッチ</button>\n"
           "  </div>\n"
           "  <div class=\"Product__detail\">\n"
           "    <h3 class=\"Product__title\">\n"
           "      <a class=\"Product__titleLink js-browseHistory-add js-rapid-override\" data-auction-id=\"" +
           id +
           "\" data-cl-params=\"_cl_vmodule:search;_cl_link:title;\"\n"
           "      href=\"" +
           page +
           "\" title=\"Canon EOS 5D Mark IV ボディ 美品\">Canon EOS 5D Mark IV ボディ 美品"
           "</a>\n"
           "    </h3>\n"
           "    <div class=\"Product__seller\">\n"
           "      <a\n"
           "      class=\"Product__sellerLink\"\n"
           "      href=\"https://auctions.yahoo.co.jp/seller/photo_market_" +
           std::to_string(n % 7) +
           "\" data-cl-params=\"_cl_link:seller;\">photo_market</a>\n"
           "    </div>\n"
           "    <div class=\"Product__priceInfo\">\n"
           "      <span class=\"Product__price\"><span class=\"Product__label\">現在</span>\n"
           "      <span class=\"Product__priceValue u-textRed\">158,000円</span></span>\n"
           "      <span class=\"Product__price\"><span class=\"Product__label\">即決</span> 178,000円</span>\n"
           "    </div>\n"
           "    <dl class=\"Product__otherInfo\">\n"
           "      <dt class=\"Product__bidLabel\">入札</dt>\n"
           "      <dd class=\"Product__bid\"><a href=\"" +
           page +
           "#bid\" data-cl-params=\"_cl_link:bid;\">\n"
           "      23</a>\n"
           "      </dd>\n"
           "      <dt class=\"Product__timeLabel\">残り</dt>\n"
           "      <span class=\"Product__time\">2日</span>\n"
           "    </dl>\n"
           "    <div class=\"Product__icons\"><span class=\"Product__icon Product__icon--free\">送料無料</span>"
           "<span class=\"Product__icon Product__icon--store\">ストア</span><span class=\"Product__icon\">"
           "匿名配送</span></div>\n"
           "    <ul class=\"Product__categoryItems\">\n"
           "      <li class=\"Product__categoryItem\"><a href=\"https://auctions.yahoo.co.jp/category/list/23632/\">\n"
           "      家電、AV、カメラ</a>\n"
           "      </li>\n"
           "      <li class=\"Product__categoryItem\"><a "
           "href=\"https://auctions.yahoo.co.jp/category/list/2084005082/\">\n"
           "      カメラ、光学機器</a>\n"
           "      </li>\n"
           "      <li class=\"Product__categoryItem\"><a "
           "href=\"https://auctions.yahoo.co.jp/category/list/2084261685/\">\n"
           "      デジタルカメラ</a>\n"
           "      </li>\n"
           "    </ul>\n"
           "  </div>\n"
           "</li>\n";
}

// Builds one seller-page item with the id prefix "s": here price, buy-now price, time left and
// bids come as label and value pairs, each value on the line after its opening tag.
std::string SellerItem(int n)
{
    const std::string id = "s" + std::to_string(1000000000 + n);
    const std::string page = "https://page.auctions.yahoo.co.jp/jp/auction/" + id;
    return "<li class=\"Product\">\n"
           "  <div class=\"Product__image\">\n"
           "    <a class=\"Product__imageLink\" data-cl-params=\"_cl_vmodule:sellerlist;_cl_link:img;\"\n"
           "      href=\"" +
           page +
           "\"\n"
           "      data-auction-img=\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0510/"
           "users/a1b2/i-img1200x900-1700000000abcdef.jpg?pri=l&amp;w=300\"\n"
           "      data-auction-title=\"ニコン F3 アイレベル 50mm f1.4 &amp; ケース付き " +
           std::to_string(n) +
           "\"\n"
           "    >\n"
           "    <img src=\"https://auctions.c.yimg.jp/i.jpg?pri=l\" alt=\"\" width=\"150\" height=\"150\">\n"
           "    </a>\n"
           "  </div>\n"
           "  <dl class=\"Product__otherInfo\">\n"
           "    <dt class=\"Product__label\">現在</dt>\n"
           "    <dd class=\"Product__price\">\n"
           "    47,000円</dd>\n"
           "    <dt class=\"Product__label\">即決</dt>\n"
           "    <dd class=\"Product__price\">\n"
           "    51,000円</dd>\n"
           "    <dt class=\"Product__label\">残り</dt>\n"
           "    <dd class=\"Product__time\">\n"
           "    19時間</dd>\n"
           "    <dt class=\"Product__bidLabel\">入札</dt>\n"
           "    <dd class=\"Product__bid\"><a href=\"" +
           page +
           "#bid\">\n"
           "    3</a>\n"
           "    </dd>\n"
           "  </dl>\n"
           "  <ul class=\"Product__labelList\"><li class=\"Product__labelItem\">送料無料</li>"
           "<li class=\"Product__labelItem\">匿名配送</li></ul>\n"
           "  <ul class=\"Product__categoryItems\">\n"
           "    <li><a href=\"https://auctions.yahoo.co.jp/category/list/23632/\">\n"
           "    家電、AV、カメラ</a>\n"
           "    </li>\n"
           "    <li><a href=\"https://auctions.yahoo.co.jp/category/list/2084/\">\n"
           "    フィルムカメラ</a>\n"
           "    </li>\n"
           "  </ul>\n"
           "</li>\n";
}

// frameKilobytes: size of the markup around the items (head, scripts, navigation, footer).
std::string ResultPage(int frameKilobytes, bool seller)
{
    // Half of frameKilobytes goes into the head and half into the footer; with 200 each half is at
    // least 102,400 bytes, and with 0 only the thin wrapper around the items is left.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n" + Frame(frameKilobytes / 2, "Nav") + "</head>\n<body>\n";
    // The seller page announces a plain "20", the search page a comma-grouped "1,234", so the
    // count reader is given both forms.
    page += seller ? "<span class=\"SearchMode__subText Tab__subText\">20件</span>\n"
                   : "<span class=\"SearchMode__subText Tab__subText\">1,234件</span>\n";
    page += "<ul class=\"Products__items\">\n";
    // Exactly 20 items, the number that WalkLoadedPage and ReadOfflineKeywordPage check after
    // their loops.
    for (int n = 1; n <= 20; ++n)
        page += seller ? SellerItem(n) : SearchItem(n);
    page += "</ul>\n" + Frame(frameKilobytes / 2, "Footer") + "</body>\n</html>\n";
    return page;
}

// Builds the page and splits it into lines once, outside the timed loop, so each iteration times
// only the count line, the item scan and the row writes into the same prepared lines.
void WalkLoadedPage(benchmark::State& state, bool seller, int frameKilobytes)
{
    const std::string page = ResultPage(frameKilobytes, seller);
    const web::PageLines lines = engine::detail::SplitLines(page);
    engine::SearchJob job;
    job.sellerMode = seller;
    job.sellerId = "camera_shop";
    QuietHost host;
    engine::RunControl control;
    engine::EngineSettings settings;
    // The stamp callback returns a constant, so every row carries the same fetched-at text and no
    // clock reading enters the timing through it.
    settings.fetchedAtStamp = [] { return std::string("2024/05/01 09:07"); };
    engine::RunState run(job, host, control, settings);
    // Rows go to /dev/null, so formatting and writing each row is measured without any file
    // growing.
    run.outputFile.Open("/dev/null");
    for (auto _ : state) {
        // Both counters are reset on each pass, so after the loop itemCount reflects a single walk
        // of the page, which is what the check below compares with 20.
        run.itemTotal = 0;
        run.itemCount = 0;
        engine::ReadAnnouncedCount(run, lines);
        if (seller)
            engine::ScanSellerItems(run, lines);
        else
            engine::ScanResultItems(run, lines);
        // Keeps the compiler from dropping the scan's work, since nothing else reads the record
        // inside the loop.
        benchmark::DoNotOptimize(run.record);
    }
    // Checked after the loop: a page that yields fewer items would still produce a fast,
    // meaningless result, so the run is marked as failed instead.
    if (run.itemCount != 20)
        state.SkipWithError("the page did not yield 20 items");
    // The byte rate counts the whole page, frame included, so a run with the frame and an
    // items-only run report comparable figures.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

// A result page with a realistic frame, and the items alone (the parser's own work, worst case).
void BM_ResultPage(benchmark::State& state)
{
    // 200 KB of frame around the items; the items-only variants pass 0, for which Frame adds
    // nothing.
    WalkLoadedPage(state, false, 200);
}
void BM_ResultPageItemsOnly(benchmark::State& state)
{
    WalkLoadedPage(state, false, 0);
}
void BM_SellerPage(benchmark::State& state)
{
    WalkLoadedPage(state, true, 200);
}
void BM_SellerPageItemsOnly(benchmark::State& state)
{
    WalkLoadedPage(state, true, 0);
}

// The offline site's keyword result page (about 50 KB, 20 items) split into lines and read, rows
// written to /dev/null: the whole work of a result page once it is on disk, loading into lines
// included. The page's bytes are read from the file once; each iteration splits them anew.
std::string OfflineKeywordPage()
{
    // The path is built from the LOTSCOPE_SITE_ROOT macro and the stored search address used as a
    // file name; if the file cannot be opened, the string is empty, no items are found, and the
    // check after the loop skips the run.
    std::ifstream file(std::string(LOTSCOPE_SITE_ROOT) +
                           "/auctions.yahoo.co.jp/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2",
                       std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Takes the line splitter as a parameter, so the two ways of holding lines run through the same
// loop and differ only in split.
template <typename Split> void ReadOfflineKeywordPage(benchmark::State& state, Split split)
{
    const std::string page = OfflineKeywordPage();
    engine::SearchJob job;
    QuietHost host;
    engine::RunControl control;
    engine::EngineSettings settings;
    settings.fetchedAtStamp = [] { return std::string("2024/05/01 09:07"); };
    engine::RunState run(job, host, control, settings);
    run.outputFile.Open("/dev/null");
    for (auto _ : state) {
        run.itemTotal = 0;
        run.itemCount = 0;
        // lastItemId is cleared along with the counters, so each pass starts from the same run
        // state as the first.
        run.lastItemId.clear();
        // Splitting is inside the timed loop, so building the lines is part of each measured pass.
        const auto lines = split(page);
        engine::ReadAnnouncedCount(run, lines);
        engine::ScanResultItems(run, lines);
        benchmark::DoNotOptimize(run.record);
    }
    if (run.itemCount != 20)
        state.SkipWithError("the page did not yield 20 items");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// Lines as views into one copy of the page.
void BM_OfflineKeywordPageViews(benchmark::State& state)
{
    ReadOfflineKeywordPage(state, [](const std::string& page) { return web::PageLines(page); });
}

// Lines as a string each, as pages were loaded before (the views the reader takes made from them).
void BM_OfflineKeywordPageStringPerLine(benchmark::State& state)
{
    // Owns one string per line plus views onto them; the conversion operator gives the reader its
    // LineSpan from the views.
    struct StringLines
    {
        std::vector<std::string> strings;
        std::vector<std::string_view> views;
        operator web::LineSpan() const { return views; }
    };
    ReadOfflineKeywordPage(state, [](const std::string& page) {
        StringLines lines;
        size_t start = 0;
        while (start < page.size()) {
            // Either "\r" or "\n" ends a line, and a last line without a break still becomes a
            // line because end falls back to page.size().
            size_t end = page.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = page.size();
            lines.strings.emplace_back(page, start, end - start);
            // A "\r\n" pair counts as one break: "a\r\nb" gives end = 1, a match, start = 3 and
            // then the line "b"; "a\n\nb" gives "a", "" and "b". At end == size the comparison
            // fails, start passes size, and the loop stops.
            start = end + (page.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        // The views are taken only after every string is in place, because growing the strings
        // vector can move short strings held inline and leave earlier views dangling.
        lines.views.assign(lines.strings.begin(), lines.strings.end());
        return lines;
    });
}

// Registration order is the order in which the benchmarks run.
BENCHMARK(BM_OfflineKeywordPageViews);
BENCHMARK(BM_OfflineKeywordPageStringPerLine);
BENCHMARK(BM_ResultPage);
BENCHMARK(BM_ResultPageItemsOnly);
// The lines of the offline keyword page that hold Japanese text, each converted to code page 932
// as a value is: through the table, and through iconv itself. Time per value.
template <std::string (*Convert)(std::string_view)> void ConvertKeywordPageValues(benchmark::State& state)
{
    // The values are picked once, before timing: each trimmed line that holds at least one byte of
    // 0x80 or above, i.e. one that is not pure ASCII.
    const std::string page = OfflineKeywordPage();
    const web::PageLines lines(page);
    std::vector<std::string_view> values;
    for (const std::string_view line : web::LineSpan(lines)) {
        const std::string_view value = web::TrimView(line);
        for (const char c : value) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                values.push_back(value);
                // Stops at the first such byte, so each line is added once however many non-ASCII
                // bytes it holds.
                break;
            }
        }
    }
    // Summing the converted sizes and passing the total to DoNotOptimize keeps the conversions
    // from being discarded.
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string_view value : values) {
            std::string converted = Convert(value);
            bytes += converted.size();
            benchmark::DoNotOptimize(converted);
        }
    }
    // Counting one item per value per pass makes the reported time per item the time per converted
    // value.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
    state.counters["values"] = static_cast<double>(values.size());
    benchmark::DoNotOptimize(bytes);
}

void BM_Cp932ValuesTable(benchmark::State& state)
{
    // Both converters share the signature std::string(std::string_view), so each can be the
    // template's function-pointer argument.
    ConvertKeywordPageValues<&web::Utf8ToCp932>(state);
}

void BM_Cp932ValuesIconv(benchmark::State& state)
{
    ConvertKeywordPageValues<&web::Utf8ToCp932ByIconv>(state);
}

BENCHMARK(BM_Cp932ValuesTable);
BENCHMARK(BM_Cp932ValuesIconv);
BENCHMARK(BM_SellerPage);
BENCHMARK(BM_SellerPageItemsOnly);

} // namespace

BENCHMARK_MAIN();
