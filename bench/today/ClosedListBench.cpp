// A closed search's page of 780 KB read into its records: about 60 KB of markup around an embedded
// document that holds the 50 sold items beside the other state a Next.js page carries (facets,
// related searches, recommendations); and the figures (sort, QUARTILE.INC quartiles, mean) and the
// histogram over 5,000 prices.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/output/ClosedFigures.h"
#include "engine/pages/today/ClosedListReader.h"
#include "engine/pages/today/TodayPage.h"
#include "tests/support/ClosedPages.h"

namespace {

// Builds the embedded document with 50 sold items whose ids alternate between "k" and "z"
// prefixes; the price is 3000 + 811 * i (i = 2 gives 4622), every seventh item has a buy-now price
// of 45000 and the rest a JSON null, and bids run over i % 23.
std::string ClosedState()
{
    std::vector<std::string> items;
    for (int i = 0; i < 50; ++i) {
        testsupport::ClosedItemFields fields;
        fields.id = (i % 2 ? "z" : "k") + std::to_string(1190000000 + i);
        fields.title = "Nikon F3 アイレベル 50mm F1.4 付き 動作確認済み 美品 " + std::to_string(i);
        fields.price = std::to_string(3000 + i * 811);
        fields.buyNow = i % 7 == 0 ? "45000" : "null";
        fields.bids = std::to_string(i % 23);
        fields.flea = i % 2 == 1;
        items.push_back(testsupport::ClosedItemJson(fields));
    }
    // "833" is the announced total that BM_ReadClosedPage expects the reader to return.
    std::string document = testsupport::ClosedDocument(items, "833");
    // The rest of the page's state: facets and recommendations, as long as the list again many times.
    std::string other = ",\"facets\":[";
    // 2600 facet objects joined by commas, with no comma before the first, so the state outweighs
    // the item list many times over.
    for (int i = 0; i < 2600; ++i)
        other += std::string(i ? "," : "") + "{\"id\":" + std::to_string(2084000000 + i) + ",\"name\":\"カテゴリ名 " +
                 std::to_string(i) + "\",\"count\":" + std::to_string(i * 37 % 1000) +
                 ",\"url\":\"https://auctions.yahoo.co.jp/closedsearch/closedsearch?auccat=" + std::to_string(i) +
                 "\",\"selected\":false}";
    other += "]";
    // The facet text begins with a comma and goes in just before the document's final character,
    // so it is added as one more member of the outermost value.
    document.insert(document.size() - 1, other);
    return document;
}

std::string ClosedPage(size_t targetBytes)
{
    std::string page = "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">\n";
    for (int i = 0; i < 50; ++i)
        page += "<link rel=\"preload\" href=\"/_next/static/chunks/" + std::to_string(i) +
                "-a1b2c3d4e5f6.js\" as=\"script\">\n";
    page += "</head><body><div id=\"__next\">";
    const std::string tail = "</div><script id=\"__NEXT_DATA__\" type=\"application/json\">" + ClosedState() +
                             "</script><script src=\"/_next/static/chunks/main.js\"></script></body></html>\n";
    // Filler rows are added until markup plus tail reach targetBytes, so the page ends up at or a
    // little past 780 KB.
    for (int i = 0; page.size() + tail.size() < targetBytes; ++i)
        page += "<li class=\"sc-a1b2c3-" + std::to_string(i) + " gHjKlm\"><span class=\"sc-x\">落札 " +
                std::to_string(i) + "</span><a href=\"https://auctions.yahoo.co.jp/jp/auction/k" +
                std::to_string(1190000000 + i) + "\">商品</a></li>\n";
    return page + tail;
}

const std::string& Page()
{
    // Built once, on the first call, and then shared by every iteration and by the check.
    static const std::string page = ClosedPage(780 * 1024);
    return page;
}

void BM_ReadClosedPage(benchmark::State& state)
{
    for (auto _ : state) {
        engine::ClosedListReading reading = engine::ReadClosedList(Page());
        benchmark::DoNotOptimize(reading);
    }
    // A separate read after the loop checks recognition, the 50 items and the 833 announced total,
    // so a reader that silently stops early is reported as an error instead of timed.
    const engine::ClosedListReading check = engine::ReadClosedList(Page());
    if (!check.recognised || check.items.size() != 50 || check.announced != 833)
        state.SkipWithError("the page did not give its 50 items");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Page().size()));
    state.counters["page_bytes"] = static_cast<double>(Page().size());
    state.counters["document_bytes"] = static_cast<double>(engine::FindNextData(Page()).size());
}
BENCHMARK(BM_ReadClosedPage)->Unit(benchmark::kMicrosecond);

std::vector<std::optional<long long>> Prices()
{
    std::vector<std::optional<long long>> prices;
    // A xorshift sequence from a fixed seed gives the same 5,000 draws on every run; prices fall
    // between 1000 and 200999, and each index divisible by 97 (0, 97, … 4947, 52 in all) is left
    // empty.
    unsigned long long x = 88172645463325252ULL;
    for (int i = 0; i < 5000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        prices.push_back(i % 97 == 0 ? std::nullopt
                                     : std::optional<long long>(1000 + static_cast<long long>(x % 200000)));
    }
    return prices;
}

void BM_FiguresOf5000Prices(benchmark::State& state)
{
    const std::vector<std::optional<long long>> prices = Prices();
    for (auto _ : state) {
        engine::ClosedFigures figures = engine::FiguresOfRows(prices);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_FiguresOf5000Prices)->Unit(benchmark::kMicrosecond);

void BM_HistogramOf5000Prices(benchmark::State& state)
{
    // The histogram takes plain values, so the 52 empty entries are dropped first, leaving 4,948
    // prices.
    std::vector<long long> prices;
    for (const auto& price : Prices()) {
        if (price)
            prices.push_back(*price);
    }
    for (auto _ : state) {
        std::vector<engine::PriceBin> bins = engine::PriceHistogram(prices);
        benchmark::DoNotOptimize(bins);
    }
}
BENCHMARK(BM_HistogramOf5000Prices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
