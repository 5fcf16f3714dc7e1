// The searches of one run, resolved from the ticked tree positions before the run starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "category/CategoryStore.h"
#include "category/CategoryTree.h"

namespace category {

// One category to search: its site code and the name the status line shows for it.
struct ChosenCategory
{
    std::string code;  // the stored code, blanks removed at both ends
    std::string label; // code page 932: "name", or "parent > name" for a third-level category
};

struct ChosenSearches
{
    // One entry per progress step, in the order of the ticks. An entry without a category stands
    // for a piece that named nothing: it is stepped over, never searched. Empty: no tick, one
    // search over the top category (or over every category).
    std::vector<std::optional<ChosenCategory>> searches;
    std::string topCategoryCode = "0"; // the top category's site code; "0" when the store has none
};

// The most searches of one run; later ticks are dropped silently.
inline constexpr size_t kMaxSearches = 5;

// Turns ticks (tree positions of tree, each followed by ",", as "0,5,7,") into the run's searches:
// the first kMaxSearches pieces in order, a position given again searched only where it first
// stands; a piece that is not a number, or a position with no node, still takes its place among
// the five and its progress step. The top category's code is read from store when topCategory is
// above 0. Returns false, with error set and the code left "0", when the store cannot be read; the
// searches are filled all the same.
bool ResolveChosenSearches(std::string_view ticks, const std::vector<TreeNode>& tree, CategoryStore& store,
                           int topCategory, ChosenSearches& chosen, std::string& error);

} // namespace category
