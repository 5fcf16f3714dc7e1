// --list-categories [ID]: the top categories, or the tree of one of them, on standard output.
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Report.h"
#include "web/Text.h"

namespace cli {

// On a failed read, tree is left as it was and error holds the store's reason.
bool LoadTree(category::CategoryStore& store, int topCategory, std::vector<category::TreeNode>& tree,
              std::string& error)
{
    std::vector<category::TreeRow> rows;
    if (!store.TreeRows(topCategory, rows, error))
        return false;
    tree = category::BuildCategoryTree(rows);
    return true;
}

int ListCategories(category::CategoryStore& store, std::optional<int> topCategory)
{
    std::string error;
    std::vector<std::string> names;
    if (!store.TopCategoryNames(names, error))
        return Fail(kExitUsage, error);
    if (!topCategory) {
        // ID 0 is printed as well, since the IDs are just positions in names.
        for (size_t id = 0; id < names.size(); ++id)
            std::printf("%zu\t%s\n", id, web::Cp932ToUtf8(names[id]).c_str());
        return kExitCompleted;
    }
    // Accepts 0 through names.size() - 1: with 10 names, 9 passes and 10 is refused.
    if (*topCategory < 0 || *topCategory >= static_cast<int>(names.size()))
        return Fail(kExitUsage, "there is no top category with the ID " + std::to_string(*topCategory));
    std::vector<category::TreeNode> tree;
    if (!LoadTree(store, *topCategory, tree, error))
        return Fail(kExitUsage, error);
    std::printf("%s\n", web::Cp932ToUtf8(names[static_cast<size_t>(*topCategory)]).c_str());
    for (size_t i = 0; i < tree.size(); ++i) {
        const category::TreeNode& node = tree[i];
        // Level-0 nodes are printed flush and all deeper nodes are indented by four spaces. The
        // number in front is the node's position in tree.
        std::printf("%zu\t%s%s (%s)\n", i, node.level == 0 ? "" : "    ", web::Cp932ToUtf8(node.name).c_str(),
                    node.code.c_str());
    }
    return kExitCompleted;
}

} // namespace cli
