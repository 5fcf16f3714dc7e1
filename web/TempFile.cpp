// Exclusive temporary files renamed into place.
#include "web/TempFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace web {

namespace {

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// Shortens the last component of prefix so that it and extra more bytes fit in one file name.
std::string FitPrefix(const std::string& prefix, size_t extra)
{
    const size_t slash = prefix.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t nameBytes = prefix.size() - nameStart;
    if (nameBytes + extra <= kMaxFileNameBytes)
        return prefix;
    size_t keep = kMaxFileNameBytes > extra ? kMaxFileNameBytes - extra : 0;
    // Never end inside a UTF-8 character: step back over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(prefix[nameStart + keep]) & 0xC0) == 0x80)
        --keep;
    return prefix.substr(0, nameStart + keep);
}

} // namespace

int CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t mode, std::string& path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr size_t kRandomLetters = 6;
    const std::string fitted = FitPrefix(prefix, kRandomLetters + suffix.size());
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = fitted;
        for (size_t i = 0; i < kRandomLetters; ++i)
            name += kLetters[pick(generator)];
        name += suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            path = std::move(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

FileOwner OwnerOf(const std::string& path)
{
    FileOwner owner;
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return owner;
    owner.known = true;
    owner.user = info.st_uid;
    owner.group = info.st_gid;
    owner.mode = info.st_mode & 07777;
    return owner;
}

void TakeOwner(int fd, const FileOwner& owner)
{
    if (!owner.known)
        return;
    struct stat own
    {
    };
    if (::fstat(fd, &own) == 0 && (own.st_uid != owner.user || own.st_gid != owner.group)) {
        // Owner and group together where allowed (root), else the group alone (a user in it).
        if (::fchown(fd, owner.user, owner.group) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), owner.group);
    }
    // After the owner: changing it may clear the set-id bits.
    (void)::fchmod(fd, owner.mode);
}

bool TempFile::Create(const std::string& destination, mode_t mode)
{
    Discard();
    fd_ = CreateUniqueFile(destination + ".", ".part", mode, path_);
    if (fd_ < 0) {
        error_ = ErrorText(errno);
        path_.clear();
        return false;
    }
    return true;
}

bool TempFile::Write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd_, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error_ = ErrorText(errno);
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool TempFile::Commit(const std::string& destination)
{
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(path_.c_str(), destination.c_str()) != 0) {
        error_ = ErrorText(errno);
        Discard();
        return false;
    }
    path_.clear();
    return true;
}

void TempFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

void TempFile::Keep()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool WriteFileReplacing(const std::string& destination, std::string_view bytes, mode_t mode, std::string& error)
{
    TempFile file;
    if (!file.Create(destination, mode) || !file.Write(bytes) || !file.Commit(destination)) {
        error = file.Error();
        return false;
    }
    return true;
}

bool CopyFileReplacing(const std::string& from, const std::string& destination, mode_t mode, std::string& error)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        error = from + ": " + ErrorText(errno);
        return false;
    }
    TempFile file;
    bool ok = file.Create(destination, mode);
    char buffer[65536];
    while (ok) {
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = from + ": " + ErrorText(errno);
            ::close(source);
            return false;
        }
        if (count == 0)
            break;
        ok = file.Write(std::string_view(buffer, static_cast<size_t>(count)));
    }
    ::close(source);
    // The umask may have taken bits from mode at creation.
    ok = ok && ::fchmod(file.Descriptor(), mode) == 0;
    if (!ok || !file.Commit(destination)) {
        error = destination + ": " + (file.Error().empty() ? ErrorText(errno) : file.Error());
        return false;
    }
    return true;
}

} // namespace web
