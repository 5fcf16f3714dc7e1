#include "engine/pages/today/PageScan.h"

#include <cstring>

#include "engine/pages/LineText.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine::pagescan {

namespace {

using line::Contains;
using line::IsKind;

// How far back from a class name the start of its tag is looked for.
constexpr size_t kMaxTagBytes = 4096;

// The item start line of the line markup holds the image block's div alone; today's layout puts
// the image link's "<a" on the same line.
bool HoldsLinkTag(std::string_view trimmed)
{
    for (size_t at = trimmed.find('<', 1); at != std::string_view::npos; at = trimmed.find('<', at + 1)) {
        if (at + 1 < trimmed.size() && web::FoldAscii(trimmed[at + 1]) == 'a' &&
            (at + 2 == trimmed.size() || IsBlank(trimmed[at + 2]) || trimmed[at + 2] == '>'))
            return true;
    }
    return false;
}

} // namespace

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (web::FoldAscii(text[i]) != lower[i])
            return false;
    }
    return true;
}

size_t Find(std::string_view text, std::string_view needle, size_t from)
{
    if (from >= text.size() || needle.empty() || needle.size() > text.size() - from)
        return std::string_view::npos;
    // The needles are class names and markers whose first byte is rare in a page: memchr to each
    // place that byte stands, then a compare. A page where it is not rare (false starts more than
    // one in kFalseStartSpacing bytes) goes on with memmem, whose time stays linear whatever the bytes.
    constexpr size_t kFalseStartSpacing = 32;
    const char* const begin = text.data();
    const char* position = begin + from;
    const char* const last = begin + (text.size() - needle.size());
    size_t falseStarts = 0;
    while (position <= last) {
        const void* first = std::memchr(position, needle[0], static_cast<size_t>(last - position) + 1);
        if (first == nullptr)
            return std::string_view::npos;
        const char* const candidate = static_cast<const char*>(first);
        if (std::memcmp(candidate + 1, needle.data() + 1, needle.size() - 1) == 0)
            return static_cast<size_t>(candidate - begin);
        position = candidate + 1;
        if (++falseStarts > 64 && falseStarts * kFalseStartSpacing > static_cast<size_t>(position - begin) - from) {
            const void* hit =
                memmem(position, static_cast<size_t>(begin + text.size() - position), needle.data(), needle.size());
            return hit == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(hit) - begin);
        }
    }
    return std::string_view::npos;
}

