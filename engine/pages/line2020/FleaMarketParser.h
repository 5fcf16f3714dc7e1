// Reading a flea-market item's page (another layout than auction item pages).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/ItemRecord.h"
#include "web/PageFile.h"

namespace engine {

// The scan of a flea-market item page's raw lines: up to ten image URLs, "商品の状態", "発送元" and
// "発送日までの日数"; polls stopFlag after every line.
void ScanFleaMarketPage(web::LineSpan lines, ItemRecord& record, const std::atomic<bool>& stopFlag);

} // namespace engine
