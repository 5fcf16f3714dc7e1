// How a run of the main window ends.
#pragma once

enum class RunOutcome
{
    Completed = 0,
    NothingFound = 1,
    Cancelled = 2,
    CloseRequested = 5,
    CloseConfirmed = 6,
    OutputFileFailed = 8, // the CSV file could not be created
    SiteUnreachable = 9,
};
