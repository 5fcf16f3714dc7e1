// lotscope-cli: the command-line front end on the retrieval engine, for scripts and scheduled jobs.
// It reads the category store beside the executable as the window does, checks a job with the
// window's own checks and runs it on the calling thread.
#include <algorithm>
#include <atomic>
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
#include "category/TodayCategoryBuilder.h"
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
    "       lotscope-cli --build-categories [--layout today|2020] [--category ID]\n"
    "\n"
    "Collects the listings of one search of the auction site into a CSV file (code page 932).\n"
    "\n"
    "Search options:\n"
    "  --output FILE        the CSV file to write (an older file is replaced)\n"
    "  --keyword TEXT       search words\n"
    "  --category ID        the top category's ID (see --list-categories)\n"
    "  --sub LIST           tree positions of the category's sub-categories, e.g. 0,5,7,\n"
    "                       (the first five are searched; ignored in seller mode)\n"
    "  --buy N              0 any, 1 auction, 2 flea market\n"
    "  --price-kind N       0 no price filter, 1 current price, 2 buy-it-now price\n"
    "  --min N, --max N     price bounds (digits)\n"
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
    "  --build-categories      rebuild the category store from the site: from the top page and the\n"
    "                          category lists of 2020, or from today's category listings when the\n"
    "                          top page lists no category the 2020 way\n"
    "    --layout today|2020   read today's category listings, or only the pages of 2020\n"
    "    --category ID         rebuild the sub-categories of this top category only (today's listings)\n"
    "  --help                  show this text\n"
    "\n"
    "Exit status: 0 items collected, 1 nothing found, 2 bad usage or a refused search,\n"
    "3 the site could not be reached or answered with an error, 4 the output file could not be written,\n"
    "5 a downloaded page was in a layout Lotscope does not recognise, 6 internal error, 130 cancelled.\n"
    "With --build-categories, 5 means some category pages had no category list to read: their\n"
    "categories kept their rows, the others were rebuilt.\n";

struct Options
{
    engine::SearchJob job;
    bool haveOutput = false;
    bool listCategories = false;
    std::optional<int> listCategoryId;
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

// Tree positions as the window writes them: decimal numbers each followed by ",".
std::string NormaliseSubList(const std::string& text)
{
    std::string list;
    std::string number;
    for (char c : text + ",") {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (c == ',') {
            if (!number.empty())
                list += std::to_string(ParseRanged("--sub", number, 0, 99999999)) + ",";
            number.clear();
        } else if (c != ' ') {
            throw UsageError{"--sub expects tree positions such as 0,5,7, not \"" + text + "\""};
        }
    }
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
            job.keyword = web::Trim(web::Utf8ToCp932(value()));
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
        } else if (arg == "--max") {
            job.priceMax = DigitsOnly(arg, value());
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
            job.sellerId = web::Trim(web::Utf8ToCp932(value()));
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
        } else {
            throw UsageError{"unknown argument \"" + arg + "\""};
        }
    }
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

// The category rebuild's own arguments: --build-categories [--layout today|2020] [--category ID].
struct BuildRequest
{
    enum class Layout
    {
        Either, // the 2020 pages, or today's listings when the top page lists nothing the 2020 way
        Today,
        Y2020,
    };
    Layout layout = Layout::Either;
    std::optional<int> topCategory;
};

bool IsBuildCategoriesCommand(int argc, char** argv)
{
    return std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "--build-categories") == 0; });
}

BuildRequest ParseBuildArguments(int argc, char** argv)
{
    BuildRequest request;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--build-categories") {
        } else if (arg == "--layout") {
            const std::string& layout = value();
            if (layout == "today")
                request.layout = BuildRequest::Layout::Today;
            else if (layout == "2020")
                request.layout = BuildRequest::Layout::Y2020;
            else
                throw UsageError{"--layout expects today or 2020, not \"" + layout + "\""};
        } else if (arg == "--category") {
            request.topCategory = ParseRanged(arg, value(), 1, 99999999);
        } else {
            throw UsageError{"\"" + arg + "\" is not an option of --build-categories"};
        }
    }
    if (request.topCategory && request.layout == BuildRequest::Layout::Y2020)
        throw UsageError{"--category needs today's listings: the pages of 2020 rebuild every category at once"};
    return request;
}

// Progress of the rebuild from today's listings on stderr: a bar of pages done of pages planned on a
// terminal, one line per top category otherwise; the pages it could not read always on a line of
// their own.
class TodayBuildOutput
{
  public:
    TodayBuildOutput() : terminal_(isatty(STDERR_FILENO) == 1) {}

    category::TodayBuildCallbacks Callbacks()
    {
        category::TodayBuildCallbacks callbacks;
        callbacks.progress = [this](int done, int planned, const std::string& categoryName) {
            if (!terminal_)
                return;
            const int width = 20;
            const int filled = planned > 0 ? done * width / planned : 0;
            std::fprintf(stderr, "\r\033[K[%s%s] %d/%d pages  %s", std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(width - filled), '.').c_str(), done, planned,
                         categoryName.c_str());
            std::fflush(stderr);
            barShown_ = true;
        };
        callbacks.pageUnread = [this](const std::string& address, const std::string& categoryName) {
            Line("lotscope-cli: no category side bar to read on " + address + " (" + categoryName +
                 "); it keeps the rows it had");
        };
        callbacks.topCategoryStored = [this](const std::string& name, int second, int third) {
            Line(name + ": " + std::to_string(second) + " second-level and " + std::to_string(third) +
                 " third-level categories");
        };
        return callbacks;
    }

    void End()
    {
        if (barShown_)
            std::fprintf(stderr, "\n");
        barShown_ = false;
    }

  private:
    void Line(const std::string& text)
    {
        std::fprintf(stderr, "%s%s\n", barShown_ ? "\r\033[K" : "", text.c_str());
        std::fflush(stderr);
        barShown_ = false;
    }

    bool terminal_;
    bool barShown_ = false;
};

