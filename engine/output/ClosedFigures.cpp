// Figures, report line and histogram of a closed search's prices. Prices reach 2^63 - 1 in a
// hostile document: sums, spans and interpolations go through 128-bit integers.
#include "engine/output/ClosedFigures.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

using Wide = __int128;

// QUARTILE.INC of sorted prices for p = quarter / 4.
QuarterYen Quartile(const std::vector<long long>& sorted, int quarter)
{
    // h = (n - 1) * quarter / 4, kept in quarters: 4h = (n - 1) * quarter.
    const Wide fourH = static_cast<Wide>(sorted.size() - 1) * quarter;
    // Example: 4 prices and the first quartile give fourH = 3, below = 0 and fraction = 3, three
    // quarters of the way from sorted[0] to sorted[1].
    const size_t below = static_cast<size_t>(fourH / 4);
    const int fraction = static_cast<int>(fourH % 4);
    const Wide low = sorted[below];
    // sorted[below + 1] is read only when fraction is not 0, which needs fourH off a multiple of 4
    // and so below under n - 1.
    const Wide high = fraction == 0 ? low : static_cast<Wide>(sorted[below + 1]);
    const Wide value = low * 4 + (high - low) * fraction; // in quarters of a yen, at least 0
    // With sorted 100 and 101: 400 + 1 * 3 = 403 quarters, that is 100 yen and 3 quarters, shown
    // as "100.75円".
    return QuarterYen{static_cast<long long>(value / 4), static_cast<int>(value % 4)};
}

std::string Grouped(long long value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The sign check keeps a comma from following the minus: -123456 gives "-123,456", not
        // "-,123,456"; 1234567 gives "1,234,567".
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The bin width's rounding: the smallest of 1, 2, 5 times a power of ten at least width.
unsigned long long RoundWidth(unsigned long long width)
{
    unsigned long long power = 1;
    while (true) {
        // Example: width 37 tries 1, 2, 5, 10 and 20, then returns 50.
        for (unsigned long long step : {1ULL, 2ULL, 5ULL}) {
            if (step * power >= width)
                return step * power;
        }
        // Once the next power could overflow, the width is returned unrounded.
        if (power > ~0ULL / 100)
            return width;
        power *= 10;
    }
}

} // namespace

ClosedFigures FiguresOf(std::vector<long long> prices)
{
    ClosedFigures figures;
    if (prices.empty())
        return figures;
    std::sort(prices.begin(), prices.end());
    // count saturates at INT_MAX; lowest and highest are the two ends of the sorted copy.
    figures.count = static_cast<int>(std::min<size_t>(prices.size(), static_cast<size_t>(INT_MAX)));
    figures.lowest = prices.front();
    figures.highest = prices.back();
    figures.firstQuartile = Quartile(prices, 1);
    figures.median = Quartile(prices, 2);
    figures.thirdQuartile = Quartile(prices, 3);
    Wide sum = 0;
    for (long long price : prices)
        sum += price;
    const Wide n = static_cast<Wide>(prices.size());
    // Adding n before dividing by 2n rounds a non-negative mean half up: a sum of 5 over 2 prices
    // gives (10 + 2) / 4 = 3.
    figures.mean = static_cast<long long>((sum * 2 + n) / (n * 2));
    return figures;
}

ClosedFigures FiguresOfRows(const std::vector<std::optional<long long>>& prices)
{
    std::vector<long long> counted;
    counted.reserve(prices.size());
    for (const auto& price : prices) {
        // Rows without a price, and negative prices, are left out of the figures.
        if (price && *price >= 0)
            counted.push_back(*price);
    }
    return FiguresOf(std::move(counted));
}

std::string YenFigureText(QuarterYen amount)
{
    static constexpr const char* kFractions[] = {"", ".25", ".5", ".75"};
    // quarters is clamped so any value still picks one of the four suffixes.
    return Grouped(amount.yen) + kFractions[std::clamp(amount.quarters, 0, 3)] + "円";
}

std::string FiguresLine(const ClosedFigures& figures)
{
    std::string line = "落札相場: " + Grouped(figures.count) + "件";
    // With no prices the line holds only the count.
    if (figures.count == 0)
        return line;
    line += " 最低 " + YenFigureText({figures.lowest, 0});
    line += " / 第1四分位 " + YenFigureText(figures.firstQuartile);
    line += " / 中央値 " + YenFigureText(figures.median);
    line += " / 平均 " + YenFigureText({figures.mean, 0});
    line += " / 第3四分位 " + YenFigureText(figures.thirdQuartile);
    line += " / 最高 " + YenFigureText({figures.highest, 0});
    return line;
}

std::vector<PriceBin> PriceHistogram(const std::vector<long long>& prices)
{
    std::vector<PriceBin> bins;
    if (prices.empty())
        return bins;
    const auto [lowIt, highIt] = std::minmax_element(prices.begin(), prices.end());
    const long long low = *lowIt;
    const long long high = *highIt;
    // Equal prices would give a zero span, so they get one bin holding them all.
    if (low == high) {
        bins.push_back(
            PriceBin{low, high, static_cast<int>(std::min<size_t>(prices.size(), static_cast<size_t>(INT_MAX)))});
        return bins;
    }
    // Sturges' rule: 10 prices give ceil(log2 10) + 1 = 5 bins.
    const int sturges = static_cast<int>(std::ceil(std::log2(static_cast<double>(prices.size())))) + 1;
    // Each end is cast to unsigned before the subtraction, so the span fits even when low is
    // negative and high is large.
    const unsigned long long span = static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low);
    // Example: 10 prices from 120 to 980 give 860 / 5 + 1 = 173, rounded to 200; start is 0 and
    // the five bins run 0-199 up to 800-999.
    const unsigned long long sturgesWidth = span / static_cast<unsigned long long>(sturges) + 1;
    const unsigned long long width = RoundWidth(sturgesWidth);
    const Wide start = static_cast<Wide>(low) / width * width;
    const size_t count = static_cast<size_t>((static_cast<Wide>(high) - start) / width) + 1;
    bins.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Wide from = start + static_cast<Wide>(i) * width;
        const Wide to = from + width - 1;
        bins[i].from = static_cast<long long>(from);
        // The top bin's end is held at LLONG_MAX when from + width - 1 would go past it.
        bins[i].to = static_cast<long long>(std::min<Wide>(to, LLONG_MAX));
    }
    for (long long price : prices) {
        const size_t index = static_cast<size_t>((static_cast<Wide>(price) - start) / width);
        // The index is clamped so it never passes the last bin.
        ++bins[std::min(index, count - 1)].count;
    }
    return bins;
}

} // namespace engine
