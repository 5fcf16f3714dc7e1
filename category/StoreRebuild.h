// What a rebuild of the category store holds while it works: the data folder's rebuild lock, a
// copy of the store that the commands change, and a page file of its own. The copy replaces the
// store only when the rebuild succeeds; everything else is removed when the object goes.
#pragma once

#include <string>

namespace category {

enum class RebuildStart
{
    Started,
    Busy,   // another rebuild of the same data folder holds the lock
    Failed, // the lock, the copy or the page file could not be made (see error)
};

class StoreRebuild
{
  public:
    StoreRebuild() = default;
    ~StoreRebuild();
    StoreRebuild(const StoreRebuild&) = delete;
    StoreRebuild& operator=(const StoreRebuild&) = delete;

    // Takes the lock of the folder that holds storePath (without waiting), copies the store beside
    // it under a unique name and makes a page file under a unique name beside pagePrefix
    // ("<folder>/tmp" gives "<folder>/tmp-XXXXXX.dat").
    RebuildStart Begin(const std::string& storePath, const std::string& pagePrefix, std::string& error);
    // Copies the store anew over a fresh work copy (the old one is removed); false with error.
    bool Recopy(std::string& error);
    // Puts the work copy in the store's place; false with error.
    bool Replace(std::string& error);

    const std::string& WorkPath() const { return workPath_; }
    const std::string& PagePath() const { return pagePath_; }

  private:
    bool Copy(std::string& error);

    int lockFd_ = -1;
    std::string storePath_;
    std::string workPath_;
    std::string pagePath_;
};

} // namespace category
