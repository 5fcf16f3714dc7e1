#include "cli/Signals.h"

#include <csignal>

namespace cli {

namespace {

// Set from the signal handler; the run polls it as the window's Cancel would.
std::atomic<bool>* g_stopFlag = nullptr;

void OnSignal(int)
{
    if (g_stopFlag)
        g_stopFlag->store(true);
}

} // namespace

void InstallStopHandlers(std::atomic<bool>& stop)
{
    g_stopFlag = &stop;
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A second Ctrl-C ends the program at once instead of waiting for the current download.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ReleaseStopFlag()
{
    g_stopFlag = nullptr;
}

} // namespace cli
