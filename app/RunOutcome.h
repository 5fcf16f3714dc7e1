// How a run of the main window ends.
#pragma once

enum class RunOutcome
{
    Completed = 0,
    NothingFound = 1,
    Cancelled = 2,
    CloseRequested = 5,
    CloseConfirmed = 6,
    OutputFileFailed = 8, // the CSV file could not be created or written
    SiteUnreachable = 9,
    SiteError = 10,           // the site answered 5xx or 429 for every result page
    LayoutNotRecognised = 11, // a page no reader understands
    InternalError = 12,       // an unexpected error inside the run
};
