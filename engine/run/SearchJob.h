// The settings of one run, taken from the main window's form (or the command line) at run start.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One category search of a run: the category's site code and the name the status line shows.
struct SearchTarget
{
    std::string categoryCode;
    std::string label; // code page 932
};

// A job's searches from chosen categories of any kind that carry a code and a label, an empty
// entry staying empty (the starters' resolution of the ticked tree positions).
template <typename Chosen>
std::vector<std::optional<SearchTarget>> SearchTargetsOf(const std::vector<std::optional<Chosen>>& chosen)
{
    std::vector<std::optional<SearchTarget>> targets;
    targets.reserve(chosen.size());
    for (const std::optional<Chosen>& category : chosen) {
        if (category)
            targets.push_back(SearchTarget{category->code, category->label});
        else
            targets.push_back(std::nullopt);
    }
    return targets;
}

struct SearchJob
{
    // Code page 932 texts, blanks (bytes <= 32) removed at both ends by whoever fills the job.
    std::string keyword;
    int priceKind = 0; // 0 none, 1 current price, 2 buy-it-now price
    std::string priceMin;
    std::string priceMax;
    int sellerKind = 0;               // 0 any, 1 store, 2 individual
    int itemStatus = 0;               // 0 any, 1 new, 2 used
    int buyKind = 0;                  // 0 any, 1 auction, 2 flea-market
    int sortOrder = 0;                // 0..9
    std::array<bool, 7> conditions{}; // conditions[1]..conditions[6]; [0] unused
    bool sellerMode = false;
    std::string sellerId; // code page 932
    bool withDetail = false;
    bool saveImages = false;
    std::string imageDir;              // a file-system path (UTF-8), ending in "/" when images are saved
    int topCategory = 0;               // row ID in T01_Category1; 0 means none
    std::string topCategoryName;       // code page 932
    std::string topCategoryCode = "0"; // the top category's site code; "0" when the store has none
    // The category searches, one per progress step, in order (the starter keeps them to five). An
    // empty entry is a chosen position that named nothing: its step is taken, nothing is searched.
    // No entry: one search over the top category, or over every category.
    std::vector<std::optional<SearchTarget>> searches;
    std::string outputPath; // a file-system path (UTF-8)
    // The category store's names by site code (code page 932), every level: today's result cards
    // carry only a path of category IDs, and the engine names them from this. Filled by the starter.
    std::map<std::string, std::string> categoryNames;
};

} // namespace engine
