// Fuzz target: the reader of today's item pages (the embedded document) on arbitrary bytes.
#include "engine/pages/today/TodayItemReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    engine::ItemRecord record;
    const engine::TodayItemPage read = engine::ReadTodayItemPage(page, record);
    fuzz::CheckRecord(record);
    fuzz::CheckRecord(read.listing);
    if (!read.recognised) {
        for (const std::string& field : record.fields) {
            if (!field.empty())
                __builtin_trap();
        }
    }
    return 0;
}
