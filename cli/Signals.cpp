// Stop signals for lotscope-cli: the handler only stores, the run polls the flag.
#include "cli/Signals.h"

#include <csignal>

namespace cli {

namespace {

// What the handler may touch: the flag of the run in progress and the signal's number. A signal
// handler has no other way to reach the run.
std::atomic<std::atomic<bool>*> stopFlag{nullptr};
volatile std::sig_atomic_t caughtSignal = 0;

void OnSignal(int signal)
{
    caughtSignal = signal;
    if (std::atomic<bool>* flag = stopFlag.load())
        flag->store(true);
}

} // namespace

void InstallStopHandlers(std::atomic<bool>& stop)
{
    stopFlag.store(&stop);
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once instead of waiting for the current download.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1})
        sigaction(signal, &action, nullptr);
}

void ReleaseStopFlag()
{
    stopFlag.store(nullptr);
}

int StoppedExitCode()
{
    const int signal = caughtSignal;
    return 128 + (signal != 0 ? signal : SIGINT);
}

} // namespace cli
