// lotscope-cli: the command-line front end on the retrieval engine, for scripts and scheduled jobs.
// It reads the category store beside the executable as the window does, checks a job with the
// window's own checks and runs it on the calling thread.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "engine/JobCheck.h"
#include "engine/RunHost.h"
#include "engine/SearchJob.h"
#include "engine/Worker.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace {

namespace fs = std::filesystem;

enum ExitCode
{
    kExitCompleted = 0,
    kExitNothingFound = 1,
    kExitUsage = 2,
    kExitUnreachable = 3,
    kExitOutputFailed = 4,
    kExitLayoutNotRecognised = 5,
    kExitInternalError = 6,
    kExitCancelled = 130,
};

constexpr const char* kUsage =
    "Usage: lotscope-cli --output FILE [search options]\n"
    "       lotscope-cli --list-categories [ID]\n"
    "       lotscope-cli --build-categories\n"
    "\n"
    "Collects the listings of one search of the auction site into a CSV file (code page 932).\n"
    "\n"
    "Search options:\n"
    "  --output FILE        the CSV file to write: a regular file or a new one; an older file is\n"
    "                       replaced when the run has written rows, and kept when it fails\n"
    "  --keyword TEXT       search words\n"
    "  --category ID        the top category's ID (see --list-categories)\n"
    "  --sub LIST           tree positions of the category's sub-categories, e.g. 0,5,7,\n"
    "                       (each searched once, the first five; ignored in seller mode)\n"
    "  --buy N              0 any, 1 auction, 2 flea market\n"
    "  --price-kind N       0 no price filter, 1 current price, 2 buy-it-now price\n"
    "  --min N, --max N     price bounds (digits; need --price-kind 1 or 2)\n"
    "  --status N           0 any, 1 new, 2 used\n"
    "  --seller-kind N      0 any, 1 store, 2 individual\n"
    "  --order N            sort order 0..9 (0 recommended, 1 newest, 2 lowest price, ...)\n"
    "  --condition N        extra filter 1..6, repeatable (1 new, 2 free shipping,\n"
    "                       3 anonymous delivery, 4 convenience-store pickup,\n"
    "                       5 without auction listings, 6 without flea-market listings)\n"
    "  --detail             open every item's page for the 41-column detailed rows\n"
    "  --seller ID          seller mode: the listings of one seller\n"
    "  --images DIR         save the item images into DIR\n"
    "\n"
    "Other:\n"
    "  --list-categories [ID]  list the top categories, or the tree of one with each node's position\n"
    "  --build-categories      rebuild the category store from the site\n"
    "  --help                  show this text\n"
    "\n"
    "Exit status: 0 items collected, 1 nothing found, 2 bad usage or a refused search,\n"
    "3 the site could not be reached or answered with an error, 4 the output file could not be written,\n"
    "5 a downloaded page was in a layout Lotscope does not recognise, 6 internal error, 130 cancelled.\n";

struct Options
{
    engine::SearchJob job;
    engine::TypedSearchText typed; // --keyword and --seller as given (UTF-8)
    bool haveOutput = false;
    bool haveBounds = false;
    bool listCategories = false;
    std::optional<int> listCategoryId;
    bool buildCategories = false;
    bool help = false;
};

struct UsageError
{
    std::string message;
};

