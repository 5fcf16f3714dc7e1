// Reading a downloaded page file as raw lines.
#include "web/PageFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace web {

namespace {

class FileDescriptor
{
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Splits the file's bytes into lines at CR LF, LF or CR, reading it in small pieces so that no copy
// of the whole file is held beside its lines; calls onLine(begin, end) for each line until it
// returns false. False when the file cannot be read.
template <typename OnLine> bool SplitFile(int fd, OnLine onLine)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    std::string pending;        // the start of a line that runs past the piece read
    bool afterCarriage = false; // the last byte seen ended a line with CR: a LF right after belongs to it
    char piece[65536];
    for (;;) {
        const ssize_t count = ::read(fd, piece, sizeof piece);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            break;
        const char* position = piece;
        const char* const end = piece + count;
        if (afterCarriage && *position == '\n')
            ++position;
        afterCarriage = false;
        while (position != end) {
            const char* lineEnd = position;
            while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r')
                ++lineEnd;
            if (lineEnd == end) {
                pending.append(position, end);
                break;
            }
            bool more = true;
            if (pending.empty()) {
                more = onLine(position, lineEnd);
            } else {
                pending.append(position, lineEnd);
                more = onLine(pending.data(), pending.data() + pending.size());
                pending.clear();
            }
            if (!more)
                return true;
            position = lineEnd + 1;
            if (*lineEnd == '\r') {
                if (position == end)
                    afterCarriage = true;
                else if (*position == '\n')
                    ++position;
            }
        }
    }
    if (!pending.empty())
        onLine(pending.data(), pending.data() + pending.size());
    return true;
}

} // namespace

bool FileExists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RemoveFile(const std::string& path)
{
    ::unlink(path.c_str());
}

std::vector<std::string> LoadLines(const std::string& path, size_t maxLines)
{
    std::vector<std::string> lines;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info
    {
    };
    if (maxLines == 0 || file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return lines;
    // Counted first, so that the list is allocated once at its size: a page of a few megabytes of
    // bare line ends must not cost twice its lines' size while the list grows.
    size_t count = 0;
    if (!SplitFile(file.get(), [&](const char*, const char*) { return ++count < maxLines; }))
        return lines;
    lines.reserve(count);
    SplitFile(file.get(), [&](const char* begin, const char* end) {
        lines.emplace_back(begin, end);
        return lines.size() < count;
    });
    return lines;
}

PageLines::PageLines(std::string text, size_t maxLines) : text_(std::make_unique<std::string>(std::move(text)))
{
    const char* position = text_->data();
    const char* const end = position + text_->size();
    // The next LF and the next CR are each looked up again only once the scan has passed them, so
    // a page of LF line ends costs one search for CR in all, and a page of CR line ends one for LF.
    const char* nextLf = nullptr;
    const char* nextCr = nullptr;
    while (position != end && lines_.size() < maxLines) {
        if (nextLf == nullptr || nextLf < position) {
            const void* lf = std::memchr(position, '\n', static_cast<size_t>(end - position));
            nextLf = lf != nullptr ? static_cast<const char*>(lf) : end;
        }
        if (nextCr == nullptr || nextCr < position) {
            const void* cr = std::memchr(position, '\r', static_cast<size_t>(end - position));
            nextCr = cr != nullptr ? static_cast<const char*>(cr) : end;
        }
        const char* const lineEnd = nextCr < nextLf ? nextCr : nextLf;
        lines_.emplace_back(position, static_cast<size_t>(lineEnd - position));
        position = lineEnd == end ? end : lineEnd + 1;
        if (lineEnd != end && *lineEnd == '\r' && position != end && *position == '\n')
            ++position;
    }
}

PageLines LoadPageLines(const std::string& path, size_t maxLines)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info
    {
    };
    if (maxLines == 0 || file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    std::string text;
    text.resize(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t count = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    text.resize(filled);
    return PageLines(std::move(text), maxLines);
}

} // namespace web
