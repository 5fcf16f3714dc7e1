// The closed search's header and rows, quoted as every other row of the program.
#include "engine/output/ClosedCsv.h"

#include <array>

#include "engine/output/CsvWriter.h"
#include "web/Text.h"

namespace engine {

namespace {

// The 13 simple columns in output order; the detailed form uses all 41 fields instead.
constexpr std::array<int, 13> kClosedColumns = {
    AuctionId, Title,    CategoryPath,  CurrentPrice, BuyNowPrice, Bids,      StartTime,
    EndTime,   SellerId, SellerPageUrl, Image1,       PageUrl,     FetchedAt,
};

std::string HeaderName(int field, bool detailed)
{
    // The current-price column is headed with the closed-price name in both forms.
    if (field == CurrentPrice)
        return web::Sjis("落札価格");
    // The simple form has a single image column, so its header drops the trailing number.
    if (field == Image1 && !detailed)
        return web::Sjis("画像URL");
    return web::Sjis(FieldHeaderUtf8(field));
}

} // namespace

const std::string& ClosedHeader(bool detailed)
{
    // Each header is built once, on first use, and the returned reference stays valid for the rest
    // of the program.
    static const std::string simple = [] {
        std::array<std::string, kClosedColumns.size()> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = HeaderName(kClosedColumns[i], false);
        return FormatCsvLine(names.data(), names.size());
    }();
    static const std::string full = [] {
        std::array<std::string, FieldCount> names;
        for (int i = 0; i < FieldCount; ++i)
            names[static_cast<size_t>(i)] = HeaderName(i, true);
        return FormatCsvLine(names.data(), names.size());
    }();
    return detailed ? full : simple;
}

std::string ClosedRow(const ItemRecord& record, bool detailed)
{
    if (detailed)
        return DetailedRow(record);
    std::array<std::string, kClosedColumns.size()> values;
    // Each value is the record's field for that column, so the fourth column carries CurrentPrice
    // under the closed-price header.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = record[kClosedColumns[i]];
    return FormatCsvLine(values.data(), values.size());
}

} // namespace engine
