// The closed list's reading in the common face: its sold items with their final prices.
#include "engine/pages/today/ClosedMarkup.h"

#include <algorithm>

#include "engine/pages/today/ClosedListReader.h"

namespace engine {

ListReading ClosedMarkup::ReadList(const PageText& page, const ListRequest& request) const
{
    ListReading reading;
    // A 4xx answer is no excuse for a list that announced items and gave none.
    reading.clientErrorExcuses = false;
    ClosedListReading closed = ReadClosedList(page.text);
    reading.recognised = closed.recognised;
    if (!closed.recognised)
        return reading;
    // The site answers a search without sales with an empty list (and 404).
    reading.nothingFound = closed.announced == 0;
    // A search that follows its pages asks for the whole count (up to its own cap), not the first 20.
    reading.announced = static_cast<int>(std::min<long long>(closed.announced, request.countCap));
    for (ClosedItem& item : closed.items)
        reading.items.push_back(ListEntry{std::move(item.record), std::nullopt, std::nullopt, item.price});
    return reading;
}

ItemPageReading ClosedMarkup::ReadItemPage(const PageText& /*page*/, PageKind /*kind*/, const ItemRecord& listing,
                                           const std::atomic<bool>& /*stop*/) const
{
    // Item pages of sold items are today's item pages, read by today's markup.
    return ItemPageReading{false, listing, {}, 0, false};
}

} // namespace engine
