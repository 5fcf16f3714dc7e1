// The figures of a closed search (落札相場): how the final prices of its rows are spread, the line
// that reports them, and the bins of their histogram.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// An amount of yen that may hold a quarter: the quartiles of whole prices interpolate between two
// of them in steps of a quarter (yen + quarters / 4).
struct QuarterYen
{
    long long yen = 0;
    int quarters = 0; // 0 to 3

    bool operator==(const QuarterYen&) const = default;
};

struct ClosedFigures
{
    int count = 0; // the prices counted; all of the below are 0 when there is none
    long long lowest = 0;
    QuarterYen firstQuartile;
    QuarterYen median;
    long long mean = 0; // rounded to the yen, half up
    QuarterYen thirdQuartile;
    long long highest = 0;

    bool operator==(const ClosedFigures&) const = default;
};

// The figures of the given prices (yen, each at least 0), the quartiles and the median as a
// spreadsheet's QUARTILE.INC gives them: for a sorted list x[0..n-1] and p of 1/4, 2/4, 3/4,
// h = (n - 1) p and the value x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]).
ClosedFigures FiguresOf(std::vector<long long> prices);

// The figures of the rows' prices, those without a price left out.
ClosedFigures FiguresOfRows(const std::vector<std::optional<long long>>& prices);

// "12,345円", "8,512.5円", "8,512.25円" (UTF-8).
std::string YenFigureText(QuarterYen amount);

// The report line (UTF-8): "落札相場: 20件 最低 3,000円 / 第1四分位 8,500円 / 中央値 12,000円 /
// 平均 14,210円 / 第3四分位 18,000円 / 最高 42,000円"; "落札相場: 0件" when no price was counted.
std::string FiguresLine(const ClosedFigures& figures);

// One bar of the prices' histogram: the prices from..to (yen, both included).
struct PriceBin
{
    long long from = 0;
    long long to = 0;
    int count = 0;

    bool operator==(const PriceBin&) const = default;
};

// The histogram of the prices: Sturges' rule (ceil(log2 n) + 1 bins over the range) gives the
// width, rounded up to 1, 2 or 5 times a power of ten so that the bins start at round amounts; the
// first bin starts at the lowest price rounded down to that width. All prices equal: one bin.
// No prices: no bin.
std::vector<PriceBin> PriceHistogram(const std::vector<long long>& prices);

} // namespace engine
