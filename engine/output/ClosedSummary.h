// What a closed run (落札相場) hands the window at its end: its rows as the window lists them, their
// figures and the CSV written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ItemRecord.h"
#include "engine/output/ClosedFigures.h"

namespace engine {

struct ClosedSummaryRow
{
    // UTF-8.
    std::string auctionId;
    std::string title;
    std::string endTime; // as in the row: "2026.08.01（土）22:17"
    std::string pageUrl;
    std::string imagePath; // the item's saved image, empty when none was saved
    std::optional<long long> price;
    std::optional<long long> bids;
};

struct ClosedSummary
{
    std::vector<ClosedSummaryRow> rows;
    ClosedFigures figures;
    std::string csvPath; // UTF-8
};

// A written row of a closed run as the window lists it.
ClosedSummaryRow SummaryRowOf(const ItemRecord& record, std::optional<long long> price, std::string imagePath);

// The figures of the rows' prices.
ClosedFigures FiguresOfSummary(const std::vector<ClosedSummaryRow>& rows);

} // namespace engine
