// Plain byte scans over a whole page (no parser): where the result cards start, where lines begin
// and end, and the marks of the 2020 line markup that tell the page's layout apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::pagescan {

bool IsBlank(char c);
// text equals lower with ASCII letters folded (lower is lower case).
bool EqualsIgnoringCase(std::string_view text, std::string_view lower);
// The first position of needle at or after from; npos when none.
size_t Find(std::string_view text, std::string_view needle, size_t from = 0);
// The '<' of the tag that holds position, or npos when position is not inside a tag.
size_t TagStartBefore(std::string_view page, size_t position);
// True when the class name at position is a value of the class attribute of the tag at tagStart.
bool InClassAttribute(std::string_view page, size_t tagStart, size_t position);
// The start of every <li> whose class names "Product": one result card each, in page order.
std::vector<size_t> FindCardStarts(std::string_view page, size_t atMost = SIZE_MAX);
// Lines end at CR LF, LF or CR, as the walker splits them.
size_t LineEnd(std::string_view page, size_t from);
size_t LineStart(std::string_view page, size_t position);
// True when an item block of the line markup holds an item link the line reader takes.
bool HasLineMarkupItems(std::string_view page);
// A count line of the line markup: a span line carrying Tab__subText or Info__subText.
bool HasLineMarkupCountLine(std::string_view page);

} // namespace engine::pagescan
