// Reading a seller's list of today's layout (a Next.js page, the list in the embedded document).
#pragma once

#include <string_view>
#include <vector>

#include "engine/ItemRecord.h"

namespace engine {

struct TodaySellerList
{
    // The embedded document was read and held props.pageProps.initialState.search.items.listing.
    bool recognised = false;
    // totalResultsAvailable, capped at 20 as every search is; 0 when absent.
    int announced = 0;
    // One record per listed item, at most announced of them, with the listing columns of a seller
    // run filled (取得日時 is the run's).
    std::vector<ItemRecord> items;
};

// sellerId is the run's seller ID (code page 932, trimmed): 出品者ID and 出品者ページURL of a
// seller run come from it. nowUnixSeconds is the moment of reading, for 残り日数.
TodaySellerList ReadTodaySellerList(std::string_view page, std::string_view sellerId, long long nowUnixSeconds);

} // namespace engine
