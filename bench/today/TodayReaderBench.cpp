// Throughput of the reader of today's result cards over an 800 KB page of 50 cards (layout
// detection, card location and parse included), beside the line reader on the offline site's
// keyword page, and the two packaged HTML parsers compared on the same cards and on the whole page.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pages/DetailText.h"
#include "engine/pages/today/HtmlFragment.h"
#include "engine/pages/today/TodayListingReader.h"
#include "engine/run/PageWalker.h"
#include "engine/run/RunState.h"
#include "engine/run/Worker.h"
#include "tests/support/QuietRunHost.h"
#include "tests/support/TodayPages.h"

#ifdef LOTSCOPE_BENCH_GUMBO
#include <gumbo.h>
#endif

namespace {

// 50 cards of the 2026 form (every fifth a flea-market item, two promoted repeats at the top) in
// about 800 KB of page.
const std::string& FiftyCardPage()
{
    // The page is built once, on the first call, and every benchmark then shares it, so the build
    // cost is never timed.
    static const std::string page = [] {
        std::vector<std::string> cards;
        // The 52 cards are the 50 items plus the two promoted repeats at the top.
        for (int n = 0; n < 52; ++n) {
            testsupport::TodayCardFields card;
            // Cards 0 and 1 use items 10 and 11, which cards 12 and 13 repeat later; card n from 2
            // on uses item n − 2, so items run from 0 to 49.
            const int item = n < 2 ? 10 + n : n - 2;
            // Each fifth item (item % 5 == 4) gets the "z" prefix and its flea flag set on the
            // next line. For example, item 4 gives "z1238539604" and item 3 gives "s1238539603".
            card.id = (item % 5 == 4 ? "z" : "s") + std::to_string(1238539600 + item);
            card.flea = item % 5 == 4;
            card.module = n < 2 ? "sfdu" : "aal";
            // Prices step by 370 per item, from 1000 for item 0 to 19130 for item 49.
            card.price = 1000 + item * 370;
            // The trailing item number gives each title its own text; the repeats share the title
            // of the item they repeat.
            card.titleAttribute =
                "Canon EOS 5D Mark IV ボディ 美品 ショット数少 元箱付き &amp; 予備バッテリー " + std::to_string(item);
            cards.push_back(testsupport::Card2026(card));
        }
        // The last argument below is the filler that brings the page to 800 × 1024 = 819200 bytes
        // once the cards are counted.
        size_t cardBytes = 0;
        for (const std::string& card : cards)
            cardBytes += card.size();
        return testsupport::TodayPage("1,234件", cards, 800 * 1024 - cardBytes);
    }();
    return page;
}

// The card regions as the bench's own page marks them, for the parser comparison.
std::vector<std::string_view> CardRegions(std::string_view page)
{
    // The search resumes one byte past each hit, so every card opening is recorded in page order.
    std::vector<size_t> starts;
    for (size_t at = page.find("<li class=\"Product\">"); at != std::string_view::npos;
         at = page.find("<li class=\"Product\">", at + 1))
        starts.push_back(at);
    std::vector<std::string_view> regions;
    // Each region runs from one card opening to the next, and the last one runs to the page end;
    // callers cut each region at its first "</li>".
    for (size_t i = 0; i < starts.size(); ++i)
        regions.push_back(page.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : page.size()) - starts[i]));
    return regions;
}

void Report(benchmark::State& state, size_t pageBytes)
{
    // The bytes of one page times the iterations give the throughput that the library reports.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pageBytes));
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
}

void BM_TodayReaderFiftyCards(benchmark::State& state)
{
    const std::string& page = FiftyCardPage();
    size_t cards = 0;
    // Each iteration detects the layout, locates the cards and parses them over the whole page.
    for (auto _ : state) {
        engine::ResultPageReading reading = engine::ReadResultPage(page);
        cards = reading.cards.size();
        benchmark::DoNotOptimize(reading);
    }
    // The check uses the count from the last iteration, after timing is over. A mismatch marks the
    // run as an error instead of reporting a throughput.
    if (cards != 20)
        state.SkipWithError("the page did not yield 20 cards");
    Report(state, page.size());
}

