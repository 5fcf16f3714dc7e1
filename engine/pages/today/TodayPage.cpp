// The embedded Next.js document of today's pages, and the value forms shared by their readers.
#include "engine/pages/today/TodayPage.h"

#include <cstdio>

#include "web/Text.h"

namespace engine {

namespace {

// A match of this marker counts only where IsScriptId finds it as the id value of a script tag.
constexpr std::string_view kNextDataId = "__NEXT_DATA__";
// How far back from the id the "<script" of its tag may stand.
constexpr size_t kTagLookBack = 512;
constexpr long long kSecondsPerDay = 86400;
// UTC+9. It is used both to read times that have no zone and to print Japan dates.
constexpr long long kJapanOffsetSeconds = 9 * 3600;

// ASCII letters are compared case-insensitively. A text shorter than the prefix never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (web::FoldAscii(text[i]) != web::FoldAscii(prefix[i]))
            return false;
    }
    return true;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether the marker at pos is the id of a script tag: <script ... id="__NEXT_DATA__" ...>.
bool IsScriptId(std::string_view page, size_t pos)
{
    // The tag's '<' is searched for only in the last kTagLookBack bytes before the marker. A
    // script tag whose id stands further in is not found.
    const size_t from = pos > kTagLookBack ? pos - kTagLookBack : 0;
    const size_t open = page.substr(from, pos - from).rfind('<');
    if (open == std::string_view::npos)
        return false;
    const std::string_view tag = page.substr(from + open, pos - from - open);
    // A '>' between the '<' and the marker means the marker lies outside that tag, for instance in
    // a script's text, so it is rejected.
    if (tag.find('>') != std::string_view::npos || !StartsWithNoCase(tag, "<script"))
        return false;
    // The blank required before the attribute keeps data-id="__NEXT_DATA__" from counting, because
    // the byte before id= is then '-'.
    for (std::string_view attribute : {"id=\"", "id='", "id="}) {
        // The attribute stands after a blank, a tab or a line break.
        if (EndsWith(tag, attribute) && tag.size() > attribute.size() &&
            static_cast<unsigned char>(tag[tag.size() - attribute.size() - 1]) <= ' ')
            return true;
    }
    return false;
}

// Returns the position of the first "</" from the given position onward that opens a script
// closing tag, in any letter case. Other closing tags are stepped over.
size_t FindScriptEnd(std::string_view page, size_t from)
{
    for (size_t pos = page.find("</", from); pos != std::string_view::npos; pos = page.find("</", pos + 2)) {
        if (StartsWithNoCase(page.substr(pos), "</script"))
            return pos;
    }
    return std::string_view::npos;
}

// Divides and rounds toward minus infinity. FloorDiv(-7, 2) is -4 where plain division gives -3.
// The era steps below need this for negative inputs.
long long FloorDiv(long long a, long long b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so that the leap day falls at the end of the year. January and
    // February therefore belong to the year before.
    y -= m <= 2;
    const long long era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Gives the day of the year counted from March 1. March 1 gives 0; January 1 (m + 9 = 10)
    // gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For the epoch's date: y = 1969, era 4, yoe 369, doy 306, doe 135080. Adding 584388 gives
    // 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: day 0 gives back the epoch's year, month and day.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

// Reads exactly count decimal digits starting at pos into value. It returns false if the text is
// too short or any byte is not a digit; value may then hold a partial number.
bool Digits(std::string_view text, size_t pos, size_t count, unsigned& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

unsigned DaysInMonth(long long year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

// The first marker that passes IsScriptId decides the result; later markers are not tried. The
// result is empty when that tag or its script never closes.
std::string_view FindNextData(std::string_view page)
{
    for (size_t pos = page.find(kNextDataId); pos != std::string_view::npos;
         pos = page.find(kNextDataId, pos + kNextDataId.size())) {
        if (!IsScriptId(page, pos))
            continue;
        // The first '>' after the marker ends the tag, stepping over the id's closing quote and
        // any later attributes.
        const size_t tagEnd = page.find('>', pos + kNextDataId.size());
        if (tagEnd == std::string_view::npos)
            return {};
        const size_t end = FindScriptEnd(page, tagEnd + 1);
        if (end == std::string_view::npos)
            return {};
        return page.substr(tagEnd + 1, end - tagEnd - 1);
    }
    return {};
}

// Control bytes become blanks before the ends are trimmed, so a line break inside a value leaves
// no break in the field. Inner runs of blanks are not merged.
std::string FieldText(std::string_view utf8)
{
    std::string text(utf8);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return web::Utf8ToCp932(web::TrimView(text));
}

std::optional<long long> ParseIsoTime(std::string_view text)
{
    text = web::TrimView(text);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The first 16 bytes must be a date, a 'T' or a blank, then hours and minutes. Seconds, a
    // fraction and a zone may follow.
    if (!Digits(text, 0, 4, year) || text.size() < 16 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != ' ') ||
        !Digits(text, 11, 2, hour) || text[13] != ':' || !Digits(text, 14, 2, minute))
        return std::nullopt;
    size_t pos = 16;
    if (pos < text.size() && text[pos] == ':') {
        if (!Digits(text, pos + 1, 2, second))
            return std::nullopt;
        pos += 3;
        // Fraction digits are skipped, not rounded.
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            ++pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
        }
    }
    // A second of 60 is accepted as a leap second; it comes out equal to the next minute's first
    // second.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // The site's times carry +09:00; one without a zone is taken as Japan time.
    long long offset = kJapanOffsetSeconds;
    // Accepted zones are Z, ±hh, ±hhmm and ±hh:mm. Any other trailing text makes the whole time
    // invalid.
    if (pos < text.size()) {
        const std::string_view zone = text.substr(pos);
        unsigned zoneHours = 0, zoneMinutes = 0;
        if (zone == "Z") {
            offset = 0;
        } else if ((zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 2, zoneHours) &&
                   ((zone.size() == 6 && zone[3] == ':' && Digits(zone, 4, 2, zoneMinutes)) ||
                    (zone.size() == 5 && Digits(zone, 3, 2, zoneMinutes)) || zone.size() == 3) &&
                   zoneHours < 24 && zoneMinutes < 60) {
            offset = (zone[0] == '-' ? -1 : 1) * static_cast<long long>(zoneHours * 3600 + zoneMinutes * 60);
        } else {
            return std::nullopt;
        }
    }
    const long long local = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600LL + minute * 60LL + second;
    // Local time minus the offset is UTC. 10:00 at +09:00 gives 01:00 UTC, in seconds since the
    // epoch.
    return local - offset;
}

std::string JapanDateText(long long unixSeconds)
{
    static const char* const weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    const long long local = unixSeconds + kJapanOffsetSeconds;
    // FloorDiv keeps secondOfDay within 0..86399 even for times before the epoch.
    const long long days = FloorDiv(local, kSecondsPerDay);
    const long long secondOfDay = local - days * kSecondsPerDay;
    long long year = 0;
    unsigned month = 0, day = 0;
    // For the weekday index, days % 7 is negative before the epoch, so 7 is added first. Days = -1
    // gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    CivilFromDays(days, year, month, day);
    // 1970-01-01 was a Thursday.
    const long long weekday = ((days % 7) + 7 + 4) % 7;
    char text[96];
    // The format is year.month.day, the weekday in full-width parentheses, then hours and minutes.
    // The buffer leaves room for a year of many digits.
    std::snprintf(text, sizeof text, "%04lld.%02u.%02u（%s）%02lld:%02lld", year, month, day, weekdays[weekday],
                  secondOfDay / 3600, secondOfDay % 3600 / 60);
    return web::Utf8ToCp932(text);
}

std::string YenText(long long amount)
{
    // The unit is converted to code page 932 only once, on the first call.
    static const std::string yen = web::Sjis("円");
    return GroupedNumber(amount) + yen;
}

// Shows only the largest whole unit, truncated. 90000 seconds left gives 1日, and 7199 seconds
// gives 1時間. An end at or before now gives 終了.
std::string TimeLeftText(long long endUnixSeconds, long long nowUnixSeconds)
{
    static const std::string daysUnit = web::Sjis("日");
    static const std::string hoursUnit = web::Sjis("時間");
    static const std::string minutesUnit = web::Sjis("分");
    static const std::string ended = web::Sjis("終了");
    if (endUnixSeconds <= nowUnixSeconds)
        return ended;
    // The difference of two 64-bit times, end after now, always fits an unsigned 64-bit number.
    const unsigned long long left =
        static_cast<unsigned long long>(endUnixSeconds) - static_cast<unsigned long long>(nowUnixSeconds);
    constexpr unsigned long long kDay = kSecondsPerDay;
    if (left >= kDay)
        return std::to_string(left / kDay) + daysUnit;
    if (left >= 3600)
        return std::to_string(left / 3600) + hoursUnit;
    // Under a minute left still shows 1分, so an auction that has not ended never shows zero time.
    return std::to_string(left >= 60 ? left / 60 : 1ULL) + minutesUnit;
}

} // namespace engine
