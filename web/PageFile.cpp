// Reading a downloaded page file as raw lines.
#include "web/PageFile.h"

#include <fcntl.h>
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

bool ReadWholeFile(const std::string& path, std::string& content)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    content.resize(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    for (;;) {
        if (filled == content.size())
            content.resize(content.size() + 65536);
        const ssize_t count = ::read(fd, content.data() + filled, content.size() - filled);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    content.resize(filled);
    return true;
}

} // namespace

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RemoveFile(const std::string& path)
{
    ::unlink(path.c_str());
}

std::vector<std::string> LoadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string content;
    if (!ReadWholeFile(path, content) || content.empty())
        return lines;

    const char* const begin = content.data();
    const char* const end = begin + content.size();
    size_t lineEnds = 0;
    for (const char* p = begin; p != end; ++p)
        lineEnds += (*p == '\n') | (*p == '\r');
    lines.reserve(lineEnds + 1);

    const char* lineStart = begin;
    const char* p = begin;
    while (p != end) {
        const char byte = *p;
        if (byte != '\n' && byte != '\r') {
            ++p;
            continue;
        }
        lines.emplace_back(lineStart, p);
        ++p;
        if (byte == '\r' && p != end && *p == '\n')
            ++p;
        lineStart = p;
    }
    if (lineStart != end)
        lines.emplace_back(lineStart, end);
    return lines;
}

} // namespace web
