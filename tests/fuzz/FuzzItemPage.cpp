// Fuzz target: the auction item page scan on arbitrary bytes.
#include "engine/pages/line2020/ItemPageParser.h"
#include "tests/fuzz/FuzzSupport.h"

// The stop flag is never set, so the scan runs to the end of the input. Neither the record's
// fields nor the application ID it reports may break a line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const web::PageLines lines = fuzz::Lines(data, size);
    engine::ItemRecord record;
    const std::atomic<bool> stop{false};
    const engine::ItemPageScan scan = engine::ScanItemPage(lines, record, stop);
    fuzz::CheckRecord(record);
    if (scan.appId.find_first_of("\r\n") != std::string::npos)
        __builtin_trap();
    return 0;
}
