// Tolerant accessors over simdjson's DOM: every step checks the type it expects.
#include "engine/pages/today/TodayJson.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/pages/today/TodayPage.h"
#include "web/Text.h"

namespace engine::todayjson {

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of the four hex digits at text[at]; -1 when they are not four hex digits.
long HexAt(std::string_view text, size_t at)
{
    // Checking the bounds first makes an escape cut off at the end of the text read as -1, never
    // past it.
    if (at + 4 > text.size())
        return -1;
    long value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        if (!IsHex(c))
            return -1;
        // OR-ing with 0x20 lowercases A–F, so "00E9" and "00e9" both give 233.
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// The length of the valid UTF-8 sequence at text[at] (a byte of 0x80 or above); 0 when it is not one.
size_t Utf8LengthAt(std::string_view text, size_t at)
{
    // Reading past the end gives 0, which fails the continuation test. A truncated sequence
    // therefore yields 0 instead of touching memory beyond text.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const auto follows = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only encode ASCII in an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = byte(at + 1);
        // No overlong forms, no surrogates.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
            return 0;
        return follows(at + 1) && follows(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = byte(at + 1);
        // Leads from F5 up, and bare continuation bytes, fall through to 0. Here F0 below 90 is
        // overlong and F4 above 8F lies past U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return 0;
        return follows(at + 1) && follows(at + 2) && follows(at + 3) ? 4 : 0;
    }
    return 0;
}

// Whether a number token can be read by a strict parser: finite as a double and, without a
// fraction or exponent, within the 64-bit integer range.
bool NumberInRange(std::string_view token)
{
    // A token without '.', 'e' or 'E' is treated as an integer and checked by its digits. Any
    // other token is checked as a double.
    const bool integral = token.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
        std::string_view digits = token;
        if (!digits.empty() && digits.front() == '-')
            digits.remove_prefix(1);
        // The sign and leading zeros are set aside; the magnitude is then compared with 2^64 − 1.
        // Digit strings of equal length compare like numbers, so "18446744073709551616" fails.
        const size_t first = digits.find_first_not_of('0');
        digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
        constexpr std::string_view kMaxUnsigned = "18446744073709551615";
        return digits.size() < kMaxUnsigned.size() || (digits.size() == kMaxUnsigned.size() && digits <= kMaxUnsigned);
    }
    double value = 0;
    // from_chars fails on 1e400 as out of range. The end check rejects a token it does not wholly
    // consume, such as "1.2.3".
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

} // namespace

// One pass that tracks only whether it is inside a string. Numbers are checked outside strings,
// escapes and control bytes inside them, and all other bytes are copied as they are.
std::string RepairJsonText(std::string_view json)
{
    // The UTF-8 encoding of U+FFFD, written for an invalid byte inside a string.
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(json.size() + 16);
    bool inString = false;
    size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Outside strings such a byte is no JSON: passed over. Inside, valid UTF-8 stays.
            // Outside, a blank takes its place, so that the values on both sides stay apart.
            const size_t length = Utf8LengthAt(json, i);
            if (!inString)
                out += ' ';
            else if (length == 0)
                out += kReplacement;
            else
                out.append(json.substr(i, length));
            i += length == 0 ? 1 : length;
            continue;
        }
        // Outside strings, tab, newline and carriage return stay as JSON whitespace and other
        // control bytes become a blank. Inside strings they are dropped.
        if (u < 0x20) {
            if (!inString)
                out += c == '\t' || c == '\n' || c == '\r' ? c : ' ';
            ++i;
            continue;
        }
        if (inString) {
            if (c == '"') {
                inString = false;
                out += c;
                ++i;
            } else if (c != '\\') {
                out += c;
                ++i;
            } else if (i + 1 >= json.size()) {
                ++i;
            } else if (const char e = json[i + 1]; e == 'u') {
                const long unit = HexAt(json, i + 2);
                if (unit < 0) {
                    out += "\\uFFFD";
                    i += 2;
                    while (i < json.size() && IsHex(json[i]))
                        ++i;
                } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const bool paired = i + 8 <= json.size() && json[i + 6] == '\\' && json[i + 7] == 'u';
                    const long low = paired ? HexAt(json, i + 8) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        out.append(json.substr(i, 12));
                        i += 12;
                    } else {
                        out += "\\uFFFD";
                        // Skipping only the six bytes of a lone high surrogate lets any escape
                        // after it be read on its own next round.
                        i += 6;
                    }
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    out += "\\uFFFD";
                    i += 6;
                } else {
                    out.append(json.substr(i, 6));
                    i += 6;
                }
            } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                out.append(json.substr(i, 2));
                i += 2;
            } else {
                // No such escape: the backslash goes, the character is read on its own.
                ++i;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // The token runs over digits, '.', 'e', 'E', '+' and '-'. A token the strict parser
            // could not read, such as 1e400, becomes null.
            size_t end = i + 1;
            while (end < json.size() && (std::isdigit(static_cast<unsigned char>(json[end])) || json[end] == '.' ||
                                         json[end] == 'e' || json[end] == 'E' || json[end] == '+' || json[end] == '-'))
                ++end;
            const std::string_view token = json.substr(i, end - i);
            if (NumberInRange(token))
                out.append(token);
            else
                out += "null";
            i = end;
        } else {
            // Structural characters and the letters of true, false and null are copied unchanged.
            out += c;
            ++i;
        }
    }
    return out;
}

