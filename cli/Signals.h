// The signals that end a command-line run the way Ctrl-C does, and the exit code they give.
#pragma once

#include <atomic>

namespace cli {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGUSR1 set stop (the run then ends as cancelled, its rows
// kept and its temporary files removed); a second one ends the program at once. SIGPIPE is ignored,
// so that a closed standard error (a terminal gone, a pipe into "head -1") never ends a run: the
// writes to it fail and the run goes on.
void InstallStopHandlers(std::atomic<bool>& stop);
// The handlers no longer touch the flag given to InstallStopHandlers (it may go out of scope).
void ReleaseStopFlag();

// 128 + the number of the signal that stopped the run (130 when none was caught: Ctrl-C's code).
int StoppedExitCode();

} // namespace cli
