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
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "category/ChosenSearches.h"
#include "category/StoreRebuild.h"
#include "category/TodayCategoryBuilder.h"
#include "cli/RefreshCategories.h"
#include "cli/Signals.h"
#include "desktop/DataFolder.h"
#include "engine/output/CsvWriter.h"
#include "engine/run/JobCheck.h"
#include "engine/run/RunHost.h"
#include "engine/run/SearchJob.h"
#include "engine/run/Worker.h"
#include "settings/FormSettings.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/ProxyAddress.h"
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
};

// The data folder could not be prepared: a local file problem, as for the output file.
constexpr int kExitDataFolder = kExitOutputFailed;

struct UsageError
{
    std::string message;
};

// The words an option takes besides its numbers, each with the number it stands for.
struct Word
{
    std::string_view word;
    int value;
};

std::span<const Word> BuyWords()
{
    static constexpr Word words[] = {{"any", 0}, {"auction", 1}, {"flea", 2}};
    return words;
}

std::span<const Word> PriceKindWords()
{
    static constexpr Word words[] = {{"any", 0}, {"current", 1}, {"buy-now", 2}};
    return words;
}

std::span<const Word> StatusWords()
{
    static constexpr Word words[] = {{"any", 0}, {"new", 1}, {"used", 2}};
    return words;
}

std::span<const Word> SellerKindWords()
{
    static constexpr Word words[] = {{"any", 0}, {"store", 1}, {"individual", 2}};
    return words;
}

// The window's sort orders in their list order: おすすめ順, 新着順, 現在価格の安い順, 現在価格の高い順,
// 入札の多い順, 入札の少ない順, 残り時間の短い順, 残り時間の長い順, 即決価格の安い順, 即決価格の高い順.
std::span<const Word> OrderWords()
{
    static constexpr Word words[] = {{"recommended", 0}, {"newest", 1},      {"current-low", 2}, {"current-high", 3},
                                     {"most-bids", 4},   {"fewest-bids", 5}, {"ending-soon", 6}, {"ending-late", 7},
                                     {"buy-now-low", 8}, {"buy-now-high", 9}};
    return words;
}

// The six extra filters: 新着, 送料無料, 匿名配送, コンビニ受け取り, ヤフオク出品を除く, PayPayフリマを除く.
std::span<const Word> ConditionWords()
{
    static constexpr Word words[] = {{"new", 1},        {"free-shipping", 2},
                                     {"anonymous", 3},  {"convenience-store", 4},
                                     {"no-auction", 5}, {"no-flea", 6}};
    return words;
}

std::span<const Word> EncodingWords()
{
    static constexpr Word words[] = {{"cp932", 0}, {"utf-8", 1}};
    return words;
}

std::string JoinWords(std::span<const Word> words, std::string_view separator)
{
    std::string joined;
    for (const Word& word : words) {
        if (!joined.empty())
            joined += separator;
        joined += word.word;
    }
    return joined;
}

