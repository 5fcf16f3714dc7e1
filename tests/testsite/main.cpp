// lotscope-testsite: runs the loopback test site by hand, so that Lotscope can be tried offline.
#include "tests/testsite/TestSite.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: lotscope-testsite ROOT [--http PORT] [--https PORT]\n"
                         "Serves ROOT/<host>/<path with query> on 127.0.0.1 until interrupted.\n");
    return 2;
}

bool ParsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string root;
    int httpPort = 0;
    int httpsPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--http" || argument == "--https") && i + 1 < argc) {
            if (!ParsePort(argv[++i], argument == "--http" ? httpPort : httpsPort))
                return Usage();
        } else if (!argument.empty() && argument[0] != '-' && root.empty()) {
            root = argument;
        } else {
            return Usage();
        }
    }
    if (root.empty())
        return Usage();

    // The server threads inherit this mask; only the main thread takes the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    testsite::TestSite site(root);
    if (!site.Start(httpPort, httpsPort)) {
        std::fprintf(stderr,
                     "lotscope-testsite: cannot start the servers (ports in use, or certificates missing: %s)\n",
                     testsite::TestSite::CaFile().c_str());
        return 1;
    }
    std::printf("Serving %s on http://127.0.0.1:%d and https://127.0.0.1:%d. Set these and start Lotscope:\n\n",
                root.c_str(), site.HttpPort(), site.HttpsPort());
    std::printf("export LOTSCOPE_CONNECT_TO=%s\n", site.ConnectTo().c_str());
    std::printf("export LOTSCOPE_CA_FILE=%s\n\n", testsite::TestSite::CaFile().c_str());
    std::printf("Requests (Ctrl+C ends):\n");
    std::fflush(stdout);

    size_t shown = 0;
    for (;;) {
        const timespec wait{0, 200 * 1000 * 1000};
        const int received = sigtimedwait(&signals, nullptr, &wait);
        const auto requests = site.Requests();
        for (; shown < requests.size(); ++shown) {
            const auto& request = requests[shown];
            std::printf("%s://%s%s\n", request.https ? "https" : "http", request.host.c_str(), request.target.c_str());
        }
        std::fflush(stdout);
        if (received == SIGINT || received == SIGTERM)
            break;
    }
    site.Stop();
    return 0;
}
