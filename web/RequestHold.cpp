// The pace between a run's downloads, and the early connection a download opens while a pause runs.
#include "web/RequestHold.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace web {

namespace {

// The local port of a socket, -1 when it has none.
int LocalPort(int fd)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return -1;
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    return -1;
}

} // namespace

void Pace::Pause(int milliseconds)
{
    PauseFrom(Clock::now(), milliseconds);
}

void Pace::PauseFrom(Clock::time_point from, int milliseconds)
{
    end_ = std::max(end_, from + std::chrono::milliseconds(milliseconds));
}

void Pace::WaitOut() const
{
    std::this_thread::sleep_until(end_);
}

curl_socket_t OpenSocket(void* userData, curlsocktype, curl_sockaddr* address)
{
    auto* sockets = static_cast<std::vector<int>*>(userData);
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0)
        return CURL_SOCKET_BAD;
    try {
        sockets->push_back(fd);
    } catch (...) {
        // Not listed: its connection is simply never watched while a request waits.
    }
    return fd;
}

int CloseSocket(void* userData, curl_socket_t fd)
{
    auto* sockets = static_cast<std::vector<int>*>(userData);
    sockets->erase(std::remove(sockets->begin(), sockets->end(), fd), sockets->end());
    return ::close(fd);
}

std::vector<std::pair<int, int>> SocketPorts(const std::vector<int>& sockets)
{
    std::vector<std::pair<int, int>> ports;
    ports.reserve(sockets.size());
    for (const int fd : sockets)
        ports.emplace_back(fd, LocalPort(fd));
    return ports;
}

int HoldRequest(void* userData, char*, char*, int, int localPort)
{
    auto* hold = static_cast<RequestHold*>(userData);
    if (hold->reached)
        return CURL_PREREQFUNC_OK;
    hold->reached = true;
    hold->held = Pace::Clock::now() < hold->pauseEnd;
    if (!hold->held)
        return CURL_PREREQFUNC_OK;
    // A kept connection has nothing to say while no request is asked over it: bytes or its end
    // arriving meanwhile mean that the server is closing it (a TLS close alert, then the end).
    // The download then gives it up while the pause still runs and opens another. A connection
    // opened just now may still receive the end of its handshake, so it is not watched.
    int fd = -1;
    for (const auto& [socket, port] : SocketPorts(*hold->sockets)) {
        if (port == localPort)
            fd = socket;
    }
    if (fd < 0 || std::find(hold->kept.begin(), hold->kept.end(), std::make_pair(fd, localPort)) == hold->kept.end()) {
        std::this_thread::sleep_until(hold->pauseEnd);
        return CURL_PREREQFUNC_OK;
    }
    for (;;) {
        // Watched in whole milliseconds, the last fraction slept: the request leaves as the pause ends.
        const auto now = Pace::Clock::now();
        if (now >= hold->pauseEnd)
            return CURL_PREREQFUNC_OK;
        const auto left = std::chrono::floor<std::chrono::milliseconds>(hold->pauseEnd - now);
        if (left.count() == 0) {
            std::this_thread::sleep_until(hold->pauseEnd);
            return CURL_PREREQFUNC_OK;
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready > 0) {
            hold->closing = true;
            return CURL_PREREQFUNC_ABORT;
        }
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_until(hold->pauseEnd);
            return CURL_PREREQFUNC_OK;
        }
    }
}

bool EarlyConnectionFailed(const RequestHold& hold, CURLcode code)
{
    if (!hold.reached)
        return Pace::Clock::now() < hold.pauseEnd;
    return hold.held && (code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR);
}

} // namespace web