std::string Usage()
{
    return "Usage: lotscope-cli --output FILE [search options]\n"
           "       lotscope-cli --list-categories [ID [--refresh]]\n"
           "       lotscope-cli --build-categories [--layout today|2020] [--category ID]\n"
           "\n"
           "Collects the listings of one search of the auction site into a CSV file (code page 932).\n"
           "Options that take a word also take its number (shown in brackets).\n"
           "\n"
           "Search options:\n"
           "  --output FILE        the CSV file to write: a regular file or a new one; an older file is\n"
           "                       replaced when the run has written rows, and kept when it fails\n"
           "  --keyword TEXT       search words\n"
           "  --category ID        the top category's ID (see --list-categories)\n"
           "  --sub LIST           sub-categories of the category, comma-separated: tree positions\n"
           "                       (0,5,7,), sub-category IDs (2084039759) or names (パソコン);\n"
           "                       see --list-categories ID. The first five are searched; ignored\n"
           "                       in seller mode\n"
           "  --buy WORD           any [0], auction [1], flea [2] (flea market)\n"
           "  --price-kind WORD    any [0] (no price filter), current [1] (current price),\n"
           "                       buy-now [2] (buy-it-now price)\n"
           "  --min N, --max N     price bounds (digits; need --price-kind current or buy-now)\n"
           "  --status WORD        any [0], new [1], used [2]\n"
           "  --seller-kind WORD   any [0], store [1], individual [2]\n"
           "  --order WORD         sort order: recommended [0], newest [1], current-low [2],\n"
           "                       current-high [3], most-bids [4], fewest-bids [5],\n"
           "                       ending-soon [6], ending-late [7], buy-now-low [8],\n"
           "                       buy-now-high [9] (current/buy-now: by current or buy-it-now price)\n"
           "  --condition WORD     extra filter, repeatable: new [1] (new listings),\n"
           "                       free-shipping [2], anonymous [3] (anonymous delivery),\n"
           "                       convenience-store [4] (convenience-store pickup),\n"
           "                       no-auction [5] (without auction listings),\n"
           "                       no-flea [6] (without flea-market listings)\n"
           "  --detail             open every item's page for the 41-column detailed rows\n"
           "  --seller ID          seller mode: the listings of one seller\n"
           "  --images DIR         save the item images into DIR\n"
           "  --encoding WORD      the CSV file's bytes: cp932 (the default) or utf-8 (no byte-order mark)\n"
           "  --proxy URL          download through this proxy (http://, https:// or socks5://HOST:PORT);\n"
           "                       else LOTSCOPE_PROXY, else Proxy in section Config of db/lt.ini\n"
           "\n"
           "Other:\n"
           "  --list-categories [ID]  list the top categories, or the tree of one with each node's\n"
           "                          position and sub-category ID\n"
           "    --refresh             read the top category's sub-categories again from its listing page\n"
           "                          on the site and store them first\n"
           "  --build-categories      rebuild the category store from the site: from the top page and the\n"
           "                          category lists of 2020, or from today's category listings when the\n"
           "                          top page lists no category the 2020 way\n"
           "    --layout today|2020   read today's category listings, or only the pages of 2020\n"
           "    --category ID         rebuild the sub-categories of this top category only (today's listings)\n"
           "  --version               show the version\n"
           "  --help                  show this text\n"
           "\n"
           "Exit status: 0 items collected, 1 nothing found, 2 bad usage or a refused search,\n"
           "3 the site could not be reached or answered with an error, 4 the output file or the data\n"
           "folder could not be written, 5 a downloaded page was in a layout Lotscope does not recognise,\n"
           "6 internal error, 130 cancelled.\n"
           "With --build-categories, 5 means some category pages had no category list to read: their\n"
           "categories kept their rows, the others were rebuilt.\n";
}

struct Options
{
    engine::SearchJob job;
    engine::TypedSearchText typed; // --keyword and --seller as given (UTF-8)
    std::string proxy;             // --proxy
    std::string subRequest;        // --sub as given: positions, IDs or names
    bool haveSub = false;
    bool haveBounds = false;
    engine::CsvEncoding csvEncoding = engine::CsvEncoding::Cp932;
    bool haveOutput = false;
    bool listCategories = false;
    std::optional<int> listCategoryId;
    bool refreshCategories = false; // --refresh with --list-categories ID
    bool help = false;
    bool version = false;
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

// A word of the table (ASCII case ignored) or, when withNumbers, a number from low to high.
int ParseChoice(const std::string& option, const std::string& text, std::span<const Word> words, bool withNumbers,
                int low = 0, int high = 0)
{
    for (const Word& word : words) {
        if (web::SameTextIgnoreCase(text, word.word))
            return word.value;
    }
    int value = 0;
    if (withNumbers && ParseInt(text, value) && value >= low && value <= high)
        return value;
    std::string accepted = "one of the words " + JoinWords(words, ", ");
    if (withNumbers)
        accepted = "a number from " + std::to_string(low) + " to " + std::to_string(high) + " or " + accepted;
    throw UsageError{option + " expects " + accepted + ", not \"" + text + "\""};
}

std::string DigitsOnly(const std::string& option, const std::string& text)
{
    int value = 0;
    if (text.size() > 8 || !ParseInt(text, value))
        throw UsageError{option + " expects up to 8 digits, not \"" + text + "\""};
    return text;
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
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--output") {
            job.outputPath = value();
            options.haveOutput = true;
        } else if (arg == "--keyword") {
            options.typed.keyword = value();
        } else if (arg == "--category") {
            job.topCategory = ParseRanged(arg, value(), 0, 99999999);
        } else if (arg == "--sub") {
            options.subRequest = value();
            options.haveSub = true;
        } else if (arg == "--buy") {
            job.buyKind = ParseChoice(arg, value(), BuyWords(), true, 0, 2);
        } else if (arg == "--price-kind") {
            job.priceKind = ParseChoice(arg, value(), PriceKindWords(), true, 0, 2);
        } else if (arg == "--min") {
            job.priceMin = DigitsOnly(arg, value());
            options.haveBounds = true;
        } else if (arg == "--max") {
            job.priceMax = DigitsOnly(arg, value());
            options.haveBounds = true;
        } else if (arg == "--status") {
            job.itemStatus = ParseChoice(arg, value(), StatusWords(), true, 0, 2);
        } else if (arg == "--seller-kind") {
            job.sellerKind = ParseChoice(arg, value(), SellerKindWords(), true, 0, 2);
        } else if (arg == "--order") {
            job.sortOrder = ParseChoice(arg, value(), OrderWords(), true, 0, 9);
        } else if (arg == "--condition") {
            job.conditions[static_cast<size_t>(ParseChoice(arg, value(), ConditionWords(), true, 1, 6))] = true;
        } else if (arg == "--proxy") {
            options.proxy = value();
            if (!web::IsProxyAddress(options.proxy))
                throw UsageError{"--proxy expects an address such as http://proxy.example:8080 or "
                                 "socks5://127.0.0.1:1080, not \"" +
                                 web::MaskedProxyAddress(options.proxy) + "\""};
        } else if (arg == "--encoding") {
            options.csvEncoding = ParseChoice(arg, value(), EncodingWords(), false) == 1 ? engine::CsvEncoding::Utf8
                                                                                         : engine::CsvEncoding::Cp932;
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
        } else if (arg == "--refresh") {
            options.refreshCategories = true;
        } else {
            throw UsageError{"unknown argument \"" + arg + "\""};
        }
    }
    if (options.refreshCategories && !options.listCategoryId)
        throw UsageError{"--refresh needs --list-categories ID"};
    // Bounds without a price kind would be dropped without a word.
    if (options.haveBounds && job.priceKind == 0)
        throw UsageError{"--min and --max need --price-kind 1 or 2 (current or buy-now)"};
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

