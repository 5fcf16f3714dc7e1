// Walking one search's result page (or the seller page): download, announced count, item blocks.
#pragma once

#include <string>
#include <vector>

#include "engine/RunState.h"

namespace engine {

// The most items taken from one search, whatever the page announces.
inline constexpr int kAnnouncedCountCap = 20;

// Reads the announced count from the page's count span into run.itemTotal (capped at 20; left
// as it is when no count line is met). Seller rules when the run is in seller mode.
void ReadAnnouncedCount(RunState& run, const std::vector<std::string>& lines);

// The number a count text (code page 932, tags removed) announces; 0 when it is not a plain number.
int ParseAnnouncedCount(std::string text, bool sellerMode);

// One search-mode search: downloads address, reads the count and hands each item block to
// ParseListingItem.
void WalkResultPage(RunState& run, const std::string& address);

// The seller page of the run: one page, items counted on the progress bar.
void WalkSellerPage(RunState& run);

// The item scans of the two walkers over lines already loaded (run.itemTotal already read).
void ScanResultItems(RunState& run, const std::vector<std::string>& lines);
void ScanSellerItems(RunState& run, const std::vector<std::string>& lines);

// The status line of the current search, code page 932.
std::string StatusText(const RunState& run);
void ShowStatus(RunState& run);

} // namespace engine
