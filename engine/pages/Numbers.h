// The numbers of every markup: the one reader of announced counts and the one grouping of digits.
#pragma once

#include <string>

namespace engine {

// The number a count text announces (code page 932, tags removed): "142件", "1,234件",
// "20件の検索結果" on result pages, "8件" on sellers' lists (which must show "件"). 0 when the text
// is not a plain number; INT_MAX when it is larger than any int.
int ParseAnnouncedCount(std::string text, bool sellerMode);

// A number grouped by three: "12,345", "-1,000".
std::string GroupedNumber(long long value);

} // namespace engine
