// Reading the next link of a result page's head, without a parser: the head is small and its tags
// are plain, but attributes stand in any order, case and quoting.
#include "engine/pages/today/NextLink.h"

#include <algorithm>

namespace engine {

namespace {

// No tag of a page's head is longer than this; a tag left open cannot make the scan read on for ever.
constexpr size_t kMaxTagBytes = 8192;
// b= values beyond this are no page of any list.
constexpr long long kMaxStart = 1000000000;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// Where the tag `<name` starts at or after from (name followed by a blank, "/" or ">"), or npos.
size_t FindTag(std::string_view page, std::string_view name, size_t from)
{
    for (size_t at = page.find('<', from); at != std::string_view::npos; at = page.find('<', at + 1)) {
        const size_t after = at + 1 + name.size();
        if (after >= page.size())
            return std::string_view::npos;
        if (SameIgnoringCase(page.substr(at + 1, name.size()), name) &&
            (IsSpace(page[after]) || page[after] == '/' || page[after] == '>'))
            return at;
    }
    return std::string_view::npos;
}

struct Attributes
{
    std::optional<std::string_view> rel;
    std::optional<std::string_view> href;
};

// The rel and href attributes of a tag's text after its name (the first of each name counts).
Attributes ReadAttributes(std::string_view tag)
{
    Attributes found;
    size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/'))
            ++i;
        if (i >= tag.size() || tag[i] == '>')
            break;
        const size_t nameStart = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/')
            ++i;
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && IsSpace(tag[i]))
            ++i;
        std::string_view value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && IsSpace(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                const size_t close = tag.find(quote, i);
                const size_t end = close == std::string_view::npos ? tag.size() : close;
                value = tag.substr(i, end - i);
                i = end + 1;
            } else {
                const size_t valueStart = i;
                while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>')
                    ++i;
                value = tag.substr(valueStart, i - valueStart);
            }
        }
        if (SameIgnoringCase(name, "rel") && !found.rel)
            found.rel = value;
        else if (SameIgnoringCase(name, "href") && !found.href)
            found.href = value;
    }
    return found;
}

bool RelNamesNext(std::string_view rel)
{
    size_t i = 0;
    while (i < rel.size()) {
        while (i < rel.size() && IsSpace(rel[i]))
            ++i;
        const size_t start = i;
        while (i < rel.size() && !IsSpace(rel[i]))
            ++i;
        if (SameIgnoringCase(rel.substr(start, i - start), "next"))
            return true;
    }
    return false;
}

// The tag's end: the first ">" outside quotes.
size_t TagEnd(std::string_view page, size_t from)
{
    char quote = 0;
    const size_t limit = std::min(page.size(), from + kMaxTagBytes);
    for (size_t i = from; i < limit; ++i) {
        const char c = page[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::optional<long long> StartOf(std::string_view href)
{
    const size_t question = href.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = href.substr(question + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        // "&amp;" written in the markup is one "&": its "amp;" is no part of the piece.
        if (piece.substr(0, 4) == "amp;")
            piece.remove_prefix(4);
        if (piece.size() > 2 && piece.substr(0, 2) == "b=") {
            long long value = 0;
            for (const char c : piece.substr(2)) {
                if (c < '0' || c > '9')
                    return std::nullopt;
                value = value * 10 + (c - '0');
                if (value > kMaxStart)
                    return std::nullopt;
            }
            if (value < 1)
                return std::nullopt;
            return value;
        }
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

} // namespace

NextLink ReadNextLink(std::string_view page)
{
    NextLink link;
    const size_t body = FindTag(page, "body", 0);
    const std::string_view head = page.substr(0, body);
    for (size_t at = FindTag(head, "link", 0); at != std::string_view::npos; at = FindTag(head, "link", at + 1)) {
        const size_t nameEnd = at + 5;
        const size_t end = TagEnd(head, nameEnd);
        if (end == std::string_view::npos)
            break;
        const Attributes attributes = ReadAttributes(head.substr(nameEnd, end - nameEnd));
        if (!attributes.rel || !RelNamesNext(*attributes.rel))
            continue;
        link.shown = true;
        if (attributes.href)
            link.start = StartOf(*attributes.href);
        return link;
    }
    return link;
}

} // namespace engine
