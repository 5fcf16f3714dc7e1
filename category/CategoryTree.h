// The sub-category tree of one top-level category, as the window and the command line show it.
#pragma once

#include <string>
#include <vector>

#include "category/CategoryStore.h"

namespace category {

struct TreeNode
{
    int level = 0;    // 0 second-level category, 1 third-level category
    int parent = -1;  // flat index of the parent, for level 1
    std::string name; // code page 932, without the leading blank the window shows
    std::string code;
};

// Nodes in flat order: each top node followed by its children. Consecutive rows with the same
// second-level name become one top node; a row without a third-level name adds no child.
std::vector<TreeNode> BuildCategoryTree(const std::vector<TreeRow>& rows);

} // namespace category
