// The run's output path check and its temporary file.
#include "engine/output/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "web/TempFile.h"

namespace engine {

namespace {

// The folder part of a path ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

const char* KindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

OutputPathCheck Refuse(OutputPathProblem problem, std::string reason)
{
    OutputPathCheck check;
    check.problem = problem;
    check.reason = std::move(reason);
    return check;
}

} // namespace

std::string ErrorText(int error)
{
    return std::strerror(error);
}

OutputPathCheck CheckOutputPath(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return Refuse(OutputPathProblem::NotAFile, "no file name");
    OutputPathCheck check;
    struct stat link
    {
    };
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT)
            return Refuse(OutputPathProblem::NoFolder, ErrorText(errno));
        check.target = path;
    } else if (S_ISLNK(link.st_mode)) {
        // A link to a regular file is followed: the file it names is written and the link stays.
        struct stat info
        {
        };
        if (::stat(path.c_str(), &info) != 0)
            return Refuse(OutputPathProblem::NotAFile, "a link to nothing");
        if (!S_ISREG(info.st_mode))
            return Refuse(OutputPathProblem::NotAFile, std::string("a link to ") + KindName(info.st_mode));
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr)
            return Refuse(OutputPathProblem::NotAFile, ErrorText(errno));
        check.target = resolved;
        check.exists = true;
        check.mode = info.st_mode & 07777;
        check.user = info.st_uid;
        check.group = info.st_gid;
    } else if (S_ISREG(link.st_mode)) {
        check.target = path;
        check.exists = true;
        check.mode = link.st_mode & 07777;
        check.user = link.st_uid;
        check.group = link.st_gid;
    } else {
        return Refuse(OutputPathProblem::NotAFile, KindName(link.st_mode));
    }

    const std::string folder = FolderOf(check.target);
    struct stat folderInfo
    {
    };
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return Refuse(OutputPathProblem::NoFolder, "the folder " + folder + " does not exist");
    // The new file is made beside the target and renamed over it, so the folder must be writable.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return Refuse(OutputPathProblem::CannotReplace, "cannot write in the folder " + folder);
    // A file without a write permission bit is one its owner protects; root could write it, but a
    // run does not replace it either.
    if (check.exists && ((check.mode & 0222) == 0 || ::access(check.target.c_str(), W_OK) != 0))
        return Refuse(OutputPathProblem::ReadOnly, "the file " + check.target + " is read-only");
    return check;
}

PendingOutput::~PendingOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PendingOutput::Begin(const std::string& path, std::string& error)
{
    check_ = CheckOutputPath(path);
    if (check_.problem != OutputPathProblem::None) {
        error = check_.reason;
        return false;
    }
    // The permissions of a new file follow the umask, as any file the user creates.
    fd_ = web::CreateUniqueFile(check_.target + ".", ".part", 0666, tempPath_);
    if (fd_ < 0) {
        error = "cannot create a file beside it: " + ErrorText(errno);
        tempPath_.clear();
        return false;
    }
    // The replacing file keeps the owner, group and permissions of the file it replaces.
    if (check_.exists) {
        web::FileOwner owner;
        owner.known = true;
        owner.user = check_.user;
        owner.group = check_.group;
        owner.mode = check_.mode;
        web::TakeOwner(fd_, owner);
    }
    settled_ = false;
    return true;
}

int PendingOutput::TakeDescriptor()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool PendingOutput::Commit(std::string& error)
{
    if (settled_)
        return false;
    if (::rename(tempPath_.c_str(), check_.target.c_str()) != 0) {
        error = "cannot replace the file: " + ErrorText(errno);
        return false;
    }
    settled_ = true;
    return true;
}

void PendingOutput::Discard()
{
    if (settled_)
        return;
    ::unlink(tempPath_.c_str());
    settled_ = true;
}

} // namespace engine
