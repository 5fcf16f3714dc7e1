// The walk of one search's result page (or the seller page), and of each item on it: the one place
// of a run that acts. The readers it calls only read; the walk downloads the result page, the item
// pages, the shipments answer and the images, writes the rows, and keeps status and progress.
#pragma once

#include <string>
#include <vector>

#include "engine/pages/Reading.h"
#include "engine/run/RunState.h"

namespace engine {

// Reads the announced count from the page's count span into run.itemTotal (capped at 20; left
// as it is when no count line is met). Seller rules when the run is in seller mode.
void ReadAnnouncedCount(RunState& run, web::LineSpan lines);

// One list page of the run: downloads address, asks the chooser for its reading, and takes each
// item it gives (one loop for every markup).
void WalkListPage(RunState& run, const std::string& address, PageKind kind);

// One search-mode search (a result page) and the seller page of the run.
void WalkResultPage(RunState& run, const std::string& address);

// The seller page of the run: one page, items counted on the progress bar.
void WalkSellerPage(RunState& run);

// The item scans of the two walkers over pages in the line markup already loaded (run.itemTotal
// already read). Each returns how many of its items had an ID.
int ScanResultItems(RunState& run, web::LineSpan lines);
int ScanSellerItems(RunState& run, web::LineSpan lines);

// The status line of the current search, code page 932.
std::string StatusText(const RunState& run);
void ShowStatus(RunState& run);

// The end of one item whose listing fields are in run.record (not cancelled): skips an item
// without an ID (no row, no image) and an item repeating the previous ID; reads the item page in a
// detailed run (flea-market items by their own readers when fleaMarketAware) or saves the image in
// a simple run; writes the row; then lastItemId and rowsWritten. shownShippingFee, when the list
// showed one (today's result cards), gives 送料 of an item page that shows none.
void WriteItemRow(RunState& run, bool fleaMarketAware, const std::string* shownShippingFee = nullptr);

// Downloads an auction item page and fills the detail fields of run.record: the line-markup scan,
// with the shipments request when it asks for one, else today's reader (送料 then from the list's shown fee);
// then the numbered images. A page of neither layout counts as unreadable.
void ParseItemPage(RunState& run, const std::string& url, const std::string* shownShippingFee = nullptr);

// Downloads a flea-market item page and fills its fields (today's reader when the page carries the
// embedded document, the line-markup scan otherwise); then the numbered images.
void ParseFleaMarketItemPage(RunState& run, const std::string& url);

// Fetches requestUrl into the page file and returns the price text of the answer (code page 932),
// or empty when no usable price line was met.
std::string QueryShippingCost(RunState& run, const std::string& requestUrl);

// The lookup step after the item page's scan: composes the request from the item ID, prefCode and
// appId and stores the result in "送料". Does nothing when the run is stopping, "送料" is already
// set, prefCode is not above 0 or appId is empty.
void LookupShippingCost(RunState& run, int prefCode, const std::string& appId);

// Saves "画像URL1".."画像URL10" of run.record as imageDir + ID + "_" + 01..10 + ".jpg", stopping at
// the stop flag or the first empty field. Does nothing unless the run saves images and the ID can
// be a file name (IsImageNameSafe).
void SaveNumberedImages(RunState& run);

// The names of a card's category IDs that the run's category store holds, joined by " ＞ "
// (code page 932); empty when it holds none of them.
std::string CategoryNamesOf(const SearchJob& job, const std::vector<std::string>& categoryIds);

// Counts a downloaded page that no reader could read and keeps a copy of the page file as
// "unreadable.html" beside settings.tempPagePath.
void NoteUnreadablePage(RunState& run, const std::string& address);

} // namespace engine
