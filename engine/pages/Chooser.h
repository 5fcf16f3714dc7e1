// The chooser: the only code that decides which markup a page is in. A small table of markups,
// asked in order for each kind of page (Chooser.cpp).
#pragma once

#include "engine/pages/Reading.h"

namespace engine {

// A list page read by the first markup that claims it; recognised is false when none does.
ListReading ReadListPage(const PageText& page, const ListRequest& request);

// An item page (ItemPage or FleaPage) read into a copy of listing by the first markup that claims
// it; when none does, the reading holds listing unchanged and recognised is false.
ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                             const std::atomic<bool>& stop);

} // namespace engine
