// The CSV lines of a closed search (落札相場): its own header, and the rows of its records.
#pragma once

#include <string>

#include "engine/ItemRecord.h"

namespace engine {

// The header line (code page 932, without the line end). Simple: オークションID, 商品名, カテゴリ,
// 落札価格, 即決価格, 入札数, 開始日時, 終了日時, 出品者ID, 出品者ページURL, 画像URL, ページURL, 取得日時.
// Detailed: the 41 columns of a detailed run, 落札価格 in the place of 現在価格.
const std::string& ClosedHeader(bool detailed);
// A record's row under that header (落札価格 is the record's 現在価格).
std::string ClosedRow(const ItemRecord& record, bool detailed);

} // namespace engine
