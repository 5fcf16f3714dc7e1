// The closed run's rows as the window lists them.
#include "engine/output/ClosedSummary.h"

#include "web/Text.h"

namespace engine {

ClosedSummaryRow SummaryRowOf(const ItemRecord& record, std::optional<long long> price, std::string imagePath)
{
    ClosedSummaryRow row;
    // The record's fields are code page 932, so each field shown in the window is converted to
    // UTF-8 here.
    row.auctionId = web::Cp932ToUtf8(record[AuctionId]);
    row.title = web::Cp932ToUtf8(record[Title]);
    row.endTime = web::Cp932ToUtf8(record[EndTime]);
    row.pageUrl = web::Cp932ToUtf8(record[PageUrl]);
    row.imagePath = std::move(imagePath);
    row.price = price;
    // Bids stays empty when the record's Bids field does not parse as a decimal, so the row shows
    // no count rather than 0.
    long long bids = 0;
    if (web::ParseDecimal(record[Bids], bids))
        row.bids = bids;
    return row;
}

ClosedFigures FiguresOfSummary(const std::vector<ClosedSummaryRow>& rows)
{
    // Every row's price is passed on, empty ones too, and FiguresOfRows leaves out the rows
    // without a price.
    std::vector<std::optional<long long>> prices;
    prices.reserve(rows.size());
    for (const ClosedSummaryRow& row : rows)
        prices.push_back(row.price);
    return FiguresOfRows(prices);
}

} // namespace engine
