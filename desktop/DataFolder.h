// Where the programs keep db/ (category store, settings file, page file): beside the executable
// when they run from their build folder or a copy of their own, or in the user's data folder when
// they run from an installation whose folders the user cannot write.
#pragma once

#include <string>

namespace desktop {

// The environment values that decide the user's data folder.
struct FolderEnvironment
{
    std::string xdgDataHome; // $XDG_DATA_HOME; used only when it is an absolute path
    std::string home;        // $HOME
};

FolderEnvironment CurrentFolderEnvironment();

// Where an installation keeps the shipped store, relative to the programs' folder
// ("../share/lotscope/lt_data.db" for the usual layout).
const char* InstalledStoreRelative();

struct BaseFolder
{
    bool ok = false;
    std::string path;  // the folder that holds db/, ending in "/"
    std::string error; // why the folder could not be prepared (English, for a message)
};

// programFolder ends in "/". Beside the program when it has a writable db/ folder, and also when
// there is no installed store either (the programs then report the missing store as usual).
// Otherwise the programs are installed: the folder is $XDG_DATA_HOME/lotscope/ (by default
// ~/.local/share/lotscope/), db/ is created in it, and the shipped store (shippedStoreRelative,
// relative to programFolder, or a read-only db/lt_data.db beside the program) is copied into it
// once, on the first start.
BaseFolder PrepareBaseFolder(const std::string& programFolder, const std::string& shippedStoreRelative,
                             const FolderEnvironment& environment);

} // namespace desktop
