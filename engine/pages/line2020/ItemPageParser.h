// Reading an auction item's own page for the detail fields of a detailed run.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ItemRecord.h"
#include "web/PageFile.h"

namespace engine {

// The field index of a detail label ("個数" .. "開始価格", compared without regard to ASCII case over
// the whole text, code page 932), or -1.
int LookupDetailLabel(std::string_view label);

// What the page tells the shipments request.
struct ItemPageScan
{
    std::string appId; // code page 932, marker and double quotes removed; empty when not found
    int prefCode = 0;  // 0 when not found or not a number
};

// The scan of an item page's raw lines: fills the detail fields of record, polling stopFlag.
ItemPageScan ScanItemPage(web::LineSpan lines, ItemRecord& record, const std::atomic<bool>& stopFlag);

} // namespace engine
