// Small text helpers of the item-page parsers: views on trimmed raw lines, cleaned lines and
// comparisons on code page 932 text. Everything else comes from web/Text.h.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "web/Text.h"

#include "web/PageFile.h"

namespace engine::detail {

// The text without the bytes of value 32 or less at both ends (no copy).
using web::TrimView;

// The line trimmed and converted to code page 932.
std::string TrimConvert(std::string_view rawLine);

// Whether the trimmed raw line begins with marker (case-sensitive).
inline bool Begins(std::string_view trimmedLine, std::string_view marker)
{
    return trimmedLine.substr(0, marker.size()) == marker;
}

// Whether the raw line holds marker anywhere (case-sensitive).
inline bool Contains(std::string_view rawLine, std::string_view marker)
{
    return rawLine.find(marker) != std::string_view::npos;
}

// Bytes 2 to 4 (counting from 1) of the trimmed line, as in "</td" -> "/td".
inline std::string_view SecondToFourth(std::string_view trimmedLine)
{
    return trimmedLine.size() > 1 ? trimmedLine.substr(1, 3) : std::string_view{};
}

// Comparisons and numbers on code page 932 text.
using web::DecimalOrZero;
using web::ParseDecimal;
using web::SameTextIgnoreCase;

// Splits raw bytes (a fuzz input, a test page) into lines at CR LF, LF or CR.
web::PageLines SplitLines(std::string_view bytes);

} // namespace engine::detail
