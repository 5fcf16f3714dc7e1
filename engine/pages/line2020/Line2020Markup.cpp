/*
 * Reads pages of the 2020 markup. For a list, it reads the announced count first, then builds
 * entries from the item blocks, capped by the request and a per-kind limit. For an item page, it
 * runs the flea-market or auction scanner over a copy of the listing's record. The caller's stop
 * flag, or a never-set one, is polled throughout, and an item cut short is dropped.
 */
#include "engine/pages/line2020/Line2020Markup.h"

#include <algorithm>

#include "engine/pages/LineText.h"
#include "engine/pages/line2020/FleaMarketParser.h"
#include "engine/pages/line2020/ItemPageParser.h"
#include "engine/pages/line2020/ListingParser.h"
#include "web/Text.h"

namespace engine {

namespace {

// The most item blocks read from one result page and from one seller's list.
constexpr int kMaxResultItems = 50;
// Caps the request's maxItems whatever it asks: 100 wanted on a seller's list reads 20.
constexpr int kMaxSellerItems = 20;

// The first line of an item block.
bool IsItemStart(std::string_view rawLine)
{
    return line::IsKind(line::TrimView(rawLine), "<di") && line::Contains(rawLine, "Product__image");
}

// Seller lists accept only the Tab__subText span; result pages also accept Info__subText.
bool IsCountLine(std::string_view rawLine, bool sellerMode)
{
    if (!line::IsKind(line::TrimView(rawLine), "<sp"))
        return false;
    if (line::Contains(rawLine, "Tab__subText"))
        return true;
    return !sellerMode && line::Contains(rawLine, "Info__subText");
}

bool Stopped(const std::atomic<bool>& stop)
{
    return stop.load(std::memory_order_relaxed);
}

} // namespace

// The first count line decides. The stop flag is checked only after a line is tested, so a count
// line is still read when stop is already set.
std::optional<int> ReadLineCount(web::LineSpan lines, bool sellerList, const std::atomic<bool>& stop)
{
    for (const std::string_view rawLine : lines) {
        if (IsCountLine(rawLine, sellerList))
            return ParseAnnouncedCount(web::CleanLine(rawLine), sellerList);
        if (Stopped(stop))
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<ListEntry> ReadLineItems(web::LineSpan lines, PageKind kind, const std::string& sellerId, int maxItems,
                                     const std::atomic<bool>& stop)
{
    const bool seller = kind == PageKind::SellerList;
    const int most = std::min(maxItems, seller ? kMaxSellerItems : kMaxResultItems);
    std::vector<ListEntry> items;
    if (most <= 0)
        return items;
    // Read in place: an entry holds 41 strings, each move of one costs them all.
    items.reserve(static_cast<size_t>(most));
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (IsItemStart(lines[i])) {
            // The reference stays valid because reserve(most) and the break at most mean
            // emplace_back never reallocates.
            ItemRecord& record = items.emplace_back().record;
            if (seller)
                ReadSellerListingItem(lines, i, sellerId, stop, record);
            else
                ReadListingItem(lines, i, stop, record);
            // A cancelled item is no item.
            if (Stopped(stop)) {
                // Dropped even if its read finished, since stop may have cut it short.
                items.pop_back();
                break;
            }
            if (static_cast<int>(items.size()) >= most)
                break;
        }
        if (Stopped(stop))
            break;
    }
    return items;
}

ListReading Line2020Markup::ReadList(const PageText& page, const ListRequest& request) const
{
    // Stands in when the request carries no stop flag, so the readers never see null.
    static const std::atomic<bool> never{false};
    const std::atomic<bool>& stop = request.stop ? *request.stop : never;
    ListReading reading;
    reading.recognised = true;
    const bool seller = request.kind == PageKind::SellerList;
    if (const std::optional<int> count = ReadLineCount(page.lines, seller, stop))
        reading.announced = std::min(*count, request.countCap);
    // A positive maxItems wins. Otherwise the announced count is used, so announcing 37 reads up
    // to 37, and no count line reads nothing.
    const int wanted = request.maxItems > 0 ? request.maxItems : reading.announced.value_or(0);
    reading.items = ReadLineItems(page.lines, request.kind, request.sellerId, wanted, stop);
    return reading;
}

ItemPageReading Line2020Markup::ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                             const std::atomic<bool>& stop) const
{
    ItemPageReading reading;
    reading.record = listing;
    if (kind == PageKind::FleaPage) {
        ScanFleaMarketPage(page.lines, reading.record, stop);
    } else {
        const ItemPageScan scan = ScanItemPage(page.lines, reading.record, stop);
        reading.appId = scan.appId;
        reading.prefCode = scan.prefCode;
    }
    // The markup has no mark of its own on item pages: a page is in it when its scan found something.
    reading.recognised = !reading.appId.empty() || reading.record.fields != listing.fields;
    return reading;
}

} // namespace engine
