// Reading a downloaded page file as raw lines.
#include "web/PageFile.h"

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

// Reads the whole file into buffer (no zero-filling, pages can be megabytes); false when it cannot
// be read.
bool ReadWholeFile(const std::string& path, std::unique_ptr<char[]>& buffer, size_t& size)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size_t capacity = static_cast<size_t>(info.st_size) + 1;
    buffer.reset(new char[capacity]);
    size = 0;
    for (;;) {
        if (size == capacity) {
            // The file grew while being read: take the rest too.
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), size);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const ssize_t count = ::read(fd, buffer.get() + size, capacity - size);
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        size += static_cast<size_t>(count);
    }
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

std::vector<std::string> LoadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    if (!ReadWholeFile(path, buffer, size) || size == 0)
        return lines;

    const char* const end = buffer.get() + size;
    const char* lineStart = buffer.get();
    lines.reserve(size / 40 + 1);
    // Pages end their lines with LF almost always: find each LF quickly, then look for a CR before
    // it. The next LF is remembered, so a file of CR line ends is not searched over and over.
    const char* lineFeed = nullptr;
    while (lineStart != end) {
        if (lineFeed == nullptr || lineFeed < lineStart) {
            lineFeed = static_cast<const char*>(std::memchr(lineStart, '\n', end - lineStart));
            if (lineFeed == nullptr)
                lineFeed = end;
        }
        const char* carriageReturn = static_cast<const char*>(std::memchr(lineStart, '\r', lineFeed - lineStart));
        if (carriageReturn != nullptr) {
            lines.emplace_back(lineStart, carriageReturn);
            lineStart = carriageReturn + 1;
            if (lineStart != end && *lineStart == '\n')
                ++lineStart;
            continue;
        }
        lines.emplace_back(lineStart, lineFeed);
        lineStart = lineFeed == end ? end : lineFeed + 1;
    }
    return lines;
}

} // namespace web
