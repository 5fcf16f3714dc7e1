/*
 * Connects today's markup to the common Markup interface. ReadList sends a seller's list to
 * ReadTodaySellerList and every other list to the li.Product card reader, and turns what they
 * return into ListEntry items. ReadItemPage copies the listing's record and passes it to the
 * flea-market or auction item reader, which reads into that copy. Neither method keeps state
 * between calls.
 */
#include "engine/pages/today/TodayMarkup.h"

#include "engine/pages/today/TodayFleaReader.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/pages/today/TodayListingReader.h"
#include "engine/pages/today/TodaySellerReader.h"
#include "web/Text.h"

namespace engine {

ListReading TodayMarkup::ReadList(const PageText& page, const ListRequest& request) const
{
    ListReading reading;
    // A 4xx answer is no excuse for a page of today's markup that announced items and gave none.
    reading.clientErrorExcuses = false;
    if (request.kind == PageKind::SellerList) {
        TodaySellerList list = ReadTodaySellerList(page.text, web::Trim(request.sellerId), request.nowUnixSeconds);
        reading.recognised = list.recognised;
        reading.announced = list.announced;
        for (ItemRecord& item : list.items)
            reading.items.push_back(ListEntry{std::move(item), std::nullopt, std::nullopt});
        return reading;
    }
    ResultPageReading cards = ReadTodayResultPage(page.text);
    reading.recognised = true;
    // A reading is marked suspect in two cases: a card had no usable ID, or cards were on the page
    // but no count span was read, which leaves announced at 0.
    reading.suspect = cards.cardsWithoutId > 0 || (cards.cardsFound > 0 && !cards.countFound);
    reading.announced = cards.announcedCount;
    for (TodayCard& card : cards.cards)
        reading.items.push_back(
            ListEntry{std::move(card.record), std::move(card.categoryIds), std::move(card.currentShippingFee)});
    return reading;
}

ItemPageReading TodayMarkup::ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                          const std::atomic<bool>& /*stop*/) const
{
    ItemPageReading reading;
    // The readers work on a copy, so the caller's listing record is left unchanged.
    reading.record = listing;
    if (kind == PageKind::FleaPage) {
        reading.recognised = ReadTodayFleaPage(page.text, reading.record).recognised;
        return reading;
    }
    const TodayItemPage read = ReadTodayItemPage(page.text, reading.record);
    reading.recognised = read.recognised;
    if (read.recognised) {
        FillEmptyListingColumns(read, reading.record);
        reading.shippingFromList = true;
    }
    return reading;
}

} // namespace engine
