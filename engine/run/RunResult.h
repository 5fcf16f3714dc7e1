// How one run ended, as a value: the engine decides it once, the window and the command line each
// map it to their own message or exit code in one place.
#pragma once

#include <string>

#include "engine/output/ClosedSummary.h"

namespace engine {

enum class RunEnd
{
    Done,                // at least one row was written
    NothingFound,        // every page was read, no item was found
    Cancelled,           // the stop flag ended the run
    SiteUnreachable,     // not one result or seller page of the run could be opened
    SiteError,           // no result or seller page could be read because the site answered 5xx or 429
    OutputError,         // the CSV file could not be created or written
    LayoutNotRecognised, // a downloaded page was in a layout no reader understands
    InternalError,       // an unexpected error inside the run
};

struct RunResult
{
    RunEnd end = RunEnd::NothingFound;
    // Free text for the command line and the logs (UTF-8): the exception's text, the failing path,
    // the page's address. Empty where the outcome says all.
    std::string message;
    long httpStatus = 0; // SiteError: the status the site answered
    int rows = 0;        // the rows the run wrote (kept in the output file, or in rowsPath)
    std::string path;    // OutputError: the file; LayoutNotRecognised: the kept copy of the page
    std::string address; // LayoutNotRecognised, SiteError, a page too large: the page's address
    // SiteUnreachable: a result or seller page went over the page size limit (pageLimitBytes).
    bool pageTooLarge = false;
    unsigned long long pageLimitBytes = 0;
    // A run that wrote rows but could not put them in place of the older file (it failed, or the
    // output failed): the temporary file beside it that keeps them. Empty otherwise.
    std::string rowsPath;
    // A closed search (落札相場): the rows written, their figures and the CSV file's path.
    ClosedSummary closed;
};

// A short English name of the outcome, for logs and test messages.
const char* RunEndName(RunEnd end);

} // namespace engine
