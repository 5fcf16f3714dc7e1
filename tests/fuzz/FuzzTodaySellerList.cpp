// Fuzz target: the reader of today's seller lists (the embedded document) on arbitrary bytes.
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
    return 0;
}