// The top page and category lists of 2020 (the window's hidden builder buttons). Sets nothingRead
// when the top page lists no category, or the lists no sub-category, the 2020 way.
category::BuildResult Build2020Categories(category::CategoryStore& store, const category::BuilderSettings& settings,
                                          bool& nothingRead)
{
    category::BuilderCallbacks callbacks;
    callbacks.showStatus = [](const std::string& status) {
        if (!status.empty())
            std::fprintf(stderr, "%s\n", status.c_str());
    };
    callbacks.showMessage = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
    callbacks.processEvents = [] {};
    category::BuildResult result = category::BuildTopCategories(store, settings, callbacks);
    // The first command always stores the row of ID 0.
    nothingRead = result.ok && result.rowsStored <= 1;
    if (result.ok && !nothingRead) {
        result = category::BuildSubCategories(store, settings, callbacks);
        nothingRead = result.ok && result.rowsStored == 0;
    }
    return result;
}

int BuildCategories(const std::string& exeFolder, const BuildRequest& request)
{
    const std::string dbPath = exeFolder + "db/lt_data.db";
    if (!web::FileExists(dbPath))
        return Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
    // The commands empty their tables before they fill them; they work on a copy, which replaces
    // the store only when they have succeeded, so a broken network never leaves a half-empty store.
    const std::string workPath = dbPath + ".building";
    std::error_code ec;
    auto copyStore = [&] {
        fs::copy_file(dbPath, workPath, fs::copy_options::overwrite_existing, ec);
        return !ec;
    };
    auto keepOldStore = [&](int code, const std::string& message) {
        web::RemoveFile(exeFolder + "tmp.dat");
        fs::remove(workPath, ec);
        return Fail(code, message + " (the category store was left unchanged)");
    };
    auto replaceStore = [&](int code) {
        web::RemoveFile(exeFolder + "tmp.dat");
        fs::rename(workPath, dbPath, ec);
        if (ec)
            return Fail(kExitUsage, "cannot replace " + dbPath + ": " + ec.message());
        return code;
    };
    if (!copyStore())
        return Fail(kExitUsage, "cannot copy " + dbPath + ": " + ec.message());
    category::BuilderSettings settings;
    settings.pagePath = exeFolder + "tmp.dat";

    if (request.layout != BuildRequest::Layout::Today && !request.topCategory) {
        bool nothingRead = false;
        category::BuildResult result;
        {
            category::CategoryStore store;
            std::string error;
            if (!store.Open(workPath, error))
                return keepOldStore(kExitUsage, error);
            result = Build2020Categories(store, settings, nothingRead);
        }
        if (!result.ok)
            return keepOldStore(kExitUnreachable, result.error);
        if (request.layout == BuildRequest::Layout::Y2020 || !nothingRead)
            return replaceStore(kExitCompleted);
        std::fprintf(stderr, "lotscope-cli: the site's pages list no category the 2020 way; reading today's "
                             "category listings\n");
        if (!copyStore())
            return keepOldStore(kExitUsage, "cannot copy " + dbPath + ": " + ec.message());
    }

    category::TodayBuildResult result;
    {
        category::CategoryStore store;
        std::string error;
        if (!store.Open(workPath, error))
            return keepOldStore(kExitUsage, error);
        std::atomic<bool> stop{false};
        InstallStopHandlers(stop);
        category::TodayBuildOptions options;
        options.topCategoryId = request.topCategory;
        options.stop = &stop;
        TodayBuildOutput output;
        result = category::BuildTodayCategories(store, settings, options, output.Callbacks());
        output.End();
        g_stopFlag = nullptr;
    }
    switch (result.status) {
    case category::TodayBuildStatus::Completed:
        break;
    case category::TodayBuildStatus::Unreachable:
        return keepOldStore(kExitUnreachable, result.error);
    case category::TodayBuildStatus::Stopped:
        return keepOldStore(kExitCancelled, "interrupted");
    case category::TodayBuildStatus::Failed:
        return keepOldStore(kExitUsage, result.error);
    }
    std::fprintf(stderr, "%d pages read: %d second-level and %d third-level categories stored\n", result.pagesRead,
                 result.secondRows, result.thirdRows);
    if (result.unreadPages.empty())
        return replaceStore(kExitCompleted);
    std::fprintf(stderr,
                 "lotscope-cli: pages without a category side bar to read: %zu (listed above); their categories kept "
                 "their rows. When the site's layout has changed, see \"Category tree\" in README.md.\n",
                 result.unreadPages.size());
    return replaceStore(kExitLayoutNotRecognised);
}

// The run's outcome as the command line reports it: a message on standard error and the exit code.
int ReportRunEnd(const engine::RunResult& result, const std::string& outputPath)
{
    using engine::RunEnd;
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

    engine::JobCheckResult check = engine::CheckSearchJob(job, [](const std::string& folder) {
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

    std::error_code ec;
    if (fs::exists(job.outputPath, ec) && !fs::remove(job.outputPath, ec))
        return Fail(kExitOutputFailed, "cannot replace " + job.outputPath + ": " + ec.message());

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
    std::optional<BuildRequest> buildRequest;
    try {
        if (IsBuildCategoriesCommand(argc, argv))
            buildRequest = ParseBuildArguments(argc, argv);
        else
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
        if (buildRequest) {
            code = BuildCategories(exeFolder, *buildRequest);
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
