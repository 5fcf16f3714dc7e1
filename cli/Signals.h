// Ctrl-C and SIGTERM during a search: the run is asked to stop as the window's Cancel asks it.
#pragma once

#include <atomic>

namespace cli {

// From now on SIGINT and SIGTERM set stop (a second one ends the program at once).
void InstallStopHandlers(std::atomic<bool>& stop);

// The signals no longer reach stop (it is about to go away).
void RemoveStopFlag();

} // namespace cli
