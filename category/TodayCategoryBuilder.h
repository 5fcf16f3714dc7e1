// Rebuilding the second and third category levels from the category listings the site serves today
// (https://auctions.yahoo.co.jp/category/list/ID/), whose side bar lists a category's children.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"

namespace category {

// "https://auctions.yahoo.co.jp/category/list/" + code + "/".
std::string CategoryListAddress(const std::string& code);

struct TodayBuildOptions
{
    std::optional<int> topCategoryId;        // rebuild this top category only
    const std::atomic<bool>* stop = nullptr; // polled before every download
};

struct TodayBuildCallbacks
{
    // After every page read: pages done of pages planned (the plan grows as children are found),
    // and the category of the page ("コンピュータ > パソコン", UTF-8).
    std::function<void(int pagesDone, int pagesPlanned, const std::string& categoryUtf8)> progress;
    // A page without a readable category side bar: its category keeps the rows it had.
    std::function<void(const std::string& address, const std::string& categoryUtf8)> pageUnread;
    // A top category's rows were replaced.
    std::function<void(const std::string& nameUtf8, int secondRows, int thirdRows)> topCategoryStored;
};

enum class TodayBuildStatus
{
    Completed,   // every top category in scope was visited (some pages may have been unreadable)
    Unreachable, // a page could not be downloaded; the command stopped there
    Stopped,     // the stop flag was set
    Failed,      // the store refused a statement, or the top category does not exist
};

struct TodayBuildResult
{
    TodayBuildStatus status = TodayBuildStatus::Failed;
    std::string error; // UTF-8
    int pagesRead = 0;
    int secondRows = 0;
    int thirdRows = 0;
    std::vector<std::string> unreadPages; // addresses, in the order met
};

// For each top category of the store (all, or the one of options.topCategoryId), downloads its
// listing and then the listing of each child it names, and replaces the category's second- and
// third-level rows with what the side bars list, in one transaction per top category. Every download
// goes into settings.pagePath and is followed by the pause. A top category whose page cannot be read
// keeps all its rows; a child whose page cannot be read keeps its third-level rows. A child that
// names its own category or an ancestor is not followed back.
TodayBuildResult BuildTodayCategories(CategoryStore& store, const BuilderSettings& settings,
                                      const TodayBuildOptions& options, const TodayBuildCallbacks& callbacks);

} // namespace category
