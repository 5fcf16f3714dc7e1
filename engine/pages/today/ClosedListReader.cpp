// A closed search's page: the listed items into closed rows, with the columns every list gives
// (EmbeddedListing) and those of a sale.
#include "engine/pages/today/ClosedListReader.h"

#include <algorithm>

#include "engine/pages/today/EmbeddedListing.h"
#include "engine/pages/today/TodayJson.h"
#include "engine/pages/today/TodayListingReader.h"
#include "engine/pages/today/TodayPage.h"
#include "web/Hosts.h"

namespace engine {

namespace {

using todayjson::Element;

// The field is written only when the key holds a string that ParseIsoTime accepts. Otherwise the
// column keeps its earlier value, which is empty for a new record.
void SetTime(ItemRecord& record, int field, Element item, std::string_view key)
{
    if (const auto text = todayjson::StringAt(item, {key})) {
        if (const auto time = ParseIsoTime(*text))
            record[field] = JapanDateText(*time);
    }
}

// A missing or non-integer price gives nothing from IntegerAt. A negative price is also turned
// into nothing, so 0 is the lowest final price kept.
std::optional<long long> FinalPrice(Element item)
{
    const auto price = todayjson::IntegerAt(item, {"price"});
    if (!price || *price < 0)
        return std::nullopt;
    return price;
}

// Starts from the columns every list gives, then sets the final price, the times, the seller and
// the flea flag. The flag is read before the seller so that a flea seller gets no seller page URL.
ClosedItem ReadItem(Element item)
{
    ClosedItem closed;
    ItemRecord& record = closed.record;
    ReadListedItemColumns(item, record);
    closed.price = FinalPrice(item);
    if (closed.price)
        record[CurrentPrice] = YenText(*closed.price);
    SetTime(record, StartTime, item, "startTime");
    SetTime(record, EndTime, item, "endTime");
    closed.flea = todayjson::BoolAt(item, {"isFleamarketItem"}).value_or(false);
    if (const auto seller = todayjson::StringAt(item, {"seller", "userId"})) {
        record[SellerId] = FieldText(*seller);
        // A flea-market seller has no seller's list on the auction site.
        if (!record[SellerId].empty() && !closed.flea)
            record[SellerPageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/seller/" + record[SellerId];
    }
    // An ID that IsUsableItemId rejects also clears the URL that ReadListedItemColumns built. A
    // flea item's URL moves to the flea-market host, and any other item keeps its auction-site
    // URL.
    if (!IsUsableItemId(record[AuctionId]))
        record[PageUrl].clear();
    else if (closed.flea)
        record[PageUrl] = std::string("https://") + web::hosts::kFleaMarket + "/item/" + record[AuctionId];
    return closed;
}

} // namespace

// An unreadable page returns recognised false, no items and announced 0. Entries that are not
// objects are skipped and do not count toward the cap. Without a total, announced is the full size
// of items[], which includes skipped entries and those past the cap.
ClosedListReading ReadClosedList(std::string_view page)
{
    ClosedListReading reading;
    EmbeddedListing listing;
    if (!listing.Read(page))
        return reading;
    reading.recognised = true;
    const auto items = listing.Items();
    if (items) {
        for (Element item : *items) {
            if (reading.items.size() >= static_cast<size_t>(kClosedPageItems))
                break;
            if (todayjson::IsObject(item))
                reading.items.push_back(ReadItem(item));
        }
    }
    const auto total = listing.Total();
    if (total)
        reading.announced = std::max(0LL, *total);
    else
        reading.announced = items ? static_cast<long long>(items->size()) : 0;
    return reading;
}

} // namespace engine
