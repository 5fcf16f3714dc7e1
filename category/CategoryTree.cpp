// Grouping the tree query's rows into nodes.
#include "category/CategoryTree.h"

namespace category {

std::vector<TreeNode> BuildCategoryTree(const std::vector<TreeRow>& rows)
{
    std::vector<TreeNode> nodes;
    std::string previousName;
    int currentTop = -1;
    for (const TreeRow& row : rows) {
        if (row.ct2Name != previousName) {
            previousName = row.ct2Name;
            currentTop = static_cast<int>(nodes.size());
            nodes.push_back({0, -1, row.ct2Name, row.ct2Code});
        }
        // A child needs a top node; the first row of a store with an empty second-level name has none.
        if (!row.ct3Name.empty() && currentTop >= 0)
            nodes.push_back({1, currentTop, row.ct3Name, row.ct3Code});
    }
    return nodes;
}

} // namespace category
