// Fuzz target: the flea-market item page scan on arbitrary bytes.
#include "engine/pages/line2020/FleaMarketParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const web::PageLines lines = fuzz::Lines(data, size);
    engine::ItemRecord record;
    const std::atomic<bool> stop{false};
    engine::ScanFleaMarketPage(lines, record, stop);
    fuzz::CheckRecord(record);
    return 0;
}
