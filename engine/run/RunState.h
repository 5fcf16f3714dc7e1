// The engine's state of the current run, handed to the walkers and parsers.
#pragma once

#include <string>
#include <vector>

#include "engine/ItemRecord.h"
#include "engine/output/ClosedSummary.h"
#include "engine/output/CsvWriter.h"
#include "engine/run/RunHost.h"
#include "engine/run/SearchJob.h"
#include "engine/run/Worker.h"
#include "web/Fetch.h"
#include "web/PageFile.h"

namespace engine {

struct RunState
{
    RunState(const SearchJob& job, RunHost& host, RunControl& control, const EngineSettings& settings)
        : job(job), host(host), control(control), settings(settings), pagePath(settings.tempPagePath)
    {
    }

    const SearchJob& job;
    RunHost& host;
    RunControl& control;
    const EngineSettings& settings;

    // The file every page of this run is downloaded into: Execute makes one of its own beside
    // settings.tempPagePath, so that runs at the same time never read each other's pages.
    std::string pagePath;
    CsvWriter outputFile;
    int itemCount = 0;
    int itemTotal = 0;
    int stepTotal = 0;
    std::string categoryLabel; // code page 932
    ItemRecord record;
    std::string lastItemId;
    int resultPagesRequested = 0; // result or seller page downloads attempted
    int resultPagesOpened = 0;    // result or seller pages whose download could be opened
    long siteErrorStatus = 0;     // the last 5xx or 429 that a result or seller page answered
    std::string siteErrorAddress; // the page that answered it
    std::string tooLargeAddress;  // the last result or seller page that passed the page size limit
    bool rowsWritten = false;     // at least one row went into the CSV file
    // A closed search's rows as the 落札相場 window lists them, in the order written.
    std::vector<ClosedSummaryRow> closedRows;
    int rowCount = 0; // the rows written into the CSV file
    // Pages no reader could read (a result or seller page, or an item page of neither layout):
    // the run ends as "page layout not recognised". The last one is kept for the user to send in.
    int unreadablePages = 0;
    std::string unreadableAddress; // the last such page's address
    std::string unreadableCopy;    // where it was kept ("db/unreadable.html"); empty when it could not be
    // Set when a downloaded page could not be saved locally: the run ends as an output error.
    std::string pageWriteError;

    // The stop flag; a CSV write or a page file write that failed stops the run the same way
    // (nothing more can be kept).
    bool StopRequested() const
    {
        return control.stopRequested.load(std::memory_order_relaxed) || outputFile.Failed() || !pageWriteError.empty();
    }
    // The "取得日時" stamp of an item started now.
    std::string FetchedAtStamp() const;
};

// Downloads address (an address of that kind) into the run's page file, pauses, and returns the
// file's lines: empty when no page was stored. outcome, when given, receives what happened. A page
// that could not be saved locally sets pageWriteError.
web::PageLines FetchPageLines(RunState& run, const std::string& address, web::AddressKind kind,
                              web::FetchResult* outcome = nullptr);

} // namespace engine
