// The worker's body (Execute) and the run driver (RunSearch), with the page fetch every walker and
// item parser uses.
#include "engine/Worker.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <thread>
#include <vector>

#include "engine/PageWalker.h"
#include "engine/RunState.h"
#include "engine/SearchUrl.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace engine {

namespace {

// The most searches of one run; later chosen sub-categories are dropped silently.
constexpr size_t kMaxSearches = 5;

int ReadPosition(const std::string& piece)
{
    int value = -1;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece must be a decimal number: "", "3a" or " 3" give -1; "-2" comes back negative
    // and RunSearches skips it.
    if (piece.empty() || ec != std::errc() || ptr != piece.data() + piece.size())
        return -1;
    return value;
}

void RunSearches(RunState& run)
{
    const SearchJob& job = run.job;
    // A seller run is one page and sets up the progress bar itself.
    if (job.sellerMode) {
        WalkSellerPage(run);
        return;
    }
    if (job.subCategories.empty()) {
        // One search is one step; the bar is advanced before the walk, so it shows full while the
        // page loads.
        run.stepTotal = 1;
        run.host.ResetProgress(run.stepTotal);
        run.host.StepProgress();
        WalkResultPage(run, BuildSearchUrl(run, std::nullopt));
        return;
    }
    std::vector<std::string> pieces;
    web::SplitText(job.subCategories, ",", pieces);
    // Example: "4,9,12,15,20,31" gives six pieces and only the first five are searched.
    if (pieces.size() > kMaxSearches)
        pieces.resize(kMaxSearches);
    run.stepTotal = static_cast<int>(pieces.size());
    run.host.ResetProgress(run.stepTotal);
    for (const std::string& piece : pieces) {
        // The step is taken for every piece, readable or not, so the bar ends at stepTotal.
        run.host.StepProgress();
        const int position = ReadPosition(piece);
        if (position >= 0) {
            const std::string address = BuildSearchUrl(run, position);
            // An empty address means the tree has no node at that position; the stop flag is
            // checked again before the download.
            if (!address.empty() && !run.StopRequested())
                WalkResultPage(run, address);
        }
        if (run.StopRequested())
            break;
    }
}

} // namespace

std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's tm instead of the shared buffer that localtime returns.
    localtime_r(&now, &local);
    char text[32];
    // The format gives 16 characters, well inside the 32-byte buffer; strftime's returned count
    // bounds the string.
    const size_t length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return std::string(text, length);
}

std::string RunState::FetchedAtStamp() const
{
    // A function set in the settings replaces the clock; with none set, the local time is used.
    return settings.fetchedAtStamp ? settings.fetchedAtStamp() : LocalTimeStamp();
}

std::vector<std::string> FetchPageLines(RunState& run, const std::string& address, bool* opened)
{
    // Every fetch writes the same page file, so a page's lines must be loaded before the next
    // fetch overwrites it.
    const std::string& path = run.settings.tempPagePath;
    web::FetchUrlToFile(address, path, run.settings.fetch);
    // The pause follows every download, failed or not, and comes before the file check.
    if (run.settings.pauseMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(run.settings.pauseMilliseconds));
    const bool exists = web::FileExists(path);
    if (opened)
        *opened = exists;
    // A missing file yields an empty list, which the walkers treat as a page with nothing on it.
    if (!exists)
        return {};
    return web::LoadLines(path);
}

RunResult RunSearch(RunState& run)
{
    RunResult result;
    // Nothing is searched when there is nowhere to write the rows.
    if (!run.outputFile.Open(run.job.outputPath, run.settings.csvEncoding)) {
        result.end = RunEnd::OutputError;
        result.path = run.job.outputPath;
        return result;
    }
    run.outputFile.WriteHeader(run.job.withDetail);
    // Cleared so the first item of this run is never dropped as a repeat of a previous run's last
    // ID.
    run.lastItemId.clear();
    RunSearches(run);
    run.outputFile.Close();
    // A stop outranks every other outcome, even when rows were written.
    if (run.StopRequested())
        result.end = RunEnd::Cancelled;
    else if (run.resultPagesRequested > 0 && run.resultPagesOpened == 0)
        // Not one page of the run answered: the site (or the network) is down, which is not the
        // same as a search that found nothing.
        result.end = RunEnd::SiteUnreachable;
    else
        result.end = run.rowsWritten ? RunEnd::Done : RunEnd::NothingFound;
    return result;
}

RunResult Execute(const SearchJob& job, RunHost& host, RunControl& control, const EngineSettings& settings)
{
    control.running.store(true);
    RunResult result;
    {
        // RunState lives only in this block, so it is destroyed before the page file is removed
        // and before the run end is announced.
        RunState run(job, host, control, settings);
        try {
            result = RunSearch(run);
        } catch (const std::exception& e) {
            // The end steps below run all the same, so the window is never left waiting.
            result = RunResult{};
            result.end = RunEnd::InternalError;
            result.message = e.what();
        } catch (...) {
            result = RunResult{};
            result.end = RunEnd::InternalError;
            result.message = "unknown error";
        }
        // Closed again here so a file left open by an exception inside RunSearch is closed before
        // the end call.
        run.outputFile.Close();
    }
    // A failure while removing the page file is swallowed, keeping Execute free of throws.
    try {
        if (web::FileExists(settings.tempPagePath))
            web::RemoveFile(settings.tempPagePath);
    } catch (...) {
    }
    // The result is stored before running is cleared, so a starter that sees running false also
    // sees the result.
    control.result = result;
    control.running.store(false);
    try {
        host.NotifyRunEnd();
    } catch (...) {
    }
    return result;
}

const char* RunEndName(RunEnd end)
{
    switch (end) {
    case RunEnd::Done:
        return "done";
    case RunEnd::NothingFound:
        return "nothing found";
    case RunEnd::Cancelled:
        return "cancelled";
    case RunEnd::SiteUnreachable:
        return "site unreachable";
    case RunEnd::SiteError:
        return "site error";
    case RunEnd::OutputError:
        return "output error";
    case RunEnd::LayoutNotRecognised:
        return "page layout not recognised";
    case RunEnd::InternalError:
        return "internal error";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

} // namespace engine
