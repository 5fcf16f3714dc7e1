// What a run shows to whoever started it (the window, the command line, a test): progress, status
// and its end. The window implements each call as a blocking call onto its own thread.
#pragma once

#include <string>

namespace engine {

class RunHost
{
  public:
    virtual ~RunHost() = default;

    // Progress bar: position and minimum 0, maximum as given, step 1.
    virtual void ResetProgress(int maximum) = 0;
    // Advances the progress bar by one step (and the launcher progress with it).
    virtual void StepProgress() = 0;
    // Replaces the status line; code page 932 text.
    virtual void ShowStatus(const std::string& text) = 0;
    // A row went into the CSV file: progress by items. A front end without such progress keeps
    // this default.
    virtual void ItemWritten() {}
    // The run's last call, made after RunControl::running was cleared.
    virtual void NotifyRunEnd() = 0;
};

} // namespace engine
