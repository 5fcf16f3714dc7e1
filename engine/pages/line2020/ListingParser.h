// The listing readers: one item block of a result page or of the seller page becomes the listing
// fields of an item. They only read; the run does the rest of the item (PageWalker).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/ItemRecord.h"
#include "web/PageFile.h"

namespace engine {

// Search result pages; start is the index of the block's first line ("<di" ... "Product__image").
// Reads until the next item's block, the end of the list or the stop flag; 取得日時 stays empty.
ItemRecord ParseListingItem(web::LineSpan lines, size_t start, const std::atomic<bool>& stopFlag);

// The seller's item list page; sellerId is the run's seller ID (code page 932), which gives
// 出品者ID and 出品者ページURL.
ItemRecord ParseSellerListingItem(web::LineSpan lines, size_t start, const std::string& sellerId,
                                  const std::atomic<bool>& stopFlag);

// The same two into a record the caller holds (empty on entry), so that a list of items is filled
// in place.
void ReadListingItem(web::LineSpan lines, size_t start, const std::atomic<bool>& stopFlag, ItemRecord& record);
void ReadSellerListingItem(web::LineSpan lines, size_t start, const std::string& sellerId,
                           const std::atomic<bool>& stopFlag, ItemRecord& record);

} // namespace engine
