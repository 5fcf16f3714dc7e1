// Where db/ lives: beside a program run from its build folder, in the user's data folder for an
// installed program (with the shipped store copied there once), and a clear error when that folder
// cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/DataFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

const std::string kRelative = "../share/lotscope/lt_data.db";

// tmp/usr/bin/ with tmp/usr/share/lotscope/lt_data.db, as an installation lays them out.
std::string MakeInstalledLayout(const TempFolder& tmp)
{
    const std::string program = tmp.File("usr/bin/");
    fs::create_directories(program);
    fs::create_directories(tmp.File("usr/share/lotscope"));
    WriteFileBytes(tmp.File("usr/share/lotscope/lt_data.db"), "shipped store");
    return program;
}

TEST(DataFolderTest, TheInstalledStoreIsFoundBesideTheProgramsInShare)
{
    EXPECT_EQ(kRelative, desktop::InstalledStoreRelative());
}

TEST(DataFolderTest, BuildFolderKeepsDbBesideTheProgram)
{
    TempFolder tmp;
    const std::string program = MakeInstalledLayout(tmp);
    fs::create_directories(program + "db");
    const desktop::BaseFolder base = desktop::PrepareBaseFolder(program, kRelative, {tmp.File("data"), tmp.Path()});
    ASSERT_TRUE(base.ok) << base.error;
    EXPECT_EQ(program, base.path);
    EXPECT_FALSE(fs::exists(tmp.File("data")));
}

TEST(DataFolderTest, NoStoreAnywhereStaysBesideSoTheMissingStoreIsReported)
{
    TempFolder tmp;
    const std::string program = tmp.Folder();
    const desktop::BaseFolder base = desktop::PrepareBaseFolder(program, kRelative, {tmp.File("data"), tmp.Path()});
    ASSERT_TRUE(base.ok) << base.error;
    EXPECT_EQ(program, base.path);
    EXPECT_FALSE(fs::exists(tmp.File("data")));
}

TEST(DataFolderTest, InstalledProgramUsesTheUserDataFolder)
{
    struct Case
    {
        const char* name;
        std::string xdgDataHome; // relative to the temporary folder unless empty or "relative/..."
        std::string expected;    // relative to the temporary folder
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", "xdg", "xdg/lotscope/"},
        {"XDG_DATA_HOME unset: HOME/.local/share", "", "home/.local/share/lotscope/"},
        {"a relative XDG_DATA_HOME is ignored", "relative/xdg", "home/.local/share/lotscope/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::string program = MakeInstalledLayout(tmp);
        desktop::FolderEnvironment environment;
        environment.home = tmp.File("home");
        if (!c.xdgDataHome.empty())
            environment.xdgDataHome = c.xdgDataHome.starts_with("relative/") ? c.xdgDataHome : tmp.File(c.xdgDataHome);
        const desktop::BaseFolder base = desktop::PrepareBaseFolder(program, kRelative, environment);
        ASSERT_TRUE(base.ok) << base.error;
        EXPECT_EQ(tmp.File(c.expected), base.path);
        EXPECT_EQ("shipped store", ReadFileBytes(base.path + "db/lt_data.db"));
        EXPECT_FALSE(fs::exists(base.path + "db/lt_data.db.part"));
        EXPECT_FALSE(fs::exists(program + "db"));
    }
}

TEST(DataFolderTest, TheUsersCopyIsMadeOnceAndKeptAfterwards)
{
    TempFolder tmp;
    const std::string program = MakeInstalledLayout(tmp);
    const desktop::FolderEnvironment environment{tmp.File("xdg"), tmp.Path()};
    // The shipped file is read-only, as a package installs it; the copy must still be writable.
    fs::permissions(tmp.File("usr/share/lotscope/lt_data.db"), fs::perms::owner_read | fs::perms::group_read);
    desktop::BaseFolder base = desktop::PrepareBaseFolder(program, kRelative, environment);
    ASSERT_TRUE(base.ok) << base.error;
    const std::string copy = base.path + "db/lt_data.db";
    EXPECT_TRUE((fs::status(copy).permissions() & fs::perms::owner_write) != fs::perms::none);
    // A store the user rebuilt, and a settings file, survive the next start.
    WriteFileBytes(copy, "rebuilt store");
    WriteFileBytes(base.path + "db/lt.ini", "[Config]\r\n");
    base = desktop::PrepareBaseFolder(program, kRelative, environment);
    ASSERT_TRUE(base.ok) << base.error;
    EXPECT_EQ("rebuilt store", ReadFileBytes(copy));
    EXPECT_EQ("[Config]\r\n", ReadFileBytes(base.path + "db/lt.ini"));
}

// The first start's copy goes through a new file of its own: a link at the name the copy once took
// ("lt_data.db.part") or at the store's name is never written through.
TEST(DataFolderTest, TheFirstCopyWritesThroughNoLink)
{
    for (const char* name : {"lt_data.db.part", "lt_data.db.building"}) {
        SCOPED_TRACE(name);
        TempFolder tmp;
        const std::string program = MakeInstalledLayout(tmp);
        WriteFileBytes(tmp.File("victim"), "precious");
        fs::create_directories(tmp.File("xdg/lotscope/db"));
        fs::create_symlink(tmp.File("victim"), tmp.File(std::string("xdg/lotscope/db/") + name));
        const desktop::BaseFolder base = desktop::PrepareBaseFolder(program, kRelative, {tmp.File("xdg"), tmp.Path()});
        ASSERT_TRUE(base.ok) << base.error;
        EXPECT_EQ("shipped store", ReadFileBytes(base.path + "db/lt_data.db"));
        EXPECT_EQ("precious", ReadFileBytes(tmp.File("victim")));
        EXPECT_TRUE(fs::is_symlink(base.path + "db/" + name));
    }
}

TEST(DataFolderTest, AFolderThatCannotBeCreatedIsAClearError)
{
    TempFolder tmp;
    const std::string program = MakeInstalledLayout(tmp);
    // A regular file where a folder would have to be: no one, not even root, can create it.
    WriteFileBytes(tmp.File("blocked"), "");
    const desktop::BaseFolder base =
        desktop::PrepareBaseFolder(program, kRelative, {tmp.File("blocked/xdg"), tmp.Path()});
    EXPECT_FALSE(base.ok);
    EXPECT_NE(std::string::npos,
              base.error.find("cannot create the data folder " + tmp.File("blocked/xdg/lotscope/db")))
        << base.error;

    const desktop::BaseFolder homeless = desktop::PrepareBaseFolder(program, kRelative, {"", ""});
    EXPECT_FALSE(homeless.ok);
    EXPECT_NE(std::string::npos, homeless.error.find("neither XDG_DATA_HOME nor HOME")) << homeless.error;
}

TEST(DataFolderTest, ReadOnlyDbBesideTheProgramMovesToTheUserDataFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempFolder tmp;
    const std::string program = tmp.File("opt/lotscope/");
    fs::create_directories(program + "db");
    WriteFileBytes(program + "db/lt_data.db", "store beside");
    fs::permissions(program + "db", fs::perms::owner_read | fs::perms::owner_exec);
    const desktop::BaseFolder base = desktop::PrepareBaseFolder(program, kRelative, {tmp.File("xdg"), tmp.Path()});
    fs::permissions(program + "db", fs::perms::owner_all);
    ASSERT_TRUE(base.ok) << base.error;
    EXPECT_EQ(tmp.File("xdg/lotscope/"), base.path);
    EXPECT_EQ("store beside", ReadFileBytes(base.path + "db/lt_data.db"));
}

} // namespace
