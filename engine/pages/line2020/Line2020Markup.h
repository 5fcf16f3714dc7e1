// The 2020 line-per-attribute markup behind the common face: result pages and sellers' lists read
// whole (count line, then item blocks), auction and flea-market item pages scanned line by line.
#pragma once

#include "engine/pages/Reading.h"

namespace engine {

class Line2020Markup final : public Markup
{
  public:
    ListReading ReadList(const PageText& page, const ListRequest& request) const override;
    ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                 const std::atomic<bool>& stop) const override;
};

// The count the page's count line announces (uncapped); nothing when no count line comes before
// the end or the stop flag. Sellers' lists count only the Tab__subText span.
std::optional<int> ReadLineCount(web::LineSpan lines, bool sellerList, const std::atomic<bool>& stop);

// The item blocks of a page, at most maxItems of them (the first line of each block: "<di" ...
// "Product__image"; the last line is never a start). A stop returns the items read before it.
std::vector<ListEntry> ReadLineItems(web::LineSpan lines, PageKind kind, const std::string& sellerId, int maxItems,
                                     const std::atomic<bool>& stop);

} // namespace engine
