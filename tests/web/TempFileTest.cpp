// The one helper every writer goes through: exclusive new files under unique names that fit the
// file system, renamed into place, never written through a link.
#include "web/TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Destinations of every legal length and kind: the temporary name beside each fits in one file
// name, keeps whole characters, and the file lands at the destination.
TEST(TempFile, NamesFitBesideEveryLegalName)
{
    TempFolder folder;
    const std::string names[] = {
        "out.csv",
        Repeat("n", 246) + ".csv", // 250 bytes
        Repeat("n", 255),          // the longest name
        Repeat("名", 85),          // 255 bytes of three-byte characters
        "." + Repeat("x", 254),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string destination = folder.File(name);
        web::TempFile file;
        ASSERT_TRUE(file.Create(destination, 0644)) << file.Error();
        const std::string temporary = fs::path(file.Path()).filename().string();
        EXPECT_LE(temporary.size(), web::kMaxFileNameBytes);
        EXPECT_TRUE(temporary.ends_with(".part"));
        // The destination's name, shortened where needed, never inside a character; six letters; ".part".
        const std::string kept = temporary.substr(0, temporary.size() - 11);
        EXPECT_TRUE((name + ".").starts_with(kept));
        if (kept.size() < name.size()) {
            EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80);
        }
        ASSERT_TRUE(file.Write(name));
        ASSERT_TRUE(file.Commit(destination)) << file.Error();
        EXPECT_EQ(ReadFileBytes(destination), name);
    }
    // Only the destinations are left.
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        ++count;
    }
    EXPECT_EQ(count, std::size(names));
}

// A link at the destination is replaced by the new file, never written through; a file that is not
// committed is removed; each name is new.
TEST(TempFile, NeverWritesThroughALinkAndLeavesNothingBehind)
{
    TempFolder folder;
    WriteFileBytes(folder.File("victim"), "precious");
    fs::create_symlink(folder.File("victim"), folder.File("page.dat"));
    std::string error;
    ASSERT_TRUE(web::WriteFileReplacing(folder.File("page.dat"), "new", 0600, error)) << error;
    EXPECT_EQ(ReadFileBytes(folder.File("victim")), "precious");
    EXPECT_FALSE(fs::is_symlink(folder.File("page.dat")));
    EXPECT_EQ(ReadFileBytes(folder.File("page.dat")), "new");

    std::set<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        web::TempFile file;
        ASSERT_TRUE(file.Create(folder.File("x"), 0600));
        EXPECT_TRUE(paths.insert(file.Path()).second);
    }
    EXPECT_FALSE(fs::exists(*paths.begin()));

    ASSERT_TRUE(web::CopyFileReplacing(folder.File("victim"), folder.File("copy"), 0640, error)) << error;
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.File("copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(folder.File("copy")), "precious");
    EXPECT_FALSE(web::CopyFileReplacing(folder.File("missing"), folder.File("copy2"), 0640, error));
    EXPECT_FALSE(fs::exists(folder.File("copy2")));
}

// A replacing file takes the owner, group and permissions of the file it replaces where the process
// may set them (as root: another user's).
TEST(TempFile, TakesTheOwnerOfTheReplacedFile)
{
    TempFolder folder;
    const std::string older = folder.File("out.csv");
    WriteFileBytes(older, "old");
    ::chmod(older.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(older.c_str(), 1000, 1000), 0);
    }
    web::TempFile file;
    ASSERT_TRUE(file.Create(older, 0666));
    web::TakeOwner(file.Descriptor(), web::OwnerOf(older));
    ASSERT_TRUE(file.Commit(older));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(older.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 1000u);
        EXPECT_EQ(info.st_gid, 1000u);
    }
    EXPECT_FALSE(web::OwnerOf(folder.File("missing")).known);
}

} // namespace
