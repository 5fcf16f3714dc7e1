// The folder that holds db/: beside the program, or the user's data folder for an installation.
#include "desktop/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "web/TempFile.h"

namespace desktop {

namespace {

namespace fs = std::filesystem;

const char* const kStoreName = "lt_data.db";

bool IsWritableFolder(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

BaseFolder Failure(std::string error)
{
    BaseFolder result;
    result.error = std::move(error);
    return result;
}

// The copy is written under another name and renamed, so that an interrupted first start never
// leaves half a store behind that later starts would take for a whole one.
bool CopyStore(const fs::path& from, const fs::path& to, std::string& error)
{
    // The shipped file may be read-only; the copy is the user's to rebuild. The new file is made
    // exclusively under a unique name, never through a link at the store's name.
    std::error_code ec;
    const auto shipped = fs::status(from, ec).permissions();
    const mode_t mode = (ec ? 0644 : static_cast<mode_t>(shipped) & 0777) | 0600;
    std::string copyError;
    if (!web::CopyFileReplacing(from.string(), to.string(), mode, copyError)) {
        error = "cannot copy the category store " + from.string() + " to " + to.string() + ": " + copyError;
        return false;
    }
    return true;
}

} // namespace

const char* InstalledStoreRelative()
{
    return LOTSCOPE_INSTALLED_STORE_RELATIVE;
}

FolderEnvironment CurrentFolderEnvironment()
{
    FolderEnvironment environment;
    if (const char* value = std::getenv("XDG_DATA_HOME"))
        environment.xdgDataHome = value;
    if (const char* value = std::getenv("HOME"))
        environment.home = value;
    return environment;
}

BaseFolder PrepareBaseFolder(const std::string& programFolder, const std::string& shippedStoreRelative,
                             const FolderEnvironment& environment)
{
    const fs::path program(programFolder);
    const fs::path besideDb = program / "db";
    const fs::path installedStore = (program / shippedStoreRelative).lexically_normal();
    std::error_code ec;
    const bool besideDbExists = fs::is_directory(besideDb, ec);

    if ((besideDbExists && IsWritableFolder(besideDb)) || (!besideDbExists && !IsFile(installedStore))) {
        BaseFolder result;
        result.ok = true;
        result.path = programFolder;
        return result;
    }
    const fs::path shippedStore = IsFile(installedStore) ? installedStore : besideDb / kStoreName;

    // The XDG base directory rules: a relative $XDG_DATA_HOME is ignored.
    fs::path dataHome;
    if (!environment.xdgDataHome.empty() && fs::path(environment.xdgDataHome).is_absolute())
        dataHome = environment.xdgDataHome;
    else if (!environment.home.empty())
        dataHome = fs::path(environment.home) / ".local" / "share";
    else
        return Failure("neither XDG_DATA_HOME nor HOME names a folder for the program's data");

    const fs::path base = dataHome / "lotscope";
    const fs::path db = base / "db";
    fs::create_directories(db, ec);
    if (ec || !IsWritableFolder(db))
        return Failure("cannot create the data folder " + db.string() + ": " +
                       (ec ? ec.message() : std::string("it is not writable")));

    const fs::path store = db / kStoreName;
    std::string error;
    if (!fs::exists(store, ec) && IsFile(shippedStore) && !CopyStore(shippedStore, store, error))
        return Failure(error);

    BaseFolder result;
    result.ok = true;
    result.path = base.string() + "/";
    return result;
}

} // namespace desktop
