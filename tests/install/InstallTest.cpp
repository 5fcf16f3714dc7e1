// The installed program: `cmake --install` into a temporary root lays the files out as Debian
// expects, the installed lotscope-cli searches the loopback test site with db/ in the user's data
// folder, and the installed bash completion offers options, words and category IDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/testsite/TestSite.h"

// The process environment, copied as the base for each child started by Execute.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

// exitCode stays -1 when the child could not be started.
struct Result
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with args and the current environment changed by changes (an empty value removes
// the variable); standard output and error are collected through files in folder.
Result Execute(const std::vector<std::string>& command, const std::map<std::string, std::string>& changes,
               const std::string& folder)
{
    // Every variable named in changes is dropped first and only non-empty values are added back.
    // So {"XDG_DATA_HOME", ""} removes that variable from the child's environment.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!changes.contains(variable.substr(0, variable.find('='))))
            environment.push_back(variable);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty())
            environment.push_back(name + "=" + value);
    }
    // posix_spawn takes char* rather than const char*, so the arguments are copied into strings
    // this function owns.
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string outPath = folder + "/stdout.txt";
    const std::string errPath = folder + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to files in folder, truncated on each call. Every Execute with the same
    // folder overwrites the previous output.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Result result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A normal exit gives its status; a child killed by a signal reports 128 plus the signal
        // number, as a shell does.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

// Replaces a quoted "YYYY/MM/DD HH:MM" field that ends a CRLF row with "TIME". A fetch time
// written during the run then cannot break the byte comparison with the expected CSV.
std::string MaskTimestamps(const std::string& csv)
{
    static const std::regex stamp("\"\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}\"\r\n");
    return std::regex_replace(csv, stamp, "\"TIME\"\r\n");
}

// Splits on whitespace and sorts, so the order in which completion prints its words does not
// matter.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    std::sort(words.begin(), words.end());
    return words;
}