bool Document::Parse(std::string_view json)
{
    // realloc_if_needed: the text is copied into the parser's padded buffer.
    if (parser_.parse(json.data(), json.size(), true).get(root_) == simdjson::SUCCESS)
        return true;
    // A text that is not JSON as it stands is read as a browser would read it. A clean page never
    // pays for the repair.
    const std::string repaired = RepairJsonText(json);
    // When the repair changed nothing, a second parse would fail the same way, so it is skipped.
    // Comparing sizes first avoids the full comparison in most cases.
    if (repaired.size() == json.size() && repaired == json)
        return false;
    return parser_.parse(repaired.data(), repaired.size(), true).get(root_) == simdjson::SUCCESS;
}

bool IsObject(Element element)
{
    return element.type() == simdjson::dom::element_type::OBJECT;
}

// An empty path returns from itself. A step on a non-object or a missing key ends the walk with
// nullopt.
std::optional<Element> At(Element from, std::initializer_list<std::string_view> path)
{
    Element current = from;
    for (std::string_view key : path) {
        simdjson::dom::object object;
        if (current.get_object().get(object) != simdjson::SUCCESS)
            return std::nullopt;
        if (object.at_key(key).get(current) != simdjson::SUCCESS)
            return std::nullopt;
    }
    return current;
}

std::optional<std::string_view> AsString(Element element)
{
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return text;
}

// A string such as "12" is not an integer here.
std::optional<long long> AsInteger(Element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::INT64: {
        int64_t value = 0;
        if (element.get_int64().get(value) == simdjson::SUCCESS)
            return static_cast<long long>(value);
        return std::nullopt;
    }
    case element_type::UINT64: {
        uint64_t value = 0;
        if (element.get_uint64().get(value) == simdjson::SUCCESS &&
            value <= static_cast<uint64_t>(std::numeric_limits<long long>::max()))
            return static_cast<long long>(value);
        return std::nullopt;
    }
    case element_type::DOUBLE: {
        double value = 0;
        // 2^63 and beyond do not convert.
        if (element.get_double().get(value) == simdjson::SUCCESS && std::isfinite(value) && value > -9.2e18 &&
            value < 9.2e18)
            return static_cast<long long>(value);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> StringAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    return element ? AsString(*element) : std::nullopt;
}

std::optional<long long> IntegerAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    return element ? AsInteger(*element) : std::nullopt;
}

// Any numeric type is read as a double; a non-finite result is absent.
std::optional<double> NumberAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    if (!element || !element->is_number())
        return std::nullopt;
    double value = 0;
    if (element->get_double().get(value) != simdjson::SUCCESS || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Only JSON true and false count; the string "true" reads as absent.
std::optional<bool> BoolAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    bool value = false;
    if (!element || element->get_bool().get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<Array> ArrayAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    Array array;
    if (!element || element->get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    return array;
}

// Steps whose id is 0, as a number or as the text "0", are skipped, as are steps without a string
// name or whose name converts to empty text. [{id:0},{id:1,name:"A"},{id:2,name:"B"}] gives "A ＞
// B"; a missing or non-array path gives empty text.
std::string CategoryNamesAt(Element from, std::initializer_list<std::string_view> path)
{
    static const std::string separator = web::Sjis(" ＞ ");
    std::string names;
    const auto steps = ArrayAt(from, path);
    if (!steps)
        return names;
    for (Element step : *steps) {
        if (const auto id = At(step, {"id"})) {
            const auto number = AsInteger(*id);
            const auto text = AsString(*id);
            if ((number && *number == 0) || (text && *text == "0"))
                continue;
        }
        const auto name = StringAt(step, {"name"});
        if (!name)
            continue;
        const std::string converted = FieldText(*name);
        if (converted.empty())
            continue;
        if (!names.empty())
            names += separator;
        names += converted;
    }
    return names;
}

} // namespace engine::todayjson
