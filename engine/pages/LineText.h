// Small helpers over raw page lines shared by the walkers and the listing parsers: marker tests on
// the UTF-8 bytes without copies, and the conversions of the parts actually taken.
#pragma once

#include <string>
#include <string_view>

#include "web/Text.h"

namespace engine::line {

// The line without the bytes of value 32 or less at both ends.
using web::TrimView;

// The kind of a line: its trimmed text begins with the three-byte kind ("<di", "dat", ...).
inline bool IsKind(std::string_view trimmed, std::string_view kind)
{
    return trimmed.substr(0, 3) == kind;
}

// The trimmed text's second to fourth bytes are these ("/li", "/dd").
inline bool HasInnerKind(std::string_view trimmed, std::string_view inner)
{
    return trimmed.size() >= 4 && trimmed.substr(1, 3) == inner;
}

inline bool Contains(std::string_view text, std::string_view marker)
{
    return text.find(marker) != std::string_view::npos;
}

// The part after the first double quote up to the next one; false when there are not two.
inline bool QuotedValue(std::string_view text, std::string_view& value)
{
    const size_t open = text.find('"');
    if (open == std::string_view::npos)
        return false;
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
        return false;
    value = text.substr(open + 1, close - open - 1);
    return true;
}

// Trim, convert, remove every "</a>", then the first ">" only, trim: the text of a link line.
std::string LinkText(std::string_view rawLine);

} // namespace engine::line
