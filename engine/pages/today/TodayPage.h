// Shared pieces of the readers of today's item pages, sellers' lists and flea-market pages: the
// embedded Next.js document and the value forms the columns take whatever the layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/pages/Numbers.h"

namespace engine {

// The content of the page's first <script id="__NEXT_DATA__"> element, up to the first "</script"
// after it (as a browser ends a script). Empty when the page has no such script or it is not
// closed. A "</script>" written inside one of the document's strings cuts the document there; the
// cut text then is no JSON, and the page reads as not recognised.
std::string_view FindNextData(std::string_view page);

// A text taken from the document as a field value: every control character (line breaks, tabs)
// becomes a blank, the ends are trimmed, the rest converted to code page 932.
std::string FieldText(std::string_view utf8);

// Seconds since 1970-01-01 UTC of an ISO 8601 time "2026-07-27T00:58:02+09:00" (also "Z", no
// seconds, fractions of a second); nothing when the text is not such a time.
std::optional<long long> ParseIsoTime(std::string_view text);

// A moment as the site shows it, in Japan time: "2026.07.27（月）00:58" (code page 932).
std::string JapanDateText(long long unixSeconds);

// An amount of yen grouped by three: "3,440円" (code page 932).
std::string YenText(long long amount);

// The time left until endUnixSeconds as the site's lists show it: "3日", "5時間", "12分" (whole
// units, rounded down; under a minute counts as "1分"), "終了" once the end has passed. Code page 932.
std::string TimeLeftText(long long endUnixSeconds, long long nowUnixSeconds);

} // namespace engine
