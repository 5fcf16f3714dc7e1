// The worker's body (Execute) and the run driver (RunSearch), with the page fetch of the walk.
#include "engine/run/Worker.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/output/ClosedCsv.h"
#include "engine/output/OutputFile.h"
#include "engine/run/PageWalker.h"
#include "engine/run/RunState.h"
#include "engine/run/SearchUrl.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/TempFile.h"
#include "web/Text.h"

namespace engine {

namespace {

void RunSearches(RunState& run)
{
    const SearchJob& job = run.job;
    if (job.sellerMode) {
        WalkSellerPage(run);
        return;
    }
    // A closed search walks its own address and list, one search per category as an open search.
    const auto address = job.closedSearch ? BuildClosedSearchUrl : BuildSearchUrl;
    const auto walk = job.closedSearch ? WalkClosedSearch : WalkResultPage;
    if (job.searches.empty()) {
        run.stepTotal = 1;
        run.host.ResetProgress(run.stepTotal);
        run.host.StepProgress();
        const SearchAddress search = address(job, std::nullopt);
        run.categoryLabel = search.categoryLabel;
        walk(run, search.address);
        return;
    }
    run.stepTotal = static_cast<int>(job.searches.size());
    run.host.ResetProgress(run.stepTotal);
    for (const std::optional<SearchTarget>& target : job.searches) {
        run.host.StepProgress();
        if (target) {
            const SearchAddress search = address(job, target);
            run.categoryLabel = search.categoryLabel;
            if (!run.StopRequested())
                walk(run, search.address);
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
    localtime_r(&now, &local);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return std::string(text, length);
}

std::string RunState::FetchedAtStamp() const
{
    return settings.fetchedAtStamp ? settings.fetchedAtStamp() : LocalTimeStamp();
}

web::PageLines FetchPageLines(RunState& run, const std::string& address, web::AddressKind kind,
                              web::FetchResult* outcome)
{
    const std::string& path = run.pagePath;
    web::FetchedPage page = web::FetchPage(address, path, run.settings.fetch, kind, run.settings.pauseMilliseconds);
    const web::FetchResult& fetched = page.result;
    if (fetched.status == web::FetchStatus::WriteFailed && run.pageWriteError.empty())
        run.pageWriteError = fetched.message.empty() ? path : fetched.message;
    if (outcome)
        *outcome = std::move(page.result);
    return std::move(page.lines);
}

namespace {

RunResult OutputFailure(const std::string& path, const std::string& message)
{
    RunResult result;
    result.end = RunEnd::OutputError;
    result.path = path;
    result.message = message;
    return result;
}

// Creates this run's own page file beside settings.tempPagePath ("db/tmp.dat" gives
// "db/tmp-<pid>-<random>.dat"): a name no other run uses, so a run at the same time, or the
// leftover of a killed one, is never read as this run's page.
bool MakePageFile(RunState& run, std::string& error)
{
    std::string prefix = run.settings.tempPagePath;
    const size_t slash = prefix.rfind('/');
    const size_t dot = prefix.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        prefix.resize(dot);
    std::string path;
    const int fd = web::CreateUniqueFile(prefix + "-" + std::to_string(::getpid()) + "-", ".dat", 0600, path);
    if (fd < 0) {
        error = "cannot create the page file " + prefix + "-*.dat: " + ErrorText(errno);
        return false;
    }
    ::close(fd);
    run.pagePath = path;
    return true;
}

} // namespace

RunResult RunSearch(RunState& run, PendingOutput& output)
{
    // Nothing is downloaded unless the rows have somewhere to go.
    std::string error;
    if (!output.Begin(run.job.outputPath, error))
        return OutputFailure(run.job.outputPath, error);
    if (!run.outputFile.OpenDescriptor(output.TakeDescriptor(), run.settings.csvEncoding))
        return OutputFailure(run.job.outputPath, run.outputFile.Error());
    if (!MakePageFile(run, error))
        return OutputFailure(run.settings.tempPagePath, error);
    run.lastItemId.clear();
    const bool header = run.job.closedSearch ? run.outputFile.WriteLine(ClosedHeader(run.job.withDetail))
                                             : run.outputFile.WriteHeader(run.job.withDetail);
    if (header)
        RunSearches(run);

    RunResult result;
    if (run.outputFile.Failed()) {
        result = OutputFailure(run.job.outputPath, run.outputFile.Error());
    } else if (!run.pageWriteError.empty()) {
        // A page that could not be saved locally: the disk, not the site.
        result = OutputFailure(run.pagePath, run.pageWriteError);
    } else if (run.control.stopRequested.load()) {
        result.end = RunEnd::Cancelled;
    } else if (run.resultPagesRequested > 0 && run.resultPagesOpened == 0 && run.siteErrorStatus != 0) {
        // The site answered, but with errors only: not the same as a site that cannot be reached.
        result.end = RunEnd::SiteError;
        result.httpStatus = run.siteErrorStatus;
        result.address = run.siteErrorAddress;
    } else if (run.resultPagesRequested > 0 && run.resultPagesOpened == 0) {
        // Not one page of the run answered: the site (or the network) is down, which is not the
        // same as a search that found nothing.
        result.end = RunEnd::SiteUnreachable;
        if (!run.tooLargeAddress.empty()) {
            result.pageTooLarge = true;
            result.pageLimitBytes = run.settings.fetch.pageLimitBytes;
            result.address = run.tooLargeAddress;
            result.message = "the page is larger than the limit of " + std::to_string(result.pageLimitBytes) +
                             " bytes: " + run.tooLargeAddress;
        }
    } else if (run.unreadablePages > 0) {
        // The site answered with pages that no reader understands: whatever rows the run wrote,
        // the site has changed under it, and a run that looks complete would hide that.
        result.end = RunEnd::LayoutNotRecognised;
        result.address = run.unreadableAddress;
        result.path = run.unreadableCopy;
        result.message = std::to_string(run.unreadablePages) + " page(s) in a layout no reader understands";
    } else
        result.end = run.rowsWritten ? RunEnd::Done : RunEnd::NothingFound;
    if (run.job.closedSearch) {
        result.closed.rows = std::move(run.closedRows);
        result.closed.figures = FiguresOfSummary(result.closed.rows);
        result.closed.csvPath = run.job.outputPath;
    }
    return result;
}

void FinishOutput(RunState& run, PendingOutput& output, RunResult& result)
{
    if (output.TemporaryPath().empty())
        return; // the output was refused or never made: there is nothing to settle
    const bool written = run.outputFile.Close();
    if (!written && result.end != RunEnd::OutputError)
        result = OutputFailure(run.job.outputPath, run.outputFile.Error());
    const bool older = output.Check().exists;
    bool commit = false;
    if (result.end == RunEnd::OutputError)
        commit = false; // a file cut by a failed write never replaces anything
    else if (!older)
        // Nothing to lose: the rows as the run left them, or the header alone of a search that found
        // nothing. A run that failed without a row leaves no file: a header alone would look like an
        // honest empty result.
        commit = run.rowsWritten || result.end == RunEnd::NothingFound;
    else {
        // A page no reader understood ends the run, but the rows read before it are as good as
        // those of a cancelled run: they stay in the CSV file.
        commit = run.rowsWritten && (result.end == RunEnd::Done || result.end == RunEnd::Cancelled ||
                                     result.end == RunEnd::LayoutNotRecognised);
    }
    if (commit) {
        std::string error;
        if (output.Commit(error))
            return;
        result = OutputFailure(run.job.outputPath, error);
    }
    if (run.rowsWritten) {
        // The older file stays; the rows stay where they are.
        result.rowsPath = output.TemporaryPath();
        return;
    }
    output.Discard();
}

RunResult Execute(const SearchJob& job, RunHost& host, RunControl& control, const EngineSettings& settings)
{
    control.running.store(true);
    RunResult result;
    std::string ownPagePath;
    {
        // Every transfer of the run ends within a second of the stop flag.
        EngineSettings runSettings = settings;
        runSettings.fetch.stopFlag = &control.stopRequested;
        // The run's downloads share their connections.
        web::Session session;
        if (runSettings.fetch.session == nullptr)
            runSettings.fetch.session = &session;
        // Each request waits out the pause of the page download before it, its connection opened
        // meanwhile.
        web::Pace pace;
        if (runSettings.fetch.pace == nullptr)
            runSettings.fetch.pace = &pace;
        RunState run(job, host, control, runSettings);
        PendingOutput output;
        try {
            result = RunSearch(run, output);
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
        // The last page download is followed by its pause like every other.
        runSettings.fetch.pace->WaitOut();
        try {
            FinishOutput(run, output, result);
        } catch (...) {
        }
        // The rows the window offers to open are where they stayed.
        if (job.closedSearch && !result.rowsPath.empty())
            result.closed.csvPath = result.rowsPath;
        result.rows = run.rowCount;
        run.outputFile.Close();
        if (run.pagePath != settings.tempPagePath)
            ownPagePath = run.pagePath;
    }
    // Only the page file this run made is deleted: the shared name may belong to someone else.
    if (!ownPagePath.empty())
        ::unlink(ownPagePath.c_str());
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
    static constexpr std::pair<RunEnd, const char*> kNames[] = {
        {RunEnd::Done, "done"},
        {RunEnd::NothingFound, "nothing found"},
        {RunEnd::Cancelled, "cancelled"},
        {RunEnd::SiteUnreachable, "site unreachable"},
        {RunEnd::SiteError, "site error"},
        {RunEnd::OutputError, "output error"},
        {RunEnd::LayoutNotRecognised, "page layout not recognised"},
        {RunEnd::InternalError, "internal error"},
    };
    for (const auto& [value, name] : kNames) {
        if (value == end)
            return name;
    }
    return "?";
}

} // namespace engine
