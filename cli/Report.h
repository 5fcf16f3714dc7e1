// The end of every command in one place: the exit codes, the message of a failure, and the report
// of a run's end (a message on standard error and the exit code).
#pragma once

#include <string>

#include "engine/run/RunResult.h"

namespace cli {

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

// Writes "lotscope-cli: message" on standard error and returns code.
int Fail(int code, const std::string& message);

// The run's outcome as the command line reports it; outputPath is the CSV file asked for, proxy the
// proxy the run went through (empty: none).
int ReportRunEnd(const engine::RunResult& result, const std::string& outputPath, const std::string& proxy);

} // namespace cli