bool ParseInt(std::string_view text, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    int result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

int ParseRanged(const std::string& option, const std::string& text, int low, int high)
{
    int value = 0;
    if (!ParseInt(text, value) || value < low || value > high)
        throw UsageError{option + " expects a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\""};
    return value;
}

std::string DigitsOnly(const std::string& option, const std::string& text)
{
    int value = 0;
    if (text.size() > 8 || !ParseInt(text, value))
        throw UsageError{option + " expects up to 8 digits, not \"" + text + "\""};
    return text;
}

// Tree positions as the window writes them: decimal numbers each followed by ","; a position given
// twice is searched once, where it first stands.
std::string NormaliseSubList(const std::string& text)
{
    std::string list;
    std::vector<int> seen;
    std::string number;
    for (char c : text + ",") {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (c == ',') {
            if (!number.empty()) {
                const int position = ParseRanged("--sub", number, 0, 99999999);
                if (std::find(seen.begin(), seen.end(), position) == seen.end()) {
                    seen.push_back(position);
                    list += std::to_string(position) + ",";
                }
            }
            number.clear();
        } else if (c != ' ') {
            throw UsageError{"--sub expects tree positions such as 0,5,7, not \"" + text + "\""};
        }
    }
    if (list.empty())
        throw UsageError{"--sub expects at least one tree position, such as 0,5,7, not \"" + text + "\""};
    return list;
}

Options ParseArguments(int argc, char** argv)
{
    Options options;
    engine::SearchJob& job = options.job;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--output") {
            job.outputPath = value();
            options.haveOutput = true;
        } else if (arg == "--keyword") {
            options.typed.keyword = value();
        } else if (arg == "--category") {
            job.topCategory = ParseRanged(arg, value(), 0, 99999999);
        } else if (arg == "--sub") {
            job.subCategories = NormaliseSubList(value());
        } else if (arg == "--buy") {
            job.buyKind = ParseRanged(arg, value(), 0, 2);
        } else if (arg == "--price-kind") {
            job.priceKind = ParseRanged(arg, value(), 0, 2);
        } else if (arg == "--min") {
            job.priceMin = DigitsOnly(arg, value());
            options.haveBounds = true;
        } else if (arg == "--max") {
            job.priceMax = DigitsOnly(arg, value());
            options.haveBounds = true;
        } else if (arg == "--status") {
            job.itemStatus = ParseRanged(arg, value(), 0, 2);
        } else if (arg == "--seller-kind") {
            job.sellerKind = ParseRanged(arg, value(), 0, 2);
        } else if (arg == "--order") {
            job.sortOrder = ParseRanged(arg, value(), 0, 9);
        } else if (arg == "--condition") {
            job.conditions[static_cast<size_t>(ParseRanged(arg, value(), 1, 6))] = true;
        } else if (arg == "--detail") {
            job.withDetail = true;
        } else if (arg == "--seller") {
            job.sellerMode = true;
            options.typed.sellerId = value();
        } else if (arg == "--images") {
            job.saveImages = true;
            job.imageDir = value();
        } else if (arg == "--list-categories") {
            options.listCategories = true;
            int id = 0;
            if (i + 1 < args.size() && ParseInt(args[i + 1], id)) {
                options.listCategoryId = id;
                ++i;
            }
        } else if (arg == "--build-categories") {
            options.buildCategories = true;
        } else {
            throw UsageError{"unknown argument \"" + arg + "\""};
        }
    }
    // Bounds without a price kind would be dropped without a word.
    if (options.haveBounds && job.priceKind == 0)
        throw UsageError{"--min and --max need --price-kind 1 or 2"};
    return options;
}

std::string ExecutableFolder()
{
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return exe.parent_path().string() + "/";
}

// Set from the signal handler; the run polls it as the window's Cancel would.
std::atomic<bool>* g_stopFlag = nullptr;

void OnSignal(int)
{
    if (g_stopFlag)
        g_stopFlag->store(true);
}

void InstallStopHandlers(std::atomic<bool>& stop)
{
    g_stopFlag = &stop;
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A second Ctrl-C ends the program at once instead of waiting for the current download.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

class CliHost : public engine::RunHost
{
public:
    CliHost(std::string topCategoryCode, const std::vector<category::TreeNode>& tree)
        : topCategoryCode_(std::move(topCategoryCode)), tree_(tree), terminal_(isatty(STDERR_FILENO) == 1)
    {
    }

    // Looked up before the run started.
    std::string LookupTopCategoryCode(int) override { return topCategoryCode_; }

    void ResetProgress(int maximum) override
    {
        maximum_ = maximum;
        position_ = 0;
    }

    void StepProgress() override
    {
        if (position_ < maximum_)
            ++position_;
    }

    void ShowStatus(const std::string& text) override
    {
        std::string line = web::Cp932ToUtf8(text);
        if (terminal_) {
            std::string bar;
            if (maximum_ > 0) {
                const int width = 20;
                int filled = position_ * width / maximum_;
                bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                      std::string(static_cast<size_t>(width - filled), '.') + "] " + std::to_string(position_) + "/" +
                      std::to_string(maximum_) + " ";
            }
            std::fprintf(stderr, "\r\033[K%s%s", bar.c_str(), line.c_str());
            wroteStatus_ = true;
        } else if (line != lastLine_) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        lastLine_ = line;
        std::fflush(stderr);
    }

    std::optional<engine::TreeNodeInfo> ReadTreeNode(int position) override
    {
        if (position < 0 || position >= static_cast<int>(tree_.size()))
            return std::nullopt;
        const category::TreeNode& node = tree_[static_cast<size_t>(position)];
        engine::TreeNodeInfo info;
        info.code = node.code;
        info.level = node.level;
        info.text = web::Trim(node.name);
        if (node.parent >= 0)
            info.parentText = web::Trim(tree_[static_cast<size_t>(node.parent)].name);
        return info;
    }

    void NotifyRunEnd() override
    {
        if (terminal_ && wroteStatus_)
            std::fprintf(stderr, "\n");
    }

private:
    std::string topCategoryCode_;
    const std::vector<category::TreeNode>& tree_;
    bool terminal_;
    bool wroteStatus_ = false;
    int maximum_ = 0;
    int position_ = 0;
    std::string lastLine_;
};

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "lotscope-cli: %s\n", message.c_str());
    return code;
}

