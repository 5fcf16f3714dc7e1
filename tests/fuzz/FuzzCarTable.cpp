// Fuzz target: the reader of the car categories' table on arbitrary bytes.
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "engine/pages/cars/CarTable.h"

// Asserts the reader's invariants on any bytes. The table check agrees with finding at least one
// block, and at most 20 items come back. The announced count equals the items returned, and blocks
// without a link, with an odd ID or repeated never add up to more than the blocks found. Each item
// ID must be usable and unique, with its page URL built from the ID.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const bool holds = engine::IsCarTable(page);
    const engine::CarTableReading reading = engine::ReadCarTablePage(page);
    if (holds != (reading.blocksFound > 0) || reading.items.size() > 20 ||
        reading.announcedCount != static_cast<int>(reading.items.size()) ||
        reading.blocksWithoutLink + reading.blocksWithOddId + reading.repeats > reading.blocksFound)
        __builtin_trap();
    std::unordered_set<std::string> ids;
    for (const engine::ListEntry& item : reading.items) {
        const std::string& id = item.record[engine::AuctionId];
        if (!engine::IsUsableItemId(id) || !ids.insert(id).second ||
            item.record[engine::PageUrl] != "https://auctions.yahoo.co.jp/jp/auction/" + id)
            __builtin_trap();
        for (const std::string& field : item.record.fields) {
            // The view's length of 3 keeps the NUL in the set of bytes searched for; a plain
            // "\r\n\0" would end at the NUL.
            if (field.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
