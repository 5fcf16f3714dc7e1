/*
 * Reads the number a count text announces and writes numbers grouped by three. ParseAnnouncedCount
 * strips "件", commas and, on result pages, "の検索結果", then parses what remains as an int;
 * GroupedNumber builds the digits with commas.
 */
#include "engine/pages/Numbers.h"

#include <charconv>
#include <climits>

#include "web/Text.h"

namespace engine {

int ParseAnnouncedCount(std::string text, bool sellerMode)
{
    static const std::string searchResult = web::Sjis("の検索結果");
    static const std::string items = web::Sjis("件");
    if (sellerMode) {
        if (!web::ContainsText(text, items))
            return 0;
        text = web::ReplaceAll(text, ",", "");
        text = web::ReplaceAll(text, items, "");
    } else {
        text = web::ReplaceAll(text, searchResult, "");
        text = web::ReplaceAll(text, items, "");
        text = web::ReplaceAll(text, ",", "");
    }
    const std::string number = web::Trim(text);
    const char* begin = number.data();
    const char* end = number.data() + number.size();
    // std::from_chars takes no leading '+', so one is skipped: "+20" gives 20.
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // An empty text, or bytes left after the digits ("12a"), is not a plain number and gives 0.
    if (begin == end || ptr != end)
        return 0;
    // A count too large for an int is still a count: it reaches the cap like any large one.
    if (ec == std::errc::result_out_of_range)
        return *begin == '-' ? 0 : INT_MAX;
    if (ec != std::errc())
        return 0;
    return value;
}

std::string GroupedNumber(long long value)
{
    const bool negative = value < 0;
    const std::string digits = negative ? std::to_string(value).substr(1) : std::to_string(value);
    std::string grouped = negative ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits after it: "12345" has
        // five digits, so the comma comes before index 2, giving "12,345".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace engine
