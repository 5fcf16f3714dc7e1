// The command line's refresh of one top category's children (--list-categories ID --refresh).
#include "cli/RefreshCategories.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "category/CategoryChildren.h"
#include "web/PageFile.h"
#include "web/TempFile.h"
#include "web/Text.h"

namespace {

// The exit codes this refresh uses, equal to kExitCompleted, kExitUsage, kExitUnreachable and
// kExitLayoutNotRecognised in Report.h.
constexpr int kRefreshed = 0;
constexpr int kRefused = 2;
constexpr int kUnreachable = 3;
constexpr int kUnreadable = 5;

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "lotscope-cli: %s\n", message.c_str());
    return code;
}

} // namespace

int RefreshTopCategory(category::CategoryStore& store, int topCategory, const std::string& baseFolder,
                       const std::string& proxy)
{
    std::string error;
    std::vector<std::string> names;
    std::vector<std::string> codes;
    if (!store.TopCategoryNames(names, error) || !store.TopCategoryCodes(codes, error))
        return Fail(kRefused, error);
    // ID 0 is no top category, and the names and codes lists must line up; e.g. with 25 codes the
    // IDs 1 to 24 are accepted.
    if (topCategory < 1 || topCategory >= static_cast<int>(codes.size()) || names.size() != codes.size())
        return Fail(kRefused, "there is no top category with the ID " + std::to_string(topCategory));
    const std::string code = web::Trim(codes[static_cast<size_t>(topCategory)]);
    // The name is converted from CP932 for the messages below.
    const std::string name = web::Cp932ToUtf8(names[static_cast<size_t>(topCategory)]);

    category::ChildrenFetchSettings settings;
    settings.fetch.proxy = proxy;
    std::string pagePath;
    // A file name unique to this process and call, readable by its owner only (0600); the
    // descriptor is closed at once because only the path goes to the fetch.
    const int fd =
        web::CreateUniqueFile(baseFolder + "db/tmp-" + std::to_string(::getpid()) + "-", ".dat", 0600, pagePath);
    if (fd < 0)
        return Fail(4, "cannot create the page file in " + baseFolder + "db/");
    ::close(fd);
    settings.pagePath = pagePath;
    const category::ChildrenFetch fetch = category::FetchCategoryChildren(code, {}, true, settings);
    // The page file is removed before the status is looked at, so every outcome, failures
    // included, leaves no page file behind.
    web::RemoveFile(pagePath);
    switch (fetch.status) {
    case category::ChildrenStatus::Read:
        break;
    case category::ChildrenStatus::NoSideBar:
        return Fail(kUnreadable, "no category side bar to read on " + fetch.address + " (" + name +
                                     "); the category keeps the rows it had");
    case category::ChildrenStatus::SiteError:
        return Fail(kUnreachable, "the site answered HTTP " + std::to_string(fetch.httpStatus) + " for " +
                                      fetch.address + "; the category keeps the rows it had");
    case category::ChildrenStatus::Unreachable:
    case category::ChildrenStatus::Stopped:
        return Fail(kUnreachable, "could not download " + fetch.address + "; the category keeps the rows it had");
    }
    // Reached only for a page that was read; each failure above returns before the store is
    // touched, which is how the old rows survive.
    if (!category::StoreSecondLevel(store, topCategory, code, fetch.children, category::LocalDate(), error))
        return Fail(kRefused, error);
    return kRefreshed;
}