class CliHost : public engine::RunHost
{
  public:
    CliHost() : terminal_(isatty(STDERR_FILENO) == 1) {}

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

    void NotifyRunEnd() override
    {
        if (terminal_ && wroteStatus_)
            std::fprintf(stderr, "\n");
    }

  private:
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
    return std::any_of(argv + 1, argv + argc,
                       [](const char* arg) { return std::strcmp(arg, "--build-categories") == 0; });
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
            std::fprintf(
                stderr, "\r\033[K[%s%s] %d/%d pages  %s", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(width - filled), '.').c_str(), done, planned, categoryName.c_str());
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

int BuildCategories(const std::string& baseFolder, const BuildRequest& request)
{
    const std::string dbPath = baseFolder + "db/lt_data.db";
    if (!web::FileExists(dbPath))
        return Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
    // The commands empty their tables before they fill them; they work on a copy, which replaces
    // the store only when they have succeeded, so a broken network never leaves a half-empty store.
    // One rebuild at a time per data folder; the work copy and the page file are this rebuild's own.
    category::StoreRebuild rebuild;
    std::string rebuildError;
    switch (rebuild.Begin(dbPath, baseFolder + "tmp", rebuildError)) {
    case category::RebuildStart::Started:
        break;
    case category::RebuildStart::Busy:
        return Fail(kExitUsage, "another rebuild of the category list is running (" + baseFolder + "db)");
    case category::RebuildStart::Failed:
        return Fail(kExitUsage, rebuildError);
    }
    const std::string& workPath = rebuild.WorkPath();
    auto keepOldStore = [&](int code, const std::string& message) {
        return Fail(code, message + " (the category store was left unchanged)");
    };
    auto replaceStore = [&](int code) {
        std::string error;
        if (!rebuild.Replace(error))
            return Fail(kExitUsage, error);
        return code;
    };
    std::atomic<bool> stop{false};
    cli::InstallStopHandlers(stop);
    struct Release
    {
        ~Release() { cli::ReleaseStopFlag(); }
    } release;
    category::BuilderSettings settings;
    settings.pagePath = rebuild.PagePath();
    settings.fetch.proxy = ChooseProxy("", std::getenv("LOTSCOPE_PROXY"), ReadProxySetting(baseFolder + "db/lt.ini"));
    settings.fetch.stopFlag = &stop;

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
        if (stop.load())
            return keepOldStore(cli::StoppedExitCode(), "interrupted");
        const bool only2020 = request.layout == BuildRequest::Layout::Y2020;
        // A top page that answered with an error or listed nothing: today's listings, or with the
        // pages of 2020 alone an end that leaves the store as it was.
        if (!result.ok && (only2020 || !result.nothingListed))
            return keepOldStore(result.nothingListed && result.topPageStatus == 0 ? kExitLayoutNotRecognised
                                                                                  : kExitUnreachable,
                                result.error);
        if (result.ok && !nothingRead)
            return replaceStore(kExitCompleted);
        if (only2020)
            return keepOldStore(kExitLayoutNotRecognised, "the category list pages of 2020 list no sub-category");
        std::fprintf(stderr, "lotscope-cli: the site's pages list no category the 2020 way; reading today's "
                             "category listings\n");
        if (!rebuild.Recopy(rebuildError))
            return keepOldStore(kExitUsage, rebuildError);
    }

    category::TodayBuildResult result;
    {
        category::CategoryStore store;
        std::string error;
        if (!store.Open(workPath, error))
            return keepOldStore(kExitUsage, error);
        category::TodayBuildOptions options;
        options.topCategoryId = request.topCategory;
        options.stop = &stop;
        TodayBuildOutput output;
        result = category::BuildTodayCategories(store, settings, options, output.Callbacks());
        output.End();
    }
    switch (result.status) {
    case category::TodayBuildStatus::Completed:
        break;
    case category::TodayBuildStatus::Unreachable:
        return keepOldStore(kExitUnreachable, result.error);
    case category::TodayBuildStatus::Stopped:
        return keepOldStore(cli::StoppedExitCode(), "interrupted");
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
int ReportRunEnd(const engine::RunResult& result, const std::string& outputPath, const std::string& proxy)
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
        return Fail(cli::StoppedExitCode(), "cancelled; the rows collected so far are in " + outputPath);
    case RunEnd::SiteUnreachable:
        return Fail(
            kExitUnreachable,
            "サイトへのアクセスができませんでした。しばらく時間を置いてから再度実行してください。" +
                (result.message.empty() ? std::string() : " (" + result.message + ")") +
                (proxy.empty() ? std::string() : " (through the proxy " + web::MaskedProxyAddress(proxy) + ")"));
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

// The pieces of --sub between commas, blanks at both ends removed, empty pieces left out.
std::vector<std::string> SubRequestPieces(const std::string& request)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from <= request.size()) {
        size_t comma = request.find(',', from);
        if (comma == std::string::npos)
            comma = request.size();
        std::string piece = web::Trim(std::string_view(request).substr(from, comma - from));
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        from = comma + 1;
    }
    return pieces;
}

