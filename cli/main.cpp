// lotscope-cli: the command-line front end on the retrieval engine, for scripts and scheduled jobs.
// It reads the category store beside the executable as the window does, checks a job with the
// window's own checks and runs it on the calling thread.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "category/CategoryStore.h"
#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Report.h"
#include "desktop/DataFolder.h"
#include "settings/FormSettings.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace {

namespace fs = std::filesystem;

// Resolves the /proc/self/exe link to the running binary's path. If that fails, it falls back to
// "./", which is relative to the working directory. Either result ends in "/", as
// PrepareBaseFolder expects of programFolder.
std::string ExecutableFolder()
{
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return exe.parent_path().string() + "/";
}

} // namespace

int main(int argc, char** argv)
{
    using namespace cli;
    Options options;
    std::optional<BuildRequest> buildRequest;
    // The build-categories command has its own parser and fills only buildRequest, so options
    // keeps its default values for that command.
    try {
        if (IsBuildCategoriesCommand(argc, argv))
            buildRequest = ParseBuildArguments(argc, argv);
        else
            options = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        // A bad command line prints the reason, a blank line and the full usage to standard error,
        // and it ends with kExitUsage before any folder or network work.
        std::fprintf(stderr, "lotscope-cli: %s\n\n%s", e.message.c_str(), Usage().c_str());
        return kExitUsage;
    }
    // Help and version are answered before the data folder is prepared, so they still work when no
    // db/ folder can be found or created.
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return kExitCompleted;
    }
    if (options.version) {
        std::printf("lotscope-cli %s\n", LOTSCOPE_VERSION);
        return kExitCompleted;
    }
    // db/ beside the program, or in the user's data folder when the program is installed.
    const desktop::BaseFolder base = desktop::PrepareBaseFolder(ExecutableFolder(), desktop::InstalledStoreRelative(),
                                                                desktop::CurrentFolderEnvironment());
    if (!base.ok)
        return Fail(kExitDataFolder, base.error);
    const std::string& baseFolder = base.path;
    // The network is started only after the folder check succeeds. From here on, every path
    // reaches ShutdownNetwork, because the try block turns any std::exception into a return code.
    web::InitNetwork();
    int code = kExitUsage;
    try {
        if (buildRequest) {
            code = BuildCategories(baseFolder, *buildRequest);
        } else {
            const std::string dbPath = baseFolder + "db/lt_data.db";
            category::CategoryStore store;
            std::string error;
            // The file's existence is checked before Open, so a missing store gives a message that
            // names the full path that was looked for.
            if (!web::FileExists(dbPath)) {
                code = Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
            } else if (!store.Open(dbPath, error)) {
                code = Fail(kExitUsage, error);
            } else if (options.listCategories) {
                code = kExitCompleted;
                if (options.refreshCategories)
                    code = RefreshTopCategory(store, *options.listCategoryId, baseFolder,
                                              ChooseProxy(options.proxy, std::getenv("LOTSCOPE_PROXY"),
                                                          ReadProxySetting(baseFolder + "db/lt.ini")));
                if (code == kExitCompleted)
                    code = ListCategories(store, options.listCategoryId);
            } else if (!options.haveOutput || options.job.outputPath.empty()) {
                std::fprintf(stderr, "lotscope-cli: --output is required for a search\n\n%s", Usage().c_str());
                code = kExitUsage;
            } else {
                code = RunSearch(options, store, baseFolder);
            }
        }
    } catch (const std::exception& e) {
        code = Fail(kExitUsage, e.what());
    }
    web::ShutdownNetwork();
    return code;
}
