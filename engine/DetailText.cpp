// Small text helpers of the item-page parsers.
#include "engine/DetailText.h"

#include <cstdint>

#include <climits>

#include "web/Text.h"

namespace engine::detail {

namespace {

// These are the code page 932 lead-byte ranges, 0x81–0x9F and 0xE0–0xFC; each such byte starts a
// two-byte character.
bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Trims the raw UTF-8 text first, then converts it to code page 932.
std::string TrimConvert(std::string_view rawLine)
{
    return web::Utf8ToCp932(TrimView(rawLine));
}

std::string Clean(std::string_view rawLine)
{
    // The text is trimmed again after the tags are removed, since what remains may begin or end
    // with spaces.
    const std::string stripped = web::StripTags(TrimConvert(rawLine));
    return std::string(TrimView(stripped));
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Both bytes of a two-byte character are compared exactly. A trail byte such as 0x41 ('A')
        // must not be lowercased, or two different characters could match. A lead byte at the very
        // end is compared alone.
        if (IsLeadByte(static_cast<unsigned char>(a[i]))) {
            if (a[i] != b[i])
                return false;
            if (i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i])
                    return false;
            }
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// Takes an optional sign and then at least one digit, with nothing else allowed, and value is left
// untouched on failure. For a negative number the limit is 2^63, so "-9223372036854775808" parses
// while "9223372036854775808" fails.
bool ParseDecimal(std::string_view text, long long& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size())
        return false;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // The unsigned negation wraps, so a magnitude of 2^63 becomes LLONG_MIN without signed
    // overflow.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Empty text, text that is not a number and any value outside int all give 0, just like "0" does.
int DecimalOrZero(std::string_view text)
{
    long long value = 0;
    if (!ParseDecimal(text, value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

web::PageLines SplitLines(std::string_view bytes)
{
    // The view is copied into an owned string before it is passed to PageLines.
    return web::PageLines(std::string(bytes), SIZE_MAX);
}

} // namespace engine::detail
