// Fuzz target: layout detection and the reader of today's result cards on arbitrary bytes.
#include <cstdint>
#include <string_view>

#include "engine/pages/today/TodayListingReader.h"

// Asserts the card reader's bounds on any bytes: at most 20 cards and an announced count within 0
// to 20. Cards without an ID never outnumber the cards found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const engine::ResultPageReading reading = engine::ReadResultPage(page);
    if (reading.cards.size() > 20 || reading.announcedCount < 0 || reading.announcedCount > 20 ||
        reading.cardsWithoutId > reading.cardsFound)
        __builtin_trap();
    for (const engine::TodayCard& card : reading.cards) {
        // Every card returned must have a usable auction ID; cards without one are counted, not
        // returned.
        if (!engine::IsUsableItemId(card.record[engine::AuctionId]))
            __builtin_trap();
        for (const std::string& field : card.record.fields) {
            // The length of 3 keeps the NUL in the searched set, so CR, LF and NUL are all refused
            // in any field.
            if (field.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
