// What a run needs from whoever started it (the window, the command line, a test). The window
// implements each call as a blocking call onto its own thread.
#pragma once

#include <optional>
#include <string>

namespace engine {

// One node of the category tree, as the search composition reads it.
struct TreeNodeInfo
{
    std::string code;       // the stored category code
    int level = 0;          // 0 second-level category, 1 third-level category
    std::string text;       // code page 932, the leading blank of the tree text removed
    std::string parentText; // for level 1: the parent's text, leading blank removed
};

class RunHost
{
public:
    virtual ~RunHost() = default;

    // The top-level category's site code; "0" when the store has no row for that ID.
    virtual std::string LookupTopCategoryCode(int topCategory) = 0;
    // Progress bar: position and minimum 0, maximum as given, step 1.
    virtual void ResetProgress(int maximum) = 0;
    // Advances the progress bar by one step (and the launcher progress with it).
    virtual void StepProgress() = 0;
    // Replaces the status line; code page 932 text.
    virtual void ShowStatus(const std::string& text) = 0;
    // The tree node at a flat position; nullopt when there is none.
    virtual std::optional<TreeNodeInfo> ReadTreeNode(int position) = 0;
    // The run's last call, made after RunControl::running was cleared.
    virtual void NotifyRunEnd() = 0;
};

} // namespace engine
