// A search from the command line: the job checked with the window's own checks, --sub resolved on
// the category tree, the run on the calling thread with its status on standard error.
#include "cli/Commands.h"
#include "cli/Report.h"
#include "cli/Signals.h"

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
#include "category/TodayCategoryBuilder.h"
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

namespace cli {

namespace {

namespace fs = std::filesystem;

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

} // namespace

int RunSearch(Options& options, category::CategoryStore& store, const std::string& baseFolder)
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
    InstallStopHandlers(control.stopRequested);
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
    ReleaseStopFlag();
    return ReportRunEnd(result, job.outputPath, settings.fetch.proxy);
}

} // namespace cli
