// A closed search's list (落札相場) behind the common face: today's embedded document in the shape of
// a seller's list, read by ReadClosedList. It reads list pages only.
#pragma once

#include "engine/pages/Reading.h"

namespace engine {

class ClosedMarkup final : public Markup
{
  public:
    ListReading ReadList(const PageText& page, const ListRequest& request) const override;
    ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                 const std::atomic<bool>& stop) const override;
};

} // namespace engine