// The '<' of the tag that holds position, or npos when position is not inside a tag.
size_t TagStartBefore(std::string_view page, size_t position)
{
    const size_t limit = position > kMaxTagBytes ? position - kMaxTagBytes : 0;
    for (size_t i = position; i > limit; --i) {
        const char c = page[i - 1];
        if (c == '<')
            return i - 1;
        if (c == '>')
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// True when the class name at position is a value of the class attribute of the tag at tagStart.
bool InClassAttribute(std::string_view page, size_t tagStart, size_t position)
{
    size_t i = position;
    while (i > tagStart && page[i - 1] != '"' && page[i - 1] != '\'' && page[i - 1] != '=' && page[i - 1] != '<')
        --i;
    if (i > tagStart && (page[i - 1] == '"' || page[i - 1] == '\''))
        --i;
    while (i > tagStart && IsBlank(page[i - 1]))
        --i;
    if (i == tagStart || page[i - 1] != '=')
        return false;
    --i;
    while (i > tagStart && IsBlank(page[i - 1]))
        --i;
    constexpr std::string_view name = "class";
    if (i < tagStart + name.size() + 1 || !EqualsIgnoringCase(page.substr(i - name.size(), name.size()), name))
        return false;
    return IsBlank(page[i - name.size() - 1]);
}

// The start of every <li> whose class names "Product": one result card each, in page order.
std::vector<size_t> FindCardStarts(std::string_view page, size_t atMost)
{
    constexpr std::string_view token = "Product";
    std::vector<size_t> starts;
    for (size_t hit = Find(page, token); hit != std::string_view::npos && starts.size() < atMost;
         hit = Find(page, token, hit + token.size())) {
        const size_t after = hit + token.size();
        if (after < page.size() && !IsBlank(page[after]) && page[after] != '"' && page[after] != '\'' &&
            page[after] != '>' && page[after] != '/')
            continue;
        if (hit == 0)
            continue;
        const char before = page[hit - 1];
        if (!IsBlank(before) && before != '"' && before != '\'' && before != '=')
            continue;
        const size_t tagStart = TagStartBefore(page, hit);
        if (tagStart == std::string_view::npos || tagStart + 3 >= page.size())
            continue;
        if (web::FoldAscii(page[tagStart + 1]) != 'l' || web::FoldAscii(page[tagStart + 2]) != 'i' ||
            !IsBlank(page[tagStart + 3]))
            continue;
        if (!InClassAttribute(page, tagStart, hit))
            continue;
        if (starts.empty() || starts.back() != tagStart)
            starts.push_back(tagStart);
    }
    return starts;
}

// Lines end at CR LF, LF or CR, as the walker splits them.
size_t LineEnd(std::string_view page, size_t from)
{
    const size_t lf = page.find('\n', from);
    const size_t limit = lf == std::string_view::npos ? page.size() : lf;
    const void* cr = std::memchr(page.data() + from, '\r', limit - from);
    return cr == nullptr ? limit : static_cast<size_t>(static_cast<const char*>(cr) - page.data());
}

size_t LineStart(std::string_view page, size_t position)
{
    while (position > 0 && page[position - 1] != '\n' && page[position - 1] != '\r')
        --position;
    return position;
}

// True when an item block of the line markup holds an item link the line reader takes: an "hre"
// line on the item-page or flea-market host below a start line of that markup.
bool HasLineMarkupItems(std::string_view page)
{
    const size_t first = Find(page, "Product__image");
    if (first == std::string_view::npos)
        return false;
    bool inBlock = false;
    for (size_t begin = LineStart(page, first); begin < page.size();) {
        const size_t end = LineEnd(page, begin);
        const std::string_view rawLine = page.substr(begin, end - begin);
        const std::string_view trimmed = line::TrimView(rawLine);
        if (IsKind(trimmed, "<di") && Contains(rawLine, "Product__image")) {
            inBlock = !HoldsLinkTag(trimmed);
        } else if (IsKind(trimmed, "<li") && Contains(rawLine, "\"Product\"")) {
            inBlock = false;
        } else if (inBlock && IsKind(trimmed, "hre") &&
                   (Contains(rawLine, web::hosts::kItemPageFragment) ||
                    Contains(rawLine, web::hosts::kTodayItemPageFragment) ||
                    Contains(rawLine, web::hosts::kFleaMarketFragment)) &&
                   !Contains(rawLine, "/user/") && !Contains(rawLine, "/seller/")) {
            return true;
        }
        if (!inBlock) {
            // Outside a block only a line holding "Product__image" can open one: the lines up to
            // the next such line change nothing (today's cards keep the scan here all the way).
            const size_t next = Find(page, "Product__image", end);
            if (next == std::string_view::npos)
                return false;
            begin = LineStart(page, next);
            continue;
        }
        begin = end + 1;
        if (end < page.size() && page[end] == '\r' && begin < page.size() && page[begin] == '\n')
            ++begin;
    }
    return false;
}

// A count line of the line markup: a span line carrying Tab__subText or Info__subText.
bool HasLineMarkupCountLine(std::string_view page)
{
    for (const std::string_view marker : {std::string_view("Tab__subText"), std::string_view("Info__subText")}) {
        for (size_t hit = Find(page, marker); hit != std::string_view::npos; hit = Find(page, marker, hit + 1)) {
            const size_t begin = LineStart(page, hit);
            const std::string_view trimmed = line::TrimView(page.substr(begin, LineEnd(page, begin) - begin));
            if (IsKind(trimmed, "<sp"))
                return true;
        }
    }
    return false;
}

} // namespace engine::pagescan