bool LoadTree(category::CategoryStore& store, int topCategory, std::vector<category::TreeNode>& tree,
              std::string& error)
{
    std::vector<category::TreeRow> rows;
    if (!store.TreeRows(topCategory, rows, error))
        return false;
    tree = category::BuildCategoryTree(rows);
    return true;
}

int ListCategories(category::CategoryStore& store, std::optional<int> topCategory)
{
    std::string error;
    std::vector<std::string> names;
    if (!store.TopCategoryNames(names, error))
        return Fail(kExitUsage, error);
    if (!topCategory) {
        for (size_t id = 0; id < names.size(); ++id)
            std::printf("%zu\t%s\n", id, web::Cp932ToUtf8(names[id]).c_str());
        return kExitCompleted;
    }
    if (*topCategory < 0 || *topCategory >= static_cast<int>(names.size()))
        return Fail(kExitUsage, "there is no top category with the ID " + std::to_string(*topCategory));
    std::vector<category::TreeNode> tree;
    if (!LoadTree(store, *topCategory, tree, error))
        return Fail(kExitUsage, error);
    std::printf("%s\n", web::Cp932ToUtf8(names[static_cast<size_t>(*topCategory)]).c_str());
    for (size_t i = 0; i < tree.size(); ++i) {
        const category::TreeNode& node = tree[i];
        std::printf("%zu\t%s%s (%s)\n", i, node.level == 0 ? "" : "    ", web::Cp932ToUtf8(node.name).c_str(),
                    node.code.c_str());
    }
    return kExitCompleted;
}

