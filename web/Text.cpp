// Text helpers over byte strings: trimming, tags, splitting and the double-byte aware search and
// replace (the code page 932 conversions are in Cp932.cpp).
#include "web/Text.h"

#include <climits>
#include <vector>

namespace web {

namespace {

// Length of the code page 932 character starting at pos (1 or 2; 1 for a lead byte at the end).
size_t CharLength(std::string_view text, size_t pos)
{
    // A lead byte in the last position counts as one byte, so a boundary walk stepping by this
    // length stops exactly at text.size() and never runs past it.
    return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

bool IsAsciiLetter(char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Compares needle with text at pos, folding ASCII letters only where they stand as single-byte
// characters of the needle (the trail byte of a double-byte character is compared exactly).
bool MatchesFolded(std::string_view text, size_t pos, std::string_view needle)
{
    for (size_t i = 0; i < needle.size(); ++i) {
        const char want = needle[i];
        const char have = text[pos + i];
        // A lead byte pairs with the byte after it, and both are compared exactly. For a needle
        // 0x82 'A', the text 0x82 'a' therefore fails even though a plain fold would make the
        // second bytes equal.
        if (IsLeadByte(static_cast<unsigned char>(want)) && i + 1 < needle.size()) {
            if (have != want || text[pos + i + 1] != needle[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(have) != FoldAscii(want)) {
            return false;
        }
    }
    return true;
}

// Finds needle at or after from, where from is the start of a character. A candidate found by the
// byte search counts only when it starts a character; boundaries are tracked from `from` onward,
// so a whole scan stays linear.
size_t FindCharAligned(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    // Written as a subtraction so that from + needle.size() cannot overflow. A from beyond the end
    // gives npos.
    if (from > text.size() || needle.size() > text.size() - from)
        return std::string::npos;
    if (needle.empty())
        return from;

    // Folding is used only when the needle holds an ASCII letter. Otherwise an exact byte search
    // gives the same answer, and the faster std::string find is used.
    bool folded = false;
    if (ignoreCase) {
        for (char byte : needle)
            folded = folded || IsAsciiLetter(byte);
    }

    // boundary is always the start of a character and only moves forward. candidate also only
    // grows, so each byte is visited a bounded number of times.
    size_t boundary = from;
    size_t candidate = from;
    const size_t last = text.size() - needle.size();
    while (candidate <= last) {
        if (folded) {
            // needle[0] may be a lead byte. FoldAscii leaves it unchanged, so the scan still finds
            // it.
            const char first = FoldAscii(needle[0]);
            while (candidate <= last && FoldAscii(text[candidate]) != first)
                ++candidate;
            if (candidate > last)
                return std::string::npos;
        } else {
            candidate = text.find(needle, candidate);
            if (candidate == std::string::npos)
                return std::string::npos;
        }
        // If the walk steps over candidate, the candidate is a trail byte. For text 0x82 'A' 'B'
        // and needle "AB", find returns 1, but boundary jumps from 0 to 2, so the match is
        // rejected.
        while (boundary < candidate)
            boundary += CharLength(text, boundary);
        if (boundary == candidate && (!folded || MatchesFolded(text, candidate, needle)))
            return candidate;
        // boundary may already be ahead of the next candidate. In that case the next check simply
        // compares the two again.
        ++candidate;
    }
    return std::string::npos;
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase, bool all)
{
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (from.empty())
        return std::string(text);
    std::string result;
    size_t position = 0;
    size_t match = FindCharAligned(text, from, 0, ignoreCase);
    if (match == std::string::npos)
        return std::string(text);
    // Room for four growing replacements. For example, replacing 2 bytes with 5 reserves
    // text.size() + 12.
    result.reserve(text.size() + (to.size() > from.size() ? to.size() - from.size() : 0) * 4);
    while (match != std::string::npos) {
        result.append(text.substr(position, match - position));
        result.append(to);
        // The search resumes behind the replaced span in the input, so inserted text is never
        // searched again. This holds even when `to` contains `from`.
        position = match + from.size();
        if (!all)
            break;
        match = FindCharAligned(text, from, position, ignoreCase);
    }
    result.append(text.substr(position));
    return result;
}

} // namespace

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Bytes up to 32 cover the space and all control bytes. The unsigned cast keeps bytes 0x80 and
    // above, including double-byte characters.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text)
{
    return std::string(TrimView(text));
}

std::string StripTags(std::string_view text)
{
    std::string result;
    size_t position = 0;
    for (;;) {
        const size_t open = text.find('<', position);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find('>', open + 1);
        // An unclosed '<' ends the stripping, and the rest is kept as is: "a<b" stays "a<b".
        if (close == std::string_view::npos)
            break;
        if (result.empty())
            result.reserve(text.size());
        result.append(text.substr(position, open - position));
        position = close + 1;
    }
    result.append(text.substr(position));
    return result;
}

std::string CleanLine(std::string_view rawLine)
{
    // Trimmed again because removing tags can leave whitespace at either end.
    return Trim(StripTags(Utf8ToCp932(TrimView(rawLine))));
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool ParseDecimal(std::string_view text, long long& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // An empty text or a lone sign fails. Any non-digit, including a space, also fails, and value
    // is then left untouched.
    if (pos == text.size())
        return false;
    unsigned long long magnitude = 0;
    // A negative number may reach LLONG_MAX + 1, so that LLONG_MIN parses.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Equivalent to magnitude * 10 + digit > limit, but without overflow. With a positive
        // limit and magnitude 922337203685477580, digit 7 gives LLONG_MAX, while digit 8 fails.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negates in unsigned arithmetic, so LLONG_MIN's magnitude 2^63 needs no signed negation.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

int DecimalOrZero(std::string_view text)
{
    long long value = 0;
    // Invalid text and values outside int both give 0, which is indistinguishable from a real "0".
    if (!ParseDecimal(text, value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces)
{
    // With no delimiter, the whole text is one piece; empty text adds nothing.
    if (delimiter.empty()) {
        if (!text.empty())
            pieces.emplace_back(text);
        return;
    }
    size_t position = 0;
    while (position < text.size()) {
        const size_t match = FindCharAligned(text, delimiter, position, false);
        if (match == std::string::npos) {
            pieces.emplace_back(text.substr(position));
            return;
        }
        // Adjacent, leading and trailing delimiters add no empty pieces: "a,,b" split on "," gives
        // "a" and "b".
        if (match > position)
            pieces.emplace_back(text.substr(position, match - position));
        position = match + delimiter.size();
    }
}

size_t FindText(std::string_view text, std::string_view needle, size_t from, bool ignoreCase)
{
    return FindCharAligned(text, needle, from, ignoreCase);
}

bool ContainsText(std::string_view text, std::string_view needle, bool ignoreCase)
{
    return FindCharAligned(text, needle, 0, ignoreCase) != std::string::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase)
{
    return Replace(text, from, to, ignoreCase, true);
}

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase)
{
    return Replace(text, from, to, ignoreCase, false);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text, so a prefix longer than the text compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string Sjis(std::string_view utf8Literal)
{
    // Converts on every call. It runs only once when the caller keeps the result in a static.
    return Utf8ToCp932(utf8Literal);
}

} // namespace web
