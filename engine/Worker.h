// The worker's body: one run from opening the CSV file to the run-end call.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/CsvWriter.h"
#include "engine/RunHost.h"
#include "engine/RunResult.h"
#include "engine/SearchJob.h"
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
    std::string tempPagePath;                     // the executable's folder + "db/tmp.dat"
    CsvEncoding csvEncoding = CsvEncoding::Cp932; // the window always writes code page 932
    int pauseMilliseconds = 300;                  // pause after every download before its file is read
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
// The run driver: opens the CSV file, writes the header, walks the seller page or every search,
// closes the file, and decides the outcome.
RunResult RunSearch(RunState& run);

// The local date and time as "yyyy/MM/dd HH:mm".
std::string LocalTimeStamp();

} // namespace engine
