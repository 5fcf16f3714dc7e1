// --list-categories ID --refresh: one top category's children read again from its listing page and
// stored, before the tree is listed. Whatever fails, the store keeps the rows it had.
#include <unistd.h>

#include <atomic>
#include <vector>

#include "category/CategoryChildren.h"
#include "cli/Commands.h"
#include "cli/Report.h"
#include "cli/Signals.h"
#include "web/PageFile.h"
#include "web/TempFile.h"
#include "web/Text.h"

namespace cli {

// On every path except success, the store is left unchanged. The second level is written only
// after the page was read whole and no stop came.
int RefreshTopCategory(category::CategoryStore& store, int topCategory, const std::string& baseFolder,
                       const std::string& proxy)
{
    std::string error;
    std::vector<std::string> names;
    std::vector<std::string> codes;
    if (!store.TopCategoryNames(names, error) || !store.TopCategoryCodes(codes, error))
        return Fail(kExitUsage, error);
    // ID 0 is refused because it has no listing. Names and codes must pair by position, or no ID
    // is accepted.
    if (topCategory < 1 || topCategory >= static_cast<int>(codes.size()) || names.size() != codes.size())
        return Fail(kExitUsage, "there is no top category with the ID " + std::to_string(topCategory));
    // Blanks are trimmed from the stored code before it becomes part of the listing address.
    const std::string code = web::Trim(codes[static_cast<size_t>(topCategory)]);
    const std::string name = web::Cp932ToUtf8(names[static_cast<size_t>(topCategory)]);

    // Ctrl-C and the other stop signals end the download and remove its page file: the store is
    // only written once the page has been read whole.
    std::atomic<bool> stop{false};
    InstallStopHandlers(stop);
    struct Release
    {
        ~Release() { ReleaseStopFlag(); }
    } release;
    category::ChildrenFetchSettings settings;
    settings.fetch.proxy = proxy;
    settings.fetch.stopFlag = &stop;
    std::string pagePath;
    // The process ID plus a unique suffix keeps concurrent refreshes in one data folder from
    // sharing a page file. The descriptor is closed because the fetch uses only the path.
    const int fd =
        web::CreateUniqueFile(baseFolder + "db/tmp-" + std::to_string(::getpid()) + "-", ".dat", 0600, pagePath);
    if (fd < 0)
        return Fail(kExitDataFolder, "cannot create the page file in " + baseFolder + "db/");
    ::close(fd);
    settings.pagePath = pagePath;
    const category::ChildrenFetch fetch = category::FetchCategoryChildren(code, {}, true, settings);
    // The page file is removed before the status is looked at, so every outcome below leaves it
    // gone.
    web::RemoveFile(pagePath);
    switch (fetch.status) {
    case category::ChildrenStatus::Read:
        break;
    case category::ChildrenStatus::NoSideBar:
        return Fail(kExitLayoutNotRecognised, "no category side bar to read on " + fetch.address + " (" + name +
                                                  "); the category keeps the rows it had");
    case category::ChildrenStatus::SiteError:
        return Fail(kExitUnreachable, "the site answered HTTP " + std::to_string(fetch.httpStatus) + " for " +
                                          fetch.address + "; the category keeps the rows it had");
    case category::ChildrenStatus::Unreachable:
        return Fail(kExitUnreachable, "could not download " + fetch.address + "; the category keeps the rows it had");
    case category::ChildrenStatus::Stopped:
        return Fail(StoppedExitCode(), "interrupted; the category keeps the rows it had");
    }
    // A stop signal that arrives after a complete read still ends the command before the store is
    // written.
    if (stop.load())
        return Fail(StoppedExitCode(), "interrupted; the category keeps the rows it had");
    // The children are stored with today's local date. A refused write returns the store's error
    // with the usage exit code.
    if (!category::StoreSecondLevel(store, topCategory, code, fetch.children, category::LocalDate(), error))
        return Fail(kExitUsage, error);
    return kExitCompleted;
}

} // namespace cli
