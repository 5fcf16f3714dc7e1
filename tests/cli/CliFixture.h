// The command line's end-to-end fixture: a private copy of lotscope-cli beside its own db folder,
// the loopback test site, and helpers to read what a run left.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/testsite/TestSite.h"

extern char** environ;

namespace clitest {

namespace fs = std::filesystem;

const char* const kSiteRoot = LOTSCOPE_SITE_ROOT;
const char* const kCliPath = LOTSCOPE_CLI_PATH;
const char* const kDbPath = LOTSCOPE_DB_PATH;
const char* const kExpectedDir = LOTSCOPE_EXPECTED_DIR;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The acquisition time is the only value that changes from run to run: every row must end with
// one of the right form ("yyyy/MM/dd HH:mm"), and it is replaced by a fixed text before the bytes are
// compared.
inline std::string MaskTimestamps(const std::string& csv, int* rows = nullptr)
{
    static const std::string pattern = "\"dddd/dd/dd dd:dd\"\r\n";
    std::string masked;
    int count = 0;
    size_t pos = 0;
    while (pos < csv.size()) {
        size_t end = csv.find("\r\n", pos);
        end = end == std::string::npos ? csv.size() : end + 2;
        std::string line = csv.substr(pos, end - pos);
        if (line.size() >= pattern.size()) {
            const size_t start = line.size() - pattern.size();
            bool matches = true;
            for (size_t i = 0; i < pattern.size() && matches; ++i) {
                const char c = line[start + i];
                matches = pattern[i] == 'd' ? (c >= '0' && c <= '9') : c == pattern[i];
            }
            if (matches) {
                line.replace(start, pattern.size(), "\"TIME\"\r\n");
                ++count;
            }
        }
        masked += line;
        pos = end;
    }
    if (rows)
        *rows = count;
    return masked;
}

struct CliResult
{
    int exitCode = -1;
    std::string errorText;
};

class CliFixture : public ::testing::Test
{
  protected:
    // Suite and test, so that tests of two suites running at the same time never share a folder.
    static std::string TestName()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "." + info->name();
    }

    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("lotscope-cli-" + std::to_string(::getpid()) + "-" + TestName());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "db");
        // A private copy of the program beside its own db folder, so tests running at the same time
        // never share a page file.
        fs::copy_file(kCliPath, folder_ / "lotscope-cli");
        fs::copy_file(kDbPath, folder_ / "db" / "lt_data.db");
        site_ = std::make_unique<testsite::TestSite>(kSiteRoot);
        ASSERT_TRUE(site_->Start());
        site_->ExportEnvironment();
    }

    void TearDown() override
    {
        site_->Stop();
        fs::remove_all(folder_);
    }

    pid_t Spawn(const std::vector<std::string>& args, const std::string& errName = "stderr.txt")
    {
        std::vector<std::string> all{(folder_ / "lotscope-cli").string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errPath = (folder_ / errName).string();
        const std::string outPath = (folder_ / "stdout.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        EXPECT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    CliResult Wait(pid_t pid, const std::string& errName = "stderr.txt")
    {
        int status = 0;
        waitpid(pid, &status, 0);
        CliResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.errorText = ReadFile(folder_ / errName);
        return result;
    }

    CliResult Run(const std::vector<std::string>& args) { return Wait(Spawn(args)); }

    std::string Output() const { return ReadFile(folder_ / "stdout.txt"); }

    std::vector<std::string> RequestedAddresses() const
    {
        std::vector<std::string> addresses;
        for (const auto& r : site_->Requests())
            addresses.push_back(std::string(r.https ? "https://" : "http://") + r.host + r.target);
        return addresses;
    }

    std::string Expected(const std::string& name) const { return ReadFile(fs::path(kExpectedDir) / name); }

    fs::path folder_;
    std::unique_ptr<testsite::TestSite> site_;
};

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace clitest
