// The listing parsers: one item block of a result page or of the seller page becomes the listing
// fields of the run's record and one CSV row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/RunState.h"

namespace engine {

// Search result pages; start is the index of the block's first line ("<di" ... "Product__image").
void ParseListingItem(RunState& run, const std::vector<std::string>& lines, size_t start);

// The seller's item list page.
void ParseSellerListingItem(RunState& run, const std::vector<std::string>& lines, size_t start);

// The end of an item block that was not cancelled: skips an item without an ID (no row, no image)
// and an item repeating the previous ID; reads
// the item page in a detailed run (flea-market items by their own parser when fleaMarketAware) or
// saves the image in a simple run; writes the row; then lastItemId and rowsWritten.
void WriteItemRow(RunState& run, bool fleaMarketAware);

} // namespace engine
