// Today's markup behind the common face: result cards (li.Product), and the embedded __NEXT_DATA__
// document of sellers' lists, auction item pages and flea-market item pages.
#pragma once

#include "engine/pages/Reading.h"

namespace engine {

class TodayMarkup final : public Markup
{
  public:
    ListReading ReadList(const PageText& page, const ListRequest& request) const override;
    ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                 const std::atomic<bool>& stop) const override;
};

} // namespace engine
