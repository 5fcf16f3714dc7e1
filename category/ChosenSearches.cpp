// Resolving the ticked tree positions into the run's searches.
#include "category/ChosenSearches.h"

#include <algorithm>
#include <charconv>

#include "web/Text.h"

namespace category {

namespace {

// A tree position as the ticks write it: decimal digits only; anything else names no node.
std::optional<size_t> ReadPosition(const std::string& piece)
{
    // from_chars skips no blanks and takes no plus sign: " 3", "+3" and "12a" give nullopt, "-1"
    // is parsed and then refused, and a value past int gives result_out_of_range.
    int value = -1;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() || value < 0)
        return std::nullopt;
    return static_cast<size_t>(value);
}

// A node past the tree's end, or an unread piece, yields nullopt; a level-1 node is labelled with
// its parent, as in "Parent > Child".
std::optional<ChosenCategory> CategoryAt(const std::vector<TreeNode>& tree, std::optional<size_t> position)
{
    if (!position || *position >= tree.size())
        return std::nullopt;
    const TreeNode& node = tree[*position];
    ChosenCategory chosen;
    chosen.code = web::Trim(node.code);
    chosen.label = web::Trim(node.name);
    if (node.level == 1 && node.parent >= 0 && static_cast<size_t>(node.parent) < tree.size())
        chosen.label = web::Trim(tree[static_cast<size_t>(node.parent)].name) + " > " + chosen.label;
    return chosen;
}

} // namespace

bool ResolveChosenSearches(std::string_view ticks, const std::vector<TreeNode>& tree, CategoryStore& store,
                           int topCategory, ChosenSearches& chosen, std::string& error)
{
    // Reset first; on a store failure the searches stay filled but topCategoryCode is not set.
    chosen = ChosenSearches{};
    std::vector<std::string> pieces;
    web::SplitText(ticks, ",", pieces);
    std::vector<size_t> positionsTaken;
    for (const std::string& piece : pieces) {
        if (chosen.searches.size() == kMaxSearches)
            break;
        const std::optional<size_t> position = ReadPosition(piece);
        // Only readable positions are deduplicated: "3,3,x" gives the node at 3 and one nullopt,
        // and each nullopt counts toward kMaxSearches.
        if (position) {
            if (std::find(positionsTaken.begin(), positionsTaken.end(), *position) != positionsTaken.end())
                continue;
            positionsTaken.push_back(*position);
        }
        chosen.searches.push_back(CategoryAt(tree, position));
    }
    // A topCategory of zero or below skips the store and leaves the default code.
    if (topCategory <= 0)
        return true;
    std::string code;
    if (!store.TopCategoryCode(topCategory, code, error))
        return false;
    chosen.topCategoryCode = code;
    return true;
}

} // namespace category