// One installation for the whole suite: DESTDIR=<root> cmake --install <build> --prefix /usr.
class InstallTest : public ::testing::Test
{
  protected:
    // Installs once for the whole suite. The result is kept rather than asserted here, so each
    // test fails in SetUp with the install's output if it went wrong.
    static void SetUpTestSuite()
    {
        // Created with new and deleted in TearDownTestSuite, because the folder must outlive every
        // test of the suite.
        folder_ = new TempFolder;
        installed_ = Execute({LOTSCOPE_CMAKE, "--install", LOTSCOPE_BUILD_DIR, "--prefix", "/usr"},
                             {{"DESTDIR", Root()}}, folder_->Path());
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(0, installed_.exitCode) << installed_.out << installed_.err;
        // Each test gets its own home, named after the test, so no two tests share a data folder.
        home_ = folder_->File(std::string("home-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(home_);
    }

    static std::string Root() { return folder_->File("root"); }
    static std::string Usr(const std::string& path) { return Root() + "/usr/" + path; }
    std::string Cli() const { return Usr("bin/lotscope-cli"); }
    // The environment of a user whose data folder is the default one under a home of this test.
    std::map<std::string, std::string> User() const { return {{"HOME", home_}, {"XDG_DATA_HOME", ""}}; }

    static TempFolder* folder_;
    static Result installed_;
    std::string home_;
};

TempFolder* InstallTest::folder_ = nullptr;
Result InstallTest::installed_;

TEST_F(InstallTest, FilesLandWhereDebianExpectsThem)
{
    // The installed files checked here are the same six that the package contents test looks for.
    for (const char* path :
         {"bin/lotscope", "bin/lotscope-cli", "share/lotscope/lt_data.db", "share/applications/lotscope.desktop",
          "share/icons/hicolor/scalable/apps/lotscope.svg", "share/bash-completion/completions/lotscope-cli"}) {
        EXPECT_TRUE(fs::is_regular_file(Usr(path))) << path;
    }
    EXPECT_EQ(ReadFileBytes(LOTSCOPE_SOURCE_DIR "/desktop/lotscope.desktop"),
              ReadFileBytes(Usr("share/applications/lotscope.desktop")));
    EXPECT_EQ(ReadFileBytes(LOTSCOPE_DB_PATH), ReadFileBytes(Usr("share/lotscope/lt_data.db")));
    // The store must live under share/, not in a db folder beside the programs.
    EXPECT_FALSE(fs::exists(Usr("bin/db")));
}

TEST_F(InstallTest, InstalledCliSearchesWithDbInTheUsersDataFolder)
{
    testsite::TestSite site(LOTSCOPE_SITE_ROOT);
    ASSERT_TRUE(site.Start());
    site.ExportEnvironment();
    const std::string csv = home_ + "/out.csv";
    const Result result = Execute({Cli(), "--output", csv, "--keyword", "カメラ"}, User(), folder_->Path());
    ASSERT_EQ(0, result.exitCode) << result.err;
    // A simple keyword search makes exactly one request, and its target carries the
    // percent-encoded keyword.
    ASSERT_EQ(1u, site.Requests().size());
    EXPECT_EQ("/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2", site.Requests()[0].target);
    // Only the fetch time is masked; every other byte of the CSV must match the expected file.
    EXPECT_EQ(ReadFileBytes(LOTSCOPE_EXPECTED_DIR "/keyword-simple.csv"), MaskTimestamps(ReadFileBytes(csv)));

    // The shipped store was copied into ~/.local/share/lotscope/db/; the page file is gone again, and
    // nothing was written beside the installed programs.
    const std::string db = home_ + "/.local/share/lotscope/db/";
    EXPECT_EQ(ReadFileBytes(Usr("share/lotscope/lt_data.db")), ReadFileBytes(db + "lt_data.db"));
    EXPECT_FALSE(fs::exists(db + "tmp.dat"));
    EXPECT_FALSE(fs::exists(Usr("bin/db")));
    site.Stop();
}

TEST_F(InstallTest, DataFolderThatCannotBeCreatedIsReportedWithoutACrash)
{
    // A regular file where a folder should be makes creating the data folder below it fail.
    WriteFileBytes(home_ + "/a-file", "");
    const Result result =
        Execute({Cli(), "--list-categories"}, {{"XDG_DATA_HOME", home_ + "/a-file/data"}}, folder_->Path());
    // The failure exits with 4 and names the folder it could not create, with nothing on standard
    // output.
    EXPECT_EQ(4, result.exitCode);
    EXPECT_NE(std::string::npos,
              result.err.find("lotscope-cli: cannot create the data folder " + home_ + "/a-file/data/lotscope/db"))
        << result.err;
    EXPECT_TRUE(result.out.empty());
}

TEST_F(InstallTest, PrefixThatCannotBeWrittenFailsTheInstall)
{
    // A regular file where the prefix folder would be: not even root can install there.
    WriteFileBytes(home_ + "/a-file", "");
    // The prefix lies under a regular file, so the install cannot create its folders there.
    const Result result = Execute({LOTSCOPE_CMAKE, "--install", LOTSCOPE_BUILD_DIR, "--prefix", home_ + "/a-file/usr"},
                                  {}, folder_->Path());
    EXPECT_NE(0, result.exitCode);
    EXPECT_NE(std::string::npos, result.err.find("cannot")) << result.err;
}

TEST_F(InstallTest, DebianPackageHoldsTheInstallationAndDeclaresItsDependencies)
{
    const std::string output = folder_->File("package");
    // cpack writes the package into output; the .deb is then found by its extension.
    const Result built = Execute(
        {LOTSCOPE_CPACK, "--config", std::string(LOTSCOPE_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B", output},
        {}, folder_->Path());
    ASSERT_EQ(0, built.exitCode) << built.out << built.err;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(output)) {
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    }
    ASSERT_FALSE(deb.empty());
    const Result depends = Execute({"dpkg-deb", "-f", deb, "Depends"}, {}, folder_->Path());
    ASSERT_EQ(0, depends.exitCode) << depends.err;
    // Each required package name must appear somewhere in the Depends field.
    for (const char* package : {"libqt6widgets6", "libqt6dbus6", "libcurl4", "libsqlite3-0", "qt6-qpa-plugins",
                                "fonts-ipafont-gothic", "ca-certificates"}) {
        EXPECT_NE(std::string::npos, depends.out.find(package)) << package << " in " << depends.out;
    }
    const Result contents = Execute({"dpkg-deb", "-c", deb}, {}, folder_->Path());
    // Each expected path ends in a newline, so it must match the end of a line of the listing and
    // not just a longer path's prefix.
    for (const char* path :
         {"./usr/bin/lotscope\n", "./usr/bin/lotscope-cli\n", "./usr/share/lotscope/lt_data.db\n",
          "./usr/share/applications/lotscope.desktop\n", "./usr/share/icons/hicolor/scalable/apps/lotscope.svg\n",
          "./usr/share/bash-completion/completions/lotscope-cli\n"}) {
        EXPECT_NE(std::string::npos, contents.out.find(path)) << path;
    }
}

// The completion as bash runs it: COMPREPLY for the words typed so far (the last one is completed).
class CompletionTest : public InstallTest
{
  protected:
    // Builds a bash script that sources the installed completion and sets COMP_WORDS from line
    // with bash's own quoting. It points COMP_CWORD at the last word, calls _lotscope_cli and
    // prints COMPREPLY one entry per line.
    std::vector<std::string> Complete(const std::string& line)
    {
        const std::string script = "source " + Usr("share/bash-completion/completions/lotscope-cli") +
                                   "\nCOMP_WORDS=(" + line + ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n" +
                                   "_lotscope_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        std::map<std::string, std::string> environment = User();
        // The installed bin comes first on PATH, so a command typed as lotscope-cli resolves to
        // the installed program.
        environment["PATH"] = Usr("bin") + ":" + std::getenv("PATH");
        const Result result = Execute({"bash", "-c", script}, environment, folder_->Path());
        EXPECT_EQ(0, result.exitCode) << result.err;
        return Words(result.out);
    }
};

TEST_F(CompletionTest, OffersOptionsWordsAndCategoryIds)
{
    using List = std::vector<std::string>;
    EXPECT_EQ((List{"--category", "--condition"}), Complete("lotscope-cli --c"));
    EXPECT_EQ((List{"ending-late", "ending-soon"}), Complete("lotscope-cli --order end"));
    EXPECT_EQ((List{"no-auction", "no-flea"}), Complete("lotscope-cli --condition no"));
    EXPECT_EQ((List{"utf-8"}), Complete("lotscope-cli --encoding u"));
    EXPECT_EQ((List{"2", "20", "21", "22", "23", "24", "25"}), Complete("lotscope-cli --category 2"));
    // After --category 1, a --sub word of the form 0,235 is completed to the sub-category IDs that
    // start with it.
    EXPECT_EQ((List{"0,23557", "0,23560", "0,23564", "0,23568"}), Complete("lotscope-cli --category 1 --sub 0,235"));
}

TEST_F(CompletionTest, OffersEveryOptionThatHelpNames)
{
    // Collects every --option spelled in the help text. The set removes repeats and sorts them,
    // matching the sorted list from Complete.
    const Result help = Execute({Cli(), "--help"}, User(), folder_->Path());
    ASSERT_EQ(0, help.exitCode);
    std::set<std::string> named;
    static const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
        named.insert(it->str());
    // '' makes the word being completed empty, so every option is expected and nothing more.
    const std::vector<std::string> offered = Complete("lotscope-cli ''");
    EXPECT_EQ(std::vector<std::string>(named.begin(), named.end()), offered);
}

// A program whose category list holds hostile names: the completion offers only the IDs of digits
// and runs nothing it read, whatever a name holds.
TEST_F(CompletionTest, EvaluatesNothingThatTheProgramPrints)
{
    using List = std::vector<std::string>;
    // The marker file exists only if completion ever runs text that the fake program printed or
    // that was typed.
    const std::string marker = folder_->File("ran");
    const std::string fake = folder_->File("hostile-cli");
    {
        std::ofstream script(fake);
        // The fake prints a sub-category list when its second argument is 1 and a top-level list
        // otherwise. Both lists hold $(...) and backtick commands in names and codes, plus codes
        // with a glob and a blank.
        script << "#!/bin/sh\n"
                  "if [ \"$2\" = 1 ]; then\n"
                  "  printf 'x\\n0\\tok (23557)\\n1\\t$(touch " +
                      marker + ") (2355)\\n2\\tx (235`touch " + marker +
                      "`)\\n'\n"
                      "else\n"
                      "  printf '0\\tnone\\n1\\tname\\n$(touch " +
                      marker + ")\\tline\\n`touch " + marker +
                      "`\\tx\\n2*\\tglob\\n2 3\\tblank\\n21\\tend\\n'\n"
                      "fi\n";
    }
    // Makes the fake executable, so completion can run it as the first word.
    fs::permissions(fake, fs::perms::owner_all);
    for (const std::string& cur : {std::string("2"), std::string("'$(touch " + marker + ")'")}) {
        SCOPED_TRACE(cur);
        const List offered = Complete("'" + fake + "' --category " + cur);
        // Of the top-level codes only 21 is all digits and starts with 2. A typed command as the
        // current word gets no offers at all.
        EXPECT_EQ(cur == "2" ? (List{"21"}) : List{}, offered);
    }
    // The IDs come from the parenthesised digits at the end of each name. The name holding
    // backticks yields nothing.
    EXPECT_EQ((List{"0,2355", "0,23557"}), Complete("'" + fake + "' --category 1 --sub 0,235"));
    EXPECT_EQ(List{}, Complete("'" + fake + "' --category '$(touch " + marker + ")' --sub ''"));
    // The marker is still absent, so no printed or typed text was run.
    EXPECT_FALSE(fs::exists(marker));
}

} // namespace
