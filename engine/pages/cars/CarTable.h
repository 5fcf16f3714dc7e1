// Result pages of the car categories (自動車、オートバイ), which the site still serves in an older table
// layout: one div.a block per result with an a__title link, pri1 prices, pri2 bids and time left,
// no announced count. A pure reader (page text in, the list's entries out, in the forms today's
// result cards give) and the markup the chooser asks.
#pragma once

#include <string_view>
#include <vector>

#include "engine/pages/Reading.h"

namespace engine {

struct CarTableReading
{
    int blocksFound = 0;          // div.a blocks holding an a__title
    int blocksWithoutLink = 0;    // blocks whose title holds no item link: passed over
    int blocksWithOddId = 0;      // blocks whose link ends in an ID the run cannot use: passed over
    int repeats = 0;              // blocks of an item already taken (the featured blocks at the top)
    int announcedCount = 0;       // distinct items on the page, at most 20: the table announces none
    std::vector<ListEntry> items; // each item once, in the plain list's order, at most 20
};

// True when the page holds a block of the car table: the chooser's claim test.
bool IsCarTable(std::string_view page);

// Reads the blocks of the car table (UTF-8 as served). Each record holds オークションID, 商品名,
// 現在価格, 即決価格, 出品形態・落札条件等, 入札数, 残り日数, 画像URL1 and ページURL in code page 932;
// categoryIds holds the block's catid (or nothing) for the run to name through the category store. A featured
// block (_cl_vmodule:sfdu) whose item comes again in the plain list gives no record of its own; any
// other block of an item already taken neither.
CarTableReading ReadCarTablePage(std::string_view page);

// The car table behind the common face: result lists only (a car's item page is today's).
class CarTableMarkup final : public Markup
{
  public:
    // A table whose blocks give no item is not recognised: it announces nothing to read them by.
    ListReading ReadList(const PageText& page, const ListRequest& request) const override;
    ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                 const std::atomic<bool>& stop) const override;
};

} // namespace engine
