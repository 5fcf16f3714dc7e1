// The one way the program makes a file: a new file under a unique short name, created exclusively
// and never through a link, filled, then renamed into place. Used by every writer (the CSV, images,
// downloaded pages, the copy of an unreadable page, the copies of the category store).
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace web {

// The longest file name (one path component) the file systems in use take.
inline constexpr size_t kMaxFileNameBytes = 255;

// Creates a new file named prefix + six random letters + suffix with O_EXCL and O_NOFOLLOW,
// retrying on a name that exists; the descriptor, or -1 with errno set. path receives the name.
// When the last component of that name would pass kMaxFileNameBytes, the end of prefix's last
// component is shortened (at a UTF-8 character's start), so that a file beside any legal name can
// be made.
int CreateUniqueFile(const std::string& prefix, const std::string& suffix, mode_t mode, std::string& path);

// The owner, group and permissions a file that replaces another keeps.
struct FileOwner
{
    bool known = false;
    uid_t user = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

// The owner, group and permissions of the regular file at path (following a link); unknown when
// there is none.
FileOwner OwnerOf(const std::string& path);

// Gives the open file fd the owner and group of owner where the process may set them (a file of
// another user keeps the process's own otherwise), then its permissions.
void TakeOwner(int fd, const FileOwner& owner);

// A new file beside destination ("<destination>.XXXXXX.part", the name shortened to fit), removed
// by the destructor unless committed. Not copyable.
class TempFile
{
  public:
    TempFile() = default;
    ~TempFile() { Discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file for destination; false with Error() when it cannot be made.
    bool Create(const std::string& destination, mode_t mode);
    // Writes all of data; false with Error() on a failed write.
    bool Write(std::string_view data);
    // Closes the file and renames it over destination; false with Error() when either fails (the
    // file is then removed).
    bool Commit(const std::string& destination);
    // Closes and removes the file.
    void Discard();
    // Leaves the file where it is, closed: it is no longer this object's to remove.
    void Keep();

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

  private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// Writes bytes to destination through a TempFile: destination changes in one step, or not at all.
bool WriteFileReplacing(const std::string& destination, std::string_view bytes, mode_t mode, std::string& error);

// Copies the regular file from to destination through a TempFile, with the permissions mode.
bool CopyFileReplacing(const std::string& from, const std::string& destination, mode_t mode, std::string& error);

} // namespace web
