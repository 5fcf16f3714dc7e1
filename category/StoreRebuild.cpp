// The rebuild lock of a data folder, the work copy of the store and the rebuild's page file.
#include "category/StoreRebuild.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "web/TempFile.h"

namespace category {

namespace {

// Returns the part of path before its last slash: "db/lt_data.db" gives "db", "lt_data.db" gives
// "." and "/lt_data.db" gives "/", so the folder can always be opened.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// A successful Replace has cleared workPath_, so the new store is not unlinked here. A failed or
// unfinished rebuild loses its work copy, and the page file is removed either way.
StoreRebuild::~StoreRebuild()
{
    if (!workPath_.empty())
        ::unlink(workPath_.c_str());
    if (!pagePath_.empty())
        ::unlink(pagePath_.c_str());
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the lock
}

// Each failing step returns with the members set so far. The destructor removes whatever was made
// and closes the folder descriptor, including after Busy, where it is open but unlocked.
RebuildStart StoreRebuild::Begin(const std::string& storePath, const std::string& pagePrefix, std::string& error)
{
    storePath_ = storePath;
    // The lock is on the folder itself: no lock file is left behind, and it goes with the process.
    const std::string folder = FolderOf(storePath);
    lockFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd_ < 0) {
        error = "cannot open " + folder + ": " + std::strerror(errno);
        return RebuildStart::Failed;
    }
    // LOCK_NB makes a second rebuild of the same folder return Busy at once rather than wait.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return RebuildStart::Busy;
        error = "cannot lock " + folder + ": " + std::strerror(errno);
        return RebuildStart::Failed;
    }
    if (!Copy(error))
        return RebuildStart::Failed;
    // Only the page file's name is kept; the descriptor is closed straight away so later downloads
    // can open the file by path.
    const int page = web::CreateUniqueFile(pagePrefix + "-", ".dat", 0600, pagePath_);
    if (page < 0) {
        error = "cannot create the page file " + pagePrefix + "-*.dat: " + std::strerror(errno);
        return RebuildStart::Failed;
    }
    ::close(page);
    return RebuildStart::Started;
}

bool StoreRebuild::Copy(std::string& error)
{
    struct stat info
    {
    };
    const int source = ::open(storePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0 || ::fstat(source, &info) != 0) {
        error = "cannot copy " + storePath_ + ": " + std::strerror(errno);
        if (source >= 0)
            ::close(source);
        return false;
    }
    // The copy sits beside the store, so Replace can rename it over the store within one folder;
    // it starts with the store's permission bits.
    const int fd = web::CreateUniqueFile(storePath_ + ".", ".part", info.st_mode & 0777, workPath_);
    if (fd < 0) {
        error = "cannot copy " + storePath_ + ": " + std::strerror(errno);
        ::close(source);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    // EINTR retries the same read or write. A read of 0 ends the copy with ok still true, and a
    // negative read ends it false. A short write carries on from done, and a write of 0 counts as
    // a failure.
    while (ok) {
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < count;) {
            const ssize_t written = ::write(fd, buffer + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            done += written > 0 ? written : 0;
        }
    }
    // errno is saved before the close calls can change it.
    const int copyErrno = errno;
    ::close(source);
    // Closed before the store opens it: closing a descriptor of a file drops the process's locks
    // on it, SQLite's among them.
    (void)::fchmod(fd, info.st_mode & 07777);
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        error = "cannot copy " + storePath_ + ": " + std::strerror(copyErrno);
        return false;
    }
    return true;
}

bool StoreRebuild::Recopy(std::string& error)
{
    // workPath_ is cleared so that, if Copy fails before naming a new file, the destructor does
    // not unlink a path already removed.
    if (!workPath_.empty())
        ::unlink(workPath_.c_str());
    workPath_.clear();
    return Copy(error);
}

bool StoreRebuild::Replace(std::string& error)
{
    // Within one folder, rename puts the copy in the store's place in one step.
    if (::rename(workPath_.c_str(), storePath_.c_str()) != 0) {
        error = "cannot replace " + storePath_ + ": " + std::strerror(errno);
        return false;
    }
    workPath_.clear();
    return true;
}

} // namespace category
