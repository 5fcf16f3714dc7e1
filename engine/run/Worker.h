// The worker's body: one run from opening the CSV file to the run-end call.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/output/CsvWriter.h"
#include "engine/run/RunHost.h"
#include "engine/run/RunResult.h"
#include "engine/run/SearchJob.h"
#include "web/Fetch.h"

namespace engine {

// Shared between the starter (window thread) and the worker.
struct RunControl
{
    std::atomic<bool> stopRequested{false}; // the terminate request, polled by the engine
    std::atomic<bool> running{false};       // true from the worker's first step to just before NotifyRunEnd
    // The run's outcome: written by the worker before running is cleared, read by the starter
    // after the run-end call (or after Execute returned).
    RunResult result;
};

struct EngineSettings
{
    // The executable's folder + "db/tmp.dat". Each run downloads its pages into a file of its own
    // beside it, "tmp-<process>-<random>.dat", created exclusively and deleted at the run's end.
    std::string tempPagePath;
    CsvEncoding csvEncoding = CsvEncoding::Cp932; // the window always writes code page 932
    int pauseMilliseconds = 300;                  // pause after every download before the next request
    web::FetchOptions fetch;
    // The "取得日時" stamp ("yyyy/MM/dd HH:mm"); empty means the local clock. Tests fix it here.
    std::function<std::string()> fetchedAtStamp;
};

// Runs the whole job: running := true, RunSearch, page file deleted, control.result set,
// running := false, host.NotifyRunEnd(); returns the result. Never throws: an error that escapes
// the run ends it as an internal error with its text, and still closes the file, deletes the page
// file, clears running and makes the run-end call.
RunResult Execute(const SearchJob& job, RunHost& host, RunControl& control, const EngineSettings& settings);

struct RunState;
class PendingOutput;
// The run driver: checks the output path, opens the CSV file (a temporary file beside the target)
// and the run's page file, writes the header, walks the seller page or every search, and decides
// the outcome. The file is closed and put in place by FinishOutput.
RunResult RunSearch(RunState& run, PendingOutput& output);
// Closes the CSV file and settles it by the outcome: it replaces the target when there was no
// older file, or when the run ended done or cancelled with rows; a run that failed after writing
// rows keeps them in the temporary file (result.rowsPath); otherwise the older file stays and the
// temporary file goes. A failed write or close turns the outcome into an output error.
void FinishOutput(RunState& run, PendingOutput& output, RunResult& result);

// The local date and time as "yyyy/MM/dd HH:mm".
std::string LocalTimeStamp();

} // namespace engine
