// Small helpers over raw page lines shared by the walkers and the listing parsers: marker tests on
// the UTF-8 bytes without copies, and the conversions of the parts actually taken.
#pragma once

#include <string>
#include <string_view>

#include "web/Text.h"

namespace engine::line {

// The line without the bytes of value 32 or less at both ends (web::TrimView, inline: the line
// readers trim every line they look at).
inline std::string_view TrimView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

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

// web::FindText (ASCII letters folded when ignoreCase), answered at once by a byte search when the
// needle's first byte, not a letter, is nowhere in text from `from` on: no match can start there.
size_t FindFrom(std::string_view text, std::string_view needle, size_t from, bool ignoreCase = false);

// Trim, convert, remove every "</a>", then the first ">" only, trim: the text of a link line.
std::string LinkText(std::string_view rawLine);

// The same text as web::CleanLine (trimmed, converted to code page 932, stripped of tags, trimmed
// again), made in one string instead of one per step.
std::string CleanLine(std::string_view rawLine);

// The same text as web::Trim(web::Utf8ToCp932(text)), in one string.
std::string ConvertTrimmed(std::string_view text);

} // namespace engine::line
