// --build-categories: the category store rebuilt from today's listings or the pages of 2020.
#include "cli/Commands.h"
#include "cli/Report.h"
#include "cli/Signals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "category/ChosenSearches.h"
#include "category/StoreRebuild.h"
#include "category/TodayCategoryBuilder.h"
#include "desktop/DataFolder.h"
#include "engine/output/CsvWriter.h"
#include "engine/run/JobCheck.h"
#include "engine/run/RunHost.h"
#include "engine/run/SearchJob.h"
#include "engine/run/Worker.h"
#include "settings/FormSettings.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Progress of the rebuild from today's listings on stderr: a bar of pages done of pages planned on a
// terminal, one line per top category otherwise; the pages it could not read always on a line of
// their own.
class TodayBuildOutput
{
  public:
    TodayBuildOutput() : terminal_(isatty(STDERR_FILENO) == 1) {}

    category::TodayBuildCallbacks Callbacks()
    {
        category::TodayBuildCallbacks callbacks;
        callbacks.progress = [this](int done, int planned, const std::string& categoryName) {
            if (!terminal_)
                return;
            const int width = 20;
            const int filled = planned > 0 ? done * width / planned : 0;
            std::fprintf(
                stderr, "\r\033[K[%s%s] %d/%d pages  %s", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(width - filled), '.').c_str(), done, planned, categoryName.c_str());
            std::fflush(stderr);
            barShown_ = true;
        };
        callbacks.pageUnread = [this](const std::string& address, const std::string& categoryName) {
            Line("lotscope-cli: no category side bar to read on " + address + " (" + categoryName +
                 "); it keeps the rows it had");
        };
        callbacks.topCategoryStored = [this](const std::string& name, int second, int third) {
            Line(name + ": " + std::to_string(second) + " second-level and " + std::to_string(third) +
                 " third-level categories");
        };
        return callbacks;
    }

    void End()
    {
        if (barShown_)
            std::fprintf(stderr, "\n");
        barShown_ = false;
    }

  private:
    void Line(const std::string& text)
    {
        std::fprintf(stderr, "%s%s\n", barShown_ ? "\r\033[K" : "", text.c_str());
        std::fflush(stderr);
        barShown_ = false;
    }

    bool terminal_;
    bool barShown_ = false;
};

// The top page and category lists of 2020 (the window's hidden builder buttons). Sets nothingRead
// when the top page lists no category, or the lists no sub-category, the 2020 way.
category::BuildResult Build2020Categories(category::CategoryStore& store, const category::BuilderSettings& settings,
                                          bool& nothingRead)
{
    category::BuilderCallbacks callbacks;
    callbacks.showStatus = [](const std::string& status) {
        if (!status.empty())
            std::fprintf(stderr, "%s\n", status.c_str());
    };
    callbacks.showMessage = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
    callbacks.processEvents = [] {};
    category::BuildResult result = category::BuildTopCategories(store, settings, callbacks);
    // The first command always stores the row of ID 0.
    nothingRead = result.ok && result.rowsStored <= 1;
    if (result.ok && !nothingRead) {
        result = category::BuildSubCategories(store, settings, callbacks);
        nothingRead = result.ok && result.rowsStored == 0;
    }
    return result;
}

} // namespace

int BuildCategories(const std::string& baseFolder, const BuildRequest& request)
{
    const std::string dbPath = baseFolder + "db/lt_data.db";
    if (!web::FileExists(dbPath))
        return Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
    // The commands empty their tables before they fill them; they work on a copy, which replaces
    // the store only when they have succeeded, so a broken network never leaves a half-empty store.
    // One rebuild at a time per data folder; the work copy and the page file are this rebuild's own.
    category::StoreRebuild rebuild;
    std::string rebuildError;
    switch (rebuild.Begin(dbPath, baseFolder + "tmp", rebuildError)) {
    case category::RebuildStart::Started:
        break;
    case category::RebuildStart::Busy:
        return Fail(kExitUsage, "another rebuild of the category list is running (" + baseFolder + "db)");
    case category::RebuildStart::Failed:
        return Fail(kExitUsage, rebuildError);
    }
    const std::string& workPath = rebuild.WorkPath();
    auto keepOldStore = [&](int code, const std::string& message) {
        return Fail(code, message + " (the category store was left unchanged)");
    };
    auto replaceStore = [&](int code) {
        std::string error;
        if (!rebuild.Replace(error))
            return Fail(kExitUsage, error);
        return code;
    };
    std::atomic<bool> stop{false};
    InstallStopHandlers(stop);
    struct Release
    {
        ~Release() { ReleaseStopFlag(); }
    } release;
    category::BuilderSettings settings;
    settings.pagePath = rebuild.PagePath();
    settings.fetch.proxy = ChooseProxy("", std::getenv("LOTSCOPE_PROXY"), ReadProxySetting(baseFolder + "db/lt.ini"));
    settings.fetch.stopFlag = &stop;

    if (request.layout != BuildRequest::Layout::Today && !request.topCategory) {
        bool nothingRead = false;
        category::BuildResult result;
        {
            category::CategoryStore store;
            std::string error;
            if (!store.Open(workPath, error))
                return keepOldStore(kExitUsage, error);
            result = Build2020Categories(store, settings, nothingRead);
        }
        if (stop.load())
            return keepOldStore(StoppedExitCode(), "interrupted");
        const bool only2020 = request.layout == BuildRequest::Layout::Y2020;
        // A top page that answered with an error or listed nothing: today's listings, or with the
        // pages of 2020 alone an end that leaves the store as it was.
        if (!result.ok && (only2020 || !result.nothingListed))
            return keepOldStore(result.nothingListed && result.topPageStatus == 0 ? kExitLayoutNotRecognised
                                                                                  : kExitUnreachable,
                                result.error);
        if (result.ok && !nothingRead)
            return replaceStore(kExitCompleted);
        if (only2020)
            return keepOldStore(kExitLayoutNotRecognised, "the category list pages of 2020 list no sub-category");
        std::fprintf(stderr, "lotscope-cli: the site's pages list no category the 2020 way; reading today's "
                             "category listings\n");
        if (!rebuild.Recopy(rebuildError))
            return keepOldStore(kExitUsage, rebuildError);
    }

    category::TodayBuildResult result;
    {
        category::CategoryStore store;
        std::string error;
        if (!store.Open(workPath, error))
            return keepOldStore(kExitUsage, error);
        category::TodayBuildOptions options;
        options.topCategoryId = request.topCategory;
        options.stop = &stop;
        TodayBuildOutput output;
        result = category::BuildTodayCategories(store, settings, options, output.Callbacks());
        output.End();
    }
    switch (result.status) {
    case category::TodayBuildStatus::Completed:
        break;
    case category::TodayBuildStatus::Unreachable:
        return keepOldStore(kExitUnreachable, result.error);
    case category::TodayBuildStatus::Stopped:
        return keepOldStore(StoppedExitCode(), "interrupted");
    case category::TodayBuildStatus::Failed:
        return keepOldStore(kExitUsage, result.error);
    }
    std::fprintf(stderr, "%d pages read: %d second-level and %d third-level categories stored\n", result.pagesRead,
                 result.secondRows, result.thirdRows);
    if (result.unreadPages.empty())
        return replaceStore(kExitCompleted);
    std::fprintf(stderr,
                 "lotscope-cli: pages without a category side bar to read: %zu (listed above); their categories kept "
                 "their rows. When the site's layout has changed, see \"Category tree\" in README.md.\n",
                 result.unreadPages.size());
    return replaceStore(kExitLayoutNotRecognised);
}

} // namespace cli
