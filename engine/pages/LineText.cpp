// Cleaning of the page lines a parser takes. Each text is converted once and then cut in place:
// the same bytes as the web::Text steps one after the other, without a string per step.
#include "engine/pages/LineText.h"

#include <cstring>

#include "web/Text.h"

namespace engine::line {

namespace {

// Removes the bytes of value 32 or less at both ends, as web::Trim.
void TrimInPlace(std::string& text)
{
    const std::string_view trimmed = TrimView(text);
    if (trimmed.size() == text.size())
        return;
    const size_t begin = static_cast<size_t>(trimmed.data() - text.data());
    text.erase(text.begin() + static_cast<std::ptrdiff_t>(begin + trimmed.size()), text.end());
    text.erase(0, begin);
}

// Removes every tag "<[^>]*>", as web::StripTags.
void StripTagsInPlace(std::string& text)
{
    size_t position = 0;
    size_t out = 0;
    for (;;) {
        const size_t open = text.find('<', position);
        if (open == std::string::npos)
            break;
        const size_t close = text.find('>', open + 1);
        if (close == std::string::npos)
            break;
        std::memmove(text.data() + out, text.data() + position, open - position);
        out += open - position;
        position = close + 1;
    }
    if (position == 0)
        return;
    std::memmove(text.data() + out, text.data() + position, text.size() - position);
    text.resize(out + text.size() - position);
}

} // namespace

size_t FindFrom(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    if (!needle.empty() && from < text.size()) {
        // Only the byte itself folds to a byte that is not a letter.
        const char first = needle[0];
        const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
        if (!letter && std::memchr(text.data() + from, first, text.size() - from) == nullptr)
            return std::string::npos;
    }
    return web::FindText(text, needle, from, ignoreCase);
}

namespace {

// Removes the matches of needle (ASCII letters folded) that web::ReplaceAll (all) or
// web::ReplaceFirst would replace by nothing: the same search, from the same places.
void EraseMatches(std::string& text, std::string_view needle, bool all)
{
    size_t match = FindFrom(text, needle, 0, true);
    if (match == std::string::npos)
        return;
    size_t out = match;
    size_t position = match + needle.size();
    for (;;) {
        // The search reads only from position on; the bytes moved land before it.
        match = all ? FindFrom(text, needle, position, true) : std::string::npos;
        const size_t keepEnd = match == std::string::npos ? text.size() : match;
        std::memmove(text.data() + out, text.data() + position, keepEnd - position);
        out += keepEnd - position;
        if (match == std::string::npos)
            break;
        position = match + needle.size();
    }
    text.resize(out);
}

} // namespace

std::string LinkText(std::string_view rawLine)
{
    std::string text = web::Utf8ToCp932(TrimView(rawLine));
    EraseMatches(text, "</a>", true);
    EraseMatches(text, ">", false);
    TrimInPlace(text);
    return text;
}

std::string CleanLine(std::string_view rawLine)
{
    std::string text = web::Utf8ToCp932(TrimView(rawLine));
    StripTagsInPlace(text);
    TrimInPlace(text);
    return text;
}

std::string ConvertTrimmed(std::string_view text)
{
    std::string converted = web::Utf8ToCp932(text);
    TrimInPlace(converted);
    return converted;
}

} // namespace engine::line