// The line reader as a run uses it on the offline site's keyword page: lines, count, 20 items
// through the listing parser and the rows (to /dev/null).
void BM_LineReaderOfflineKeywordPage(benchmark::State& state)
{
    // Binary mode keeps the page bytes as the file holds them. A file that cannot be opened gives
    // an empty page, and the 20-item check then fails.
    std::ifstream in(std::string(LOTSCOPE_SITE_ROOT) +
                         "/auctions.yahoo.co.jp/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2",
                     std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::SearchJob job;
    testsupport::QuietRunHost host;
    engine::RunControl control;
    engine::EngineSettings settings;
    // A fixed stamp keeps the rows the same from one iteration to the next.
    settings.fetchedAtStamp = [] { return std::string("2024/05/01 09:07"); };
    engine::RunState run(job, host, control, settings);
    // The rows are still written, so their output cost is timed, but nothing is kept.
    run.outputFile.Open("/dev/null");
    for (auto _ : state) {
        const web::PageLines lines = engine::detail::SplitLines(page);
        // Both counters are reset on each pass, so every iteration reads the page afresh and the
        // check after the loop sees one page's count.
        run.itemTotal = 0;
        run.itemCount = 0;
        // The announced count is read before the items are scanned, matching the order of the
        // run's use.
        engine::ReadAnnouncedCount(run, lines);
        engine::ScanResultItems(run, lines);
        benchmark::DoNotOptimize(run.record);
    }
    if (run.itemCount != 20)
        state.SkipWithError("the page did not yield 20 items");
    Report(state, page.size());
}

// The parsers' share alone: every card region (or the whole page) parsed, each data-auction-id seen.
class IdCounter : public engine::html::FragmentHandler
{
  public:
    // Each element that carries data-auction-id adds 1, since has_value converts to 0 or 1.
    size_t ids = 0;
    bool StartElement(std::string_view, const engine::html::Attributes& attributes) override
    {
        ids += attributes.Get("data-auction-id").has_value();
        return true;
    }
    bool EndElement(std::string_view) override { return true; }
    void Text(std::string_view) override {}
};

void BM_Libxml2Cards(benchmark::State& state)
{
    const std::string& page = FiftyCardPage();
    const std::vector<std::string_view> regions = CardRegions(page);
    // One parser serves every region and every iteration.
    engine::html::FragmentParser parser;
    for (auto _ : state) {
        IdCounter counter;
        for (const std::string_view region : regions)
            parser.Parse(region.substr(0, region.find("</li>") + 5), counter);
        benchmark::DoNotOptimize(counter.ids);
    }
    Report(state, page.size());
}

void BM_Libxml2WholePage(benchmark::State& state)
{
    const std::string& page = FiftyCardPage();
    engine::html::FragmentParser parser;
    for (auto _ : state) {
        IdCounter counter;
        // The whole page is parsed in one call, for comparison with the per-card parse above.
        parser.Parse(page, counter);
        benchmark::DoNotOptimize(counter.ids);
    }
    Report(state, page.size());
}

BENCHMARK(BM_TodayReaderFiftyCards);
BENCHMARK(BM_LineReaderOfflineKeywordPage);
BENCHMARK(BM_Libxml2Cards);
BENCHMARK(BM_Libxml2WholePage);

#ifdef LOTSCOPE_BENCH_GUMBO
size_t CountIds(const GumboNode* node)
{
    // Only element nodes are counted or descended into; text and other nodes add 0.
    if (node->type != GUMBO_NODE_ELEMENT)
        return 0;
    // The comparison with nullptr adds 1 when the attribute is present.
    size_t ids = gumbo_get_attribute(&node->v.element.attributes, "data-auction-id") != nullptr;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        ids += CountIds(static_cast<const GumboNode*>(children.data[i]));
    return ids;
}

size_t GumboIds(std::string_view text)
{
    // The output is freed below with the same default options, so each call's tree lives only
    // while its ids are counted.
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
    const size_t ids = CountIds(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return ids;
}

void BM_GumboCards(benchmark::State& state)
{
    const std::string& page = FiftyCardPage();
    const std::vector<std::string_view> regions = CardRegions(page);
    for (auto _ : state) {
        size_t ids = 0;
        for (const std::string_view region : regions)
            ids += GumboIds(region.substr(0, region.find("</li>") + 5));
        benchmark::DoNotOptimize(ids);
    }
    Report(state, page.size());
}

void BM_GumboWholePage(benchmark::State& state)
{
    const std::string& page = FiftyCardPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(GumboIds(page));
    Report(state, page.size());
}

BENCHMARK(BM_GumboCards);
BENCHMARK(BM_GumboWholePage);
#endif

} // namespace

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
