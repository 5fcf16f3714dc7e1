// The commands of the command line, one file each: a search (SearchCommand.cpp), the list of
// categories (CategoryListCommand.cpp) and the category rebuild (CategoryRebuildCommand.cpp). Each
// returns the program's exit code (Report.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "cli/Options.h"

namespace cli {

// Runs the search the options describe with the category store at baseFolder + "db/".
int RunSearch(Options& options, category::CategoryStore& store, const std::string& baseFolder);

// Reads top category topCategory's children again from its listing page and stores them (the page
// file in baseFolder's db/, through proxy when not empty). Exit codes: completed, usage (no such top
// category, or the store refused), unreachable (no page, or a site error), layout not recognised
// (no category side bar); on failure the store keeps the rows it had.
int RefreshTopCategory(category::CategoryStore& store, int topCategory, const std::string& baseFolder,
                       const std::string& proxy);

// Prints the top categories, or the tree of one of them.
int ListCategories(category::CategoryStore& store, std::optional<int> topCategory);

// Rebuilds the category store at baseFolder + "db/".
int BuildCategories(const std::string& baseFolder, const BuildRequest& request);

// The category tree below topCategory as the window shows it.
bool LoadTree(category::CategoryStore& store, int topCategory, std::vector<category::TreeNode>& tree,
              std::string& error);

} // namespace cli
