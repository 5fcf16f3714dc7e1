// Throughput of the reader of the car categories' table over a 400 KB page of 53 blocks (3 featured
// blocks repeating items of the plain list, block location and parse included, the 20 records
// built), and how its time grows with the table's length (a featured block waiting for its repeat
// in the last block, so that every block is read).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/pages/cars/CarTable.h"
#include "tests/support/CarTablePages.h"

namespace {

testsupport::CarBlockFields Car(int n, bool featured)
{
    testsupport::CarBlockFields car;
    car.id = "v" + std::to_string(1216426800 + n);
    car.module = featured ? "sfdu" : "aal";
    car.title = "トヨタ スープラ 2.5 GTツインターボR 5速MT 純正エアロ 車検R8年6月 記録簿 禁煙 No." + std::to_string(n);
    car.current = std::to_string(1000 + n * 37) + ",000円";
    if (n % 3 == 0)
        car.buyNow = std::to_string(2000 + n * 37) + ",000円";
    car.bids = n % 4 == 0 ? "－" : std::to_string(n % 17);
    car.timeLeft = n % 2 == 0 ? std::to_string(1 + n % 7) + "日" : std::to_string(1 + n % 23) + "時間";
    return car;
}

std::string Page(int plainBlocks, size_t bulkBytes, int featuredFrom)
{
    std::vector<std::string> blocks;
    for (int n = featuredFrom; n < featuredFrom + 3; ++n)
        blocks.push_back(testsupport::CarBlock(Car(n, true)));
    for (int n = 1; n <= plainBlocks; ++n)
        blocks.push_back(testsupport::CarBlock(Car(n, false)));
    size_t blockBytes = 0;
    for (const std::string& block : blocks)
        blockBytes += block.size();
    return testsupport::CarTablePage(blocks, bulkBytes > blockBytes ? bulkBytes - blockBytes : 0);
}

void Report(benchmark::State& state, size_t pageBytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pageBytes));
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
}

// 50 plain blocks and 3 featured ones repeating the 48th to 50th: every block is read before the
// featured blocks are known to repeat.
void BM_CarTable400KB(benchmark::State& state)
{
    const std::string page = Page(50, 400 * 1024, 48);
    size_t items = 0;
    for (auto _ : state) {
        engine::CarTableReading reading = engine::ReadCarTablePage(page);
        items = reading.items.size();
        benchmark::DoNotOptimize(reading);
    }
    if (items != 20)
        state.SkipWithError("the page did not yield 20 items");
    Report(state, page.size());
}

// Tables of N blocks whose featured blocks repeat the last items: every block is read.
void BM_CarTableBlocks(benchmark::State& state)
{
    const int blocks = static_cast<int>(state.range(0));
    const std::string page = Page(blocks, 0, blocks - 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::ReadCarTablePage(page));
    state.SetComplexityN(blocks);
    Report(state, page.size());
}

// Pages of 1 MB made of one piece repeated, each a way to make a careless scan look back or ahead
// over the page for every class name it meets: the rate must stay of the order of the others.
void BM_CarTableHostile(benchmark::State& state)
{
    static const char* const kPieces[] = {
        "a__title a__title ",                                     // class names outside any tag
        "<p class=\"a__title\">",                                 // titles outside any block
        "<div <div class=\"a__title\" ",                          // tags never closed
        "<div class=\"a\"><div class=\"a__title\">x</div></div>", // blocks without a link
        "<div class=\"a\"><div class=\"a__title\"><a href=\"/jp/auction/v1\">x</a></div></div>", // one item again and
                                                                                                 // again
    };
    const std::string piece = kPieces[state.range(0)];
    std::string page;
    while (page.size() < (size_t{1} << 20))
        page += piece;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::ReadCarTablePage(page));
    Report(state, page.size());
}

BENCHMARK(BM_CarTable400KB);
BENCHMARK(BM_CarTableHostile)->DenseRange(0, 4);
BENCHMARK(BM_CarTableBlocks)->RangeMultiplier(2)->Range(250, 4000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