int BuildCategories(const std::string& exeFolder)
{
    const std::string dbPath = exeFolder + "db/lt_data.db";
    if (!web::FileExists(dbPath))
        return Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
    // The commands empty their tables before they fill them; they work on a copy, which replaces
    // the store only when both have succeeded, so a broken network never leaves a half-empty store.
    const std::string workPath = dbPath + ".building";
    std::error_code ec;
    fs::copy_file(dbPath, workPath, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return Fail(kExitUsage, "cannot copy " + dbPath + ": " + ec.message());
    category::BuilderSettings settings;
    settings.pagePath = exeFolder + "tmp.dat";
    category::BuildResult result;
    {
        category::CategoryStore store;
        std::string error;
        if (!store.Open(workPath, error)) {
            fs::remove(workPath, ec);
            return Fail(kExitUsage, error);
        }
        category::BuilderCallbacks callbacks;
        callbacks.showStatus = [](const std::string& status) {
            if (!status.empty())
                std::fprintf(stderr, "%s\n", status.c_str());
        };
        callbacks.showMessage = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
        callbacks.processEvents = [] {};
        result = category::BuildTopCategories(store, settings, callbacks);
        if (result.ok)
            result = category::BuildSubCategories(store, settings, callbacks);
    }
    web::RemoveFile(settings.pagePath);
    if (!result.ok) {
        fs::remove(workPath, ec);
        return Fail(kExitUnreachable, result.error + " (the category store was left unchanged)");
    }
    fs::rename(workPath, dbPath, ec);
    if (ec)
        return Fail(kExitUsage, "cannot replace " + dbPath + ": " + ec.message());
    return kExitCompleted;
}

// The run's outcome as the command line reports it: a message on standard error and the exit code.
int ReportRunEnd(const engine::RunResult& result, const std::string& outputPath)
{
    using engine::RunEnd;
    // A run that failed after writing rows leaves the older file alone and its rows beside it.
    if (!result.rowsPath.empty())
        std::fprintf(stderr, "lotscope-cli: %s was left as it was; the rows of this run are in %s\n",
                     outputPath.c_str(), result.rowsPath.c_str());
    switch (result.end) {
    case RunEnd::Done:
        return kExitCompleted;
    case RunEnd::NothingFound:
        std::fprintf(stderr, "該当する商品情報は見つかりませんでした。\n");
        return kExitNothingFound;
    case RunEnd::Cancelled:
        return Fail(kExitCancelled, "cancelled; the rows collected so far are in " + outputPath);
    case RunEnd::SiteUnreachable:
        return Fail(kExitUnreachable, "サイトへのアクセスができませんでした。しばらく時間を置いてから再度実行してください。" +
                                          (result.message.empty() ? std::string() : " (" + result.message + ")"));
    case RunEnd::SiteError:
        return Fail(kExitUnreachable, "サイトがエラーを返しました（HTTP " + std::to_string(result.httpStatus) +
                                          "）。時間をおいて再度お試しください。" +
                                          (result.address.empty() ? std::string() : " (" + result.address + ")"));
    case RunEnd::OutputError:
        return Fail(kExitOutputFailed, "保存先のファイルを作成できませんでした。 (" +
                                           (result.path.empty() ? outputPath : result.path) +
                                           (result.message.empty() ? std::string() : ": " + result.message) + ")");
    case RunEnd::LayoutNotRecognised: {
        std::string text = "取得したページの形式を認識できませんでした。サイトの仕様が変更された可能性があります。";
        if (!result.address.empty())
            text += " (" + result.address + ")";
        if (!result.path.empty())
            text += " The page was kept as " + result.path + ".";
        return Fail(kExitLayoutNotRecognised, text);
    }
    case RunEnd::InternalError:
        return Fail(kExitInternalError, "internal error: " + result.message);
    }
    return Fail(kExitInternalError, "internal error: unknown run outcome");
}

int RunJob(Options& options, category::CategoryStore& store, const std::string& exeFolder)
{
    engine::SearchJob& job = options.job;
    std::string error;
    std::vector<std::string> names;
    if (!store.TopCategoryNames(names, error))
        return Fail(kExitUsage, error);
    if (job.topCategory >= static_cast<int>(names.size()))
        return Fail(kExitUsage, "there is no top category with the ID " + std::to_string(job.topCategory));
    job.topCategoryName = names.empty() ? std::string() : names[static_cast<size_t>(job.topCategory)];

    engine::JobCheckResult check = engine::CheckSearchJob(job, options.typed, [](const std::string& folder) {
        std::error_code ec;
        return fs::is_directory(folder, ec);
    });
    if (!check.ok)
        return Fail(kExitUsage, check.message);

    std::vector<category::TreeNode> tree;
    if (job.sellerMode) {
        job.subCategories.clear();
    } else if (!job.subCategories.empty()) {
        if (job.topCategory <= 0)
            return Fail(kExitUsage, "--sub needs --category");
        if (!LoadTree(store, job.topCategory, tree, error))
            return Fail(kExitUsage, error);
        std::vector<std::string> pieces;
        web::SplitText(job.subCategories, ",", pieces);
        for (const std::string& piece : pieces) {
            if (std::stoul(piece) >= tree.size())
                return Fail(kExitUsage, "the category tree has no position " + piece + " (see --list-categories " +
                                            std::to_string(job.topCategory) + ")");
        }
    }

    // The store is read before the run, so that an error in it is reported as such.
    std::string topCategoryCode = "0";
    if (job.topCategory > 0 && !store.TopCategoryCode(job.topCategory, topCategoryCode, error))
        return Fail(kExitUsage, "the category store cannot be read: " + error);

    // The output path is checked by the run before anything is downloaded; an older file is never
    // removed beforehand, so a run that fails leaves it as it was.
    engine::RunControl control;
    InstallStopHandlers(control.stopRequested);
    engine::EngineSettings settings;
    settings.tempPagePath = exeFolder + "db/tmp.dat";
    CliHost host(topCategoryCode, tree);
    const engine::RunResult result = engine::Execute(job, host, control, settings);
    g_stopFlag = nullptr;
    return ReportRunEnd(result, job.outputPath);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "lotscope-cli: %s\n\n%s", e.message.c_str(), kUsage);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitCompleted;
    }
    const std::string exeFolder = ExecutableFolder();
    web::InitNetwork();
    int code = kExitUsage;
    try {
        if (options.buildCategories) {
            code = BuildCategories(exeFolder);
        } else {
            const std::string dbPath = exeFolder + "db/lt_data.db";
            category::CategoryStore store;
            std::string error;
            if (!web::FileExists(dbPath)) {
                code = Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
            } else if (!store.Open(dbPath, error)) {
                code = Fail(kExitUsage, error);
            } else if (options.listCategories) {
                code = ListCategories(store, options.listCategoryId);
            } else if (!options.haveOutput || options.job.outputPath.empty()) {
                std::fprintf(stderr, "lotscope-cli: --output is required for a search\n\n%s", kUsage);
                code = kExitUsage;
            } else {
                code = RunJob(options, store, exeFolder);
            }
        }
    } catch (const std::exception& e) {
        code = Fail(kExitUsage, e.what());
    }
    web::ShutdownNetwork();
    return code;
}
