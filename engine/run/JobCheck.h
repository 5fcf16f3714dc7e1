// The checks of a job before a run that need no dialog, shared by the window and the command line.
#pragma once

#include <functional>
#include <string>

#include "engine/run/SearchJob.h"

namespace engine {

struct JobCheckResult
{
    bool ok = false;
    std::string message; // UTF-8; the refusal, shown under the caption "Error"
    int failedStep = 0;  // 1 seller ID, 2 keyword or category, 3 price bounds, 6 exclusions, 7 image folder
};

// Checks job in the window's order and normalises it: swaps the price bounds when the upper is
// below the lower (also when a later check refuses), and appends "/" to imageDir when images are
// saved and it lacks one. folderExists tells whether a folder exists (injected for tests).
JobCheckResult CheckSearchJob(SearchJob& job, const std::function<bool(const std::string&)>& folderExists);

// The keyword and the seller ID as typed (UTF-8, before any conversion).
struct TypedSearchText
{
    std::string keyword;
    std::string sellerId;
};

// The same checks for a job whose keyword and seller ID are still in their typed form: each is
// trimmed and converted to code page 932 into job without any substitution. A text that is not
// valid UTF-8 or holds a character code page 932 cannot hold is refused, because the search would
// otherwise look for something else than was typed: the seller ID (in seller mode) right after
// its own check (step 1), a keyword that is not empty as step 2.
JobCheckResult CheckSearchJob(SearchJob& job, const TypedSearchText& typed,
                              const std::function<bool(const std::string&)>& folderExists);

} // namespace engine
