// Ctrl-C and SIGTERM during a search: the run is asked to stop as the window's Cancel asks it.
#pragma once

#include <atomic>

namespace cli {

// From now on SIGINT and SIGTERM set stop (a second one ends the program at once).
void InstallStopHandlers(std::atomic<bool>& stop);

// The handlers no longer touch the flag given to InstallStopHandlers (it may go out of scope).
void ReleaseStopFlag();

} // namespace cli