// Turns --sub into the tree positions the run takes ("0,5,7,"). A number below the tree's size is a
// position, as the window counts them; a larger number is a sub-category ID (its site code); anything
// else is a sub-category name, which must name exactly one node of the tree.
bool ResolveSubCategories(const std::string& request, const std::vector<category::TreeNode>& tree, int topCategory,
                          std::string& positions, std::string& error)
{
    const std::string seeList = " (see --list-categories " + std::to_string(topCategory) + ")";
    positions.clear();
    for (const std::string& piece : SubRequestPieces(request)) {
        int number = 0;
        std::vector<size_t> found;
        if (ParseInt(piece, number) && static_cast<size_t>(number) < tree.size()) {
            found.push_back(static_cast<size_t>(number));
        } else if (std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            for (size_t i = 0; i < tree.size() && found.empty(); ++i) {
                if (web::Trim(tree[i].code) == piece)
                    found.push_back(i);
            }
            if (found.empty()) {
                error = "the category tree has no position " + piece + ", and no sub-category has the ID " + piece +
                        seeList;
                return false;
            }
        } else {
            const std::string name = web::Utf8ToCp932(piece);
            for (size_t i = 0; i < tree.size(); ++i) {
                if (web::Trim(tree[i].name) == name)
                    found.push_back(i);
            }
            if (found.empty()) {
                error = "no sub-category is named \"" + piece + "\"" + seeList;
                return false;
            }
            if (found.size() > 1) {
                error = "\"" + piece + "\" names " + std::to_string(found.size()) +
                        " sub-categories; give one of their IDs:";
                const char* separator = " ";
                for (size_t i : found) {
                    const category::TreeNode& node = tree[i];
                    std::string path = web::Trim(node.name);
                    if (node.parent >= 0)
                        path = web::Trim(tree[static_cast<size_t>(node.parent)].name) + " > " + path;
                    error += separator + web::Trim(node.code) + " (" + web::Cp932ToUtf8(path) + ")";
                    separator = ", ";
                }
                return false;
            }
        }
        // A sub-category given twice (by position, ID or name) is searched once, where it first stands.
        const std::string position = std::to_string(found.front()) + ",";
        if (("," + positions).find("," + position) == std::string::npos)
            positions += position;
    }
    return true;
}

