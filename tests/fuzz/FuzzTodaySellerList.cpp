// Fuzz target: the readers of today's embedded listing (a seller's list, a closed search's page) on
// arbitrary bytes.
#include "engine/output/ClosedFigures.h"
#include "engine/pages/today/ClosedListReader.h"
#include "engine/pages/today/TodaySellerReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    // 2026-07-27 12:00 Japan time.
    const engine::TodaySellerList list = engine::ReadTodaySellerList(page, "seller", 1785121200);
    if (list.announced < 0 || list.announced > 20 || list.items.size() > static_cast<size_t>(list.announced))
        __builtin_trap();
    for (const engine::ItemRecord& record : list.items)
        fuzz::CheckRecord(record);

    const engine::ClosedListReading closed = engine::ReadClosedList(page);
    if (closed.announced < 0 || closed.items.size() > static_cast<size_t>(engine::kClosedPageItems) ||
        (!closed.recognised && (closed.announced != 0 || !closed.items.empty())))
        __builtin_trap();
    std::vector<std::optional<long long>> prices;
    for (const engine::ClosedItem& item : closed.items) {
        fuzz::CheckRecord(item.record);
        if (item.price && *item.price < 0)
            __builtin_trap();
        if (item.price.has_value() == item.record[engine::CurrentPrice].empty())
            __builtin_trap();
        prices.push_back(item.price);
    }
    const engine::ClosedFigures figures = engine::FiguresOfRows(prices);
    if (figures.count > 0 &&
        (figures.lowest > figures.firstQuartile.yen || figures.firstQuartile.yen > figures.median.yen ||
         figures.median.yen > figures.thirdQuartile.yen || figures.thirdQuartile.yen > figures.highest ||
         figures.mean < figures.lowest || figures.mean > figures.highest))
        __builtin_trap();
    return 0;
}
