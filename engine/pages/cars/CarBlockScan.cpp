// The byte scans that find the car table's blocks: the a__title class name, then the div.a that holds it.
#include "engine/pages/cars/CarBlockScan.h"

#include <algorithm>
#include <cstring>

#include "engine/pages/today/HtmlFragment.h"
#include "web/Text.h"

namespace engine {

namespace {

// How far back from a title its block's div.a is looked for.
constexpr size_t kMaxLookBack = 16 * 1024;
// How far back from a class name the start of its tag is looked for.
constexpr size_t kMaxTagBytes = 4096;

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// The last class name met by the scan for blocks and the tag that holds it, so that the bytes
// before a class name are looked through once however many class names follow without a tag
// between them.
struct LastTag
{
    size_t hit = std::string_view::npos;
    size_t tagStart = std::string_view::npos;
};

// The '<' of the tag that holds position, or npos when position is not inside a tag.
size_t TagStartBefore(std::string_view page, size_t position, LastTag& last)
{
    const size_t limit = position > kMaxTagBytes ? position - kMaxTagBytes : 0;
    const bool afterLast = last.hit != std::string_view::npos && last.hit < position && last.hit > limit;
    const size_t stop = afterLast ? last.hit : limit;
    size_t tagStart = std::string_view::npos;
    size_t i = position;
    for (; i > stop; --i) {
        const char c = page[i - 1];
        if (c == '<') {
            tagStart = i - 1;
            break;
        }
        if (c == '>')
            break;
    }
    if (i == stop && afterLast)
        tagStart = last.tagStart; // no tag boundary since the last class name: the same tag, or none
    last = LastTag{position, tagStart};
    return tagStart;
}

// The value of the class attribute of the tag starting at tagStart (empty when it has none).
std::string_view ClassOfTag(std::string_view page, size_t tagStart)
{
    const size_t limit = std::min(page.size(), tagStart + kMaxTagBytes);
    size_t i = tagStart + 1;
    while (i < limit && !IsBlank(page[i]) && page[i] != '>')
        ++i;
    // An unquoted '<' ends a broken tag, as it ends the class name search.
    while (i < limit && page[i] != '>' && page[i] != '<') {
        while (i < limit && (IsBlank(page[i]) || page[i] == '/'))
            ++i;
        const size_t nameStart = i;
        while (i < limit && !IsBlank(page[i]) && page[i] != '=' && page[i] != '>' && page[i] != '<')
            ++i;
        const std::string_view name = page.substr(nameStart, i - nameStart);
        while (i < limit && IsBlank(page[i]))
            ++i;
        std::string_view value;
        if (i < limit && page[i] == '=') {
            ++i;
            while (i < limit && IsBlank(page[i]))
                ++i;
            if (i < limit && (page[i] == '"' || page[i] == '\'')) {
                const char quote = page[i++];
                const size_t valueStart = i;
                while (i < limit && page[i] != quote)
                    ++i;
                value = page.substr(valueStart, i - valueStart);
                if (i < limit)
                    ++i;
            } else {
                const size_t valueStart = i;
                while (i < limit && !IsBlank(page[i]) && page[i] != '>' && page[i] != '<')
                    ++i;
                value = page.substr(valueStart, i - valueStart);
            }
        }
        if (name.size() == 5 && web::SameTextIgnoreCase(name, "class"))
            return value;
        if (name.empty() && i < limit && page[i] != '>' && page[i] != '<')
            ++i; // a stray "=" or quote
    }
    return {};
}

bool IsDivTag(std::string_view page, size_t tagStart)
{
    return tagStart + 4 < page.size() && web::FoldAscii(page[tagStart + 1]) == 'd' &&
           web::FoldAscii(page[tagStart + 2]) == 'i' && web::FoldAscii(page[tagStart + 3]) == 'v' &&
           (IsBlank(page[tagStart + 4]) || page[tagStart + 4] == '>');
}

// The start of the div.a that holds the tag at from: the nearest one before it, but after floor.
size_t EnclosingBlock(std::string_view page, size_t from, size_t floor)
{
    const size_t limit = std::max(floor, from > kMaxLookBack ? from - kMaxLookBack : 0);
    for (size_t end = from; end > limit;) {
        const void* hit = memrchr(page.data() + limit, '<', end - limit);
        if (hit == nullptr)
            break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - page.data());
        if (IsDivTag(page, at) && html::HasClass(ClassOfTag(page, at), "a"))
            return at;
        end = at;
    }
    return std::string_view::npos;
}

// The next "a__title" at or after from: '_' is rare enough in a page for memchr to find the
// candidates faster than a search for the whole word.
size_t FindTitleClass(std::string_view page, size_t from)
{
    constexpr std::string_view rest = "__title";
    while (from + 1 < page.size()) {
        const void* hit = std::memchr(page.data() + from + 1, '_', page.size() - from - 1);
        if (hit == nullptr)
            break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - page.data());
        if (page[at - 1] == 'a' && page.substr(at, rest.size()) == rest)
            return at - 1;
        from = at;
    }
    return std::string_view::npos;
}

} // namespace

std::vector<size_t> FindBlockStarts(std::string_view page, size_t atMost)
{
    constexpr std::string_view title = "a__title";
    std::vector<size_t> starts;
    // Every byte before floor has been looked through for a block start: each search for one
    // begins where the last ended, so the scan stays linear whatever the page holds.
    size_t floor = 0;
    LastTag last;
    size_t classTag = std::string_view::npos;
    std::string_view classes;
    for (size_t hit = FindTitleClass(page, 0); hit != std::string_view::npos && starts.size() < atMost;
         hit = FindTitleClass(page, hit + title.size())) {
        const size_t tagStart = TagStartBefore(page, hit, last);
        if (tagStart == std::string_view::npos || tagStart < floor)
            continue;
        if (tagStart != classTag) {
            classTag = tagStart;
            classes = ClassOfTag(page, tagStart);
        }
        if (!html::HasClass(classes, title))
            continue;
        const size_t start = EnclosingBlock(page, tagStart, floor);
        floor = tagStart + 1;
        if (start != std::string_view::npos)
            starts.push_back(start);
    }
    return starts;
}

} // namespace engine
