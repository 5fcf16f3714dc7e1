// The two developer commands that rebuild the category tables from the site.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "category/CategoryStore.h"
#include "web/Fetch.h"

namespace category {

struct BuilderSettings
{
    std::string pagePath; // the executable's folder + "tmp.dat"
    // A category listing may be larger than a run's pages: the developer commands allow 64 MB.
    web::FetchOptions fetch = [] {
        web::FetchOptions options;
        options.pageLimitBytes = std::uint64_t{64} << 20;
        return options;
    }();
    int pauseMilliseconds = 300; // after every download, before the page file is read
};

struct BuilderCallbacks
{
    std::function<void(const std::string& statusUtf8)> showStatus;   // "12件", then "" at the end
    std::function<void(const std::string& messageUtf8)> showMessage; // "終了", or an error
    std::function<void()> processEvents; // once per top-level category of the second command
};

struct BuildResult
{
    bool ok = false;
    std::string error;  // UTF-8
    int rowsStored = 0; // rows inserted by the command (the first command counts its ID-0 row too)
    // The first command: the top page answered, but with a status of 400 or above (topPageStatus)
    // or without one category the 2020 way (the table is then left as it was).
    bool nothingListed = false;
    long topPageStatus = 0;
};

// The code of a category link in code page 932 text; empty when the link has none. With
// questionMarkRule (second command) a code holding "?" becomes the second-to-last path piece;
// missingPiece is set when that piece does not exist.
std::string CodeOfLink(std::string_view link, bool questionMarkRule, bool& missingPiece);

// First command: T01_Category1 from the site's top page. A top page that cannot be read, answers
// with a status of 400 or above, or lists no category fails the command and leaves the table as it
// was.
BuildResult BuildTopCategories(CategoryStore& store, const BuilderSettings& settings,
                               const BuilderCallbacks& callbacks);
// Second command: T02_Category2 and T03_Category3 from the category list page of every top-level code.
BuildResult BuildSubCategories(CategoryStore& store, const BuilderSettings& settings,
                               const BuilderCallbacks& callbacks);

} // namespace category
