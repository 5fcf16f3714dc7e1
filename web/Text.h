// Text helpers over byte strings: trimming, tag stripping, splitting, code page 932 conversion and
// the double-byte aware search and replace that the parsers use on code page 932 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// Whether byte opens a double-byte character of code page 932.
constexpr bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The ASCII capital letters as small ones; every other byte unchanged.
constexpr char FoldAscii(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Whole-text equality of code page 932 texts, folding ASCII letters only; the second byte of a
// double-byte character is compared exactly, since many of them have the values of ASCII letters.
bool SameTextIgnoreCase(std::string_view a, std::string_view b);

// A whole text of decimal digits with an optional sign that fits in a long long; false otherwise.
bool ParseDecimal(std::string_view text, long long& value);

// A decimal text read as an int, 0 when it is not one.
int DecimalOrZero(std::string_view text);

// Removes every byte of value 32 or less from both ends.
std::string Trim(std::string_view text);
// The same without a copy: a view into text.
std::string_view TrimView(std::string_view text);

// UTF-8 to code page 932: a character that code page 932 cannot hold, and every byte of invalid
// UTF-8, becomes "?"; the rest of the text survives.
std::string Utf8ToCp932(std::string_view utf8);
// UTF-8 to code page 932 without any substitution: nullopt when the text is not valid UTF-8 or
// holds a character code page 932 cannot hold. For input that must reach the site as typed.
std::optional<std::string> Utf8ToCp932Exact(std::string_view utf8);
// Code page 932 to UTF-8 (for the window's and the command line's edges). Invalid bytes become "?".
std::string Cp932ToUtf8(std::string_view cp932);
// The conversions above go through tables that iconv fills once per process, one character at a
// time; these two run the whole text through iconv instead. Same bytes, a few times slower: kept
// as the reference the tables are held against.
std::string Utf8ToCp932ByIconv(std::string_view utf8);
std::string Cp932ToUtf8ByIconv(std::string_view cp932);

// Removes every tag "<[^>]*>" (a tag is replaced by nothing).
std::string StripTags(std::string_view text);

// The text of a raw UTF-8 page line: trimmed, converted to code page 932, stripped of tags and
// trimmed again.
std::string CleanLine(std::string_view rawLine);

// Appends the non-empty pieces of text between occurrences of delimiter to pieces. Code page 932
// aware: a match never starts on the second byte of a double-byte character.
void SplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces);

// Double-byte aware search in code page 932 text; ignoreCase folds ASCII letters only.
// from is taken to be the start of a character (0, or a position just behind an earlier match).
// Returns std::string::npos when not found. Raw UTF-8 page lines need no such care: search them
// with std::string_view::find.
size_t FindText(std::string_view text, std::string_view needle, size_t from = 0, bool ignoreCase = false);
bool ContainsText(std::string_view text, std::string_view needle, bool ignoreCase = false);
// Replaces every occurrence (one left-to-right pass) / only the first occurrence.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase = true);
std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase = true);

// True when the first bytes of text equal prefix.
bool StartsWith(std::string_view text, std::string_view prefix);

// The code page 932 form of a UTF-8 literal, converted once and kept (for markers and labels).
// Usage: static const std::string label = web::Sjis("個数");
std::string Sjis(std::string_view utf8Literal);

} // namespace web