int RunJob(Options& options, category::CategoryStore& store, const std::string& baseFolder)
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
    std::string ticks; // the chosen tree positions, each followed by ","
    // An empty list would search the whole category instead of the ones meant.
    if (options.haveSub && SubRequestPieces(options.subRequest).empty())
        return Fail(kExitUsage,
                    "--sub expects at least one tree position, ID or name, not \"" + options.subRequest + "\"");
    if (!job.sellerMode && !SubRequestPieces(options.subRequest).empty()) {
        if (job.topCategory <= 0)
            return Fail(kExitUsage, "--sub needs --category");
        if (!LoadTree(store, job.topCategory, tree, error))
            return Fail(kExitUsage, error);
        if (!ResolveSubCategories(options.subRequest, tree, job.topCategory, ticks, error))
            return Fail(kExitUsage, error);
    }

    // The store is read before the run, so that an error in it is reported as such.
    category::ChosenSearches chosen;
    if (!category::ResolveChosenSearches(ticks, tree, store, job.topCategory, chosen, error))
        return Fail(kExitUsage, "the category store cannot be read: " + error);
    job.topCategoryCode = chosen.topCategoryCode;
    job.searches = engine::SearchTargetsOf(chosen.searches);
    // Today's result cards name their categories by ID only.
    if (!store.CategoryNames(job.categoryNames, error))
        return Fail(kExitUsage, "the category store cannot be read: " + error);

    // The output path is checked by the run before anything is downloaded; an older file is never
    // removed beforehand, so a run that fails leaves it as it was.
    engine::RunControl control;
    cli::InstallStopHandlers(control.stopRequested);
    engine::EngineSettings settings;
    settings.tempPagePath = baseFolder + "db/tmp.dat";
    settings.csvEncoding = options.csvEncoding;
    // The proxy: --proxy, else LOTSCOPE_PROXY, else the settings file's.
    settings.fetch.proxy =
        ChooseProxy(options.proxy, std::getenv("LOTSCOPE_PROXY"), ReadProxySetting(baseFolder + "db/lt.ini"));
    if (!settings.fetch.proxy.empty() && !web::IsProxyAddress(settings.fetch.proxy))
        return Fail(kExitUsage,
                    "the proxy \"" + web::MaskedProxyAddress(settings.fetch.proxy) + "\" (" +
                        (options.proxy.empty() && std::getenv("LOTSCOPE_PROXY") != nullptr ? "LOTSCOPE_PROXY"
                                                                                           : "Proxy in db/lt.ini") +
                        ") is not an address such as http://proxy.example:8080");
    CliHost host;
    const engine::RunResult result = engine::Execute(job, host, control, settings);
    cli::ReleaseStopFlag();
    return ReportRunEnd(result, job.outputPath, settings.fetch.proxy);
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
        std::fprintf(stderr, "lotscope-cli: %s\n\n%s", e.message.c_str(), Usage().c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return kExitCompleted;
    }
    if (options.version) {
        std::printf("lotscope-cli %s\n", LOTSCOPE_VERSION);
        return kExitCompleted;
    }
    // db/ beside the program, or in the user's data folder when the program is installed.
    const desktop::BaseFolder base = desktop::PrepareBaseFolder(ExecutableFolder(), desktop::InstalledStoreRelative(),
                                                                desktop::CurrentFolderEnvironment());
    if (!base.ok)
        return Fail(kExitDataFolder, base.error);
    const std::string& baseFolder = base.path;
    web::InitNetwork();
    int code = kExitUsage;
    try {
        if (buildRequest) {
            code = BuildCategories(baseFolder, *buildRequest);
        } else {
            const std::string dbPath = baseFolder + "db/lt_data.db";
            category::CategoryStore store;
            std::string error;
            if (!web::FileExists(dbPath)) {
                code = Fail(kExitUsage, "DBファイルの設定が正しくありません。 (" + dbPath + " is missing)");
            } else if (!store.Open(dbPath, error)) {
                code = Fail(kExitUsage, error);
            } else if (options.listCategories) {
                code = kExitCompleted;
                if (options.refreshCategories)
                    code = RefreshTopCategory(store, *options.listCategoryId, baseFolder,
                                              ChooseProxy(options.proxy, std::getenv("LOTSCOPE_PROXY"),
                                                          ReadProxySetting(baseFolder + "db/lt.ini")));
                if (code == kExitCompleted)
                    code = ListCategories(store, options.listCategoryId);
            } else if (!options.haveOutput || options.job.outputPath.empty()) {
                std::fprintf(stderr, "lotscope-cli: --output is required for a search\n\n%s", Usage().c_str());
                code = kExitUsage;
            } else {
                code = RunJob(options, store, baseFolder);
            }
        }
    } catch (const std::exception& e) {
        code = Fail(kExitUsage, e.what());
    }
    web::ShutdownNetwork();
    return code;
}
