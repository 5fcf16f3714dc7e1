// A small proxy on loopback for tests: it tunnels CONNECT requests to the test site (port 443 of
// any host to the site's HTTPS port, port 80 to its HTTP port), or answers 407, or accepts and says
// nothing. It counts the CONNECT requests it was sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Listens on a loopback port the system picks. A thread accepts connections and starts one worker
// thread per client. Each worker reads the request head and then, depending on the mode, stays
// silent, answers 407, or counts the CONNECT and pipes bytes between the client and the test
// site's HTTPS or HTTP server. A shared stopping flag ends every loop within about 100 ms, and the
// destructor relies on this before it joins the acceptor and all workers.
class TestProxy
{
  public:
    enum class Mode
    {
        Tunnel,            // answers CONNECT with 200 and relays the bytes
        AskForCredentials, // answers every request with 407
        Silent,            // accepts and never answers
    };

    TestProxy(Mode mode, int httpsPort, int httpPort) : mode_(mode), httpsPort_(httpsPort), httpPort_(httpPort)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        // If bind or listen fails, the constructor returns with Port() at 0 and no accepting
        // thread.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        // Port 0 above asked the system for a free port, and the real port is read back here.
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~TestProxy()
    {
        // Shutting the listener makes the blocked accept fail, which ends the accept loop. The
        // flag makes workers leave their 100 ms poll loops, so the joins below return.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (acceptor_.joinable())
            acceptor_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& worker : workers_)
            worker.join();
    }

    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    int Port() const { return port_; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int ConnectRequests() const { return connects_.load(); }

  private:
    void AcceptLoop()
    {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, client] { Serve(client); });
        }
    }

    // Waits for readable data for up to 100 ms at a time while the proxy runs.
    bool WaitReadable(int fd)
    {
        while (!stopping_) {
            pollfd entry{fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 100);
            if (ready > 0)
                return true;
            if (ready < 0)
                return false;
        }
        return false;
    }

    void Serve(int client)
    {
        std::string head;
        char buffer[16384];
        // Reads until the blank line that ends the head, until the peer closes, or until the proxy
        // stops.
        while (head.find("\r\n\r\n") == std::string::npos && WaitReadable(client)) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<size_t>(got));
        }
        if (mode_ == Mode::Silent) {
            // Silent mode reads and discards input until the client closes or the proxy stops,
            // then closes without a reply.
            while (WaitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
            return;
        }
        // A request that is not CONNECT gets 407 even in tunnel mode and is not counted.
        if (mode_ == Mode::AskForCredentials || head.rfind("CONNECT ", 0) != 0) {
            const std::string answer = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                       "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
            return;
        }
        ++connects_;
        // "CONNECT host:port HTTP/1.1": port 443, or the site's own HTTPS port where the program
        // maps the site's hosts to it, goes to the HTTPS server.
        const size_t space = head.find(' ', 8);
        // For "CONNECT example.com:8443 HTTP/1.1" the space after the target is at 24 and the last
        // colon before it is at 19, so atoi reads 8443. A target without a port gives 0, which
        // routes to the HTTP server.
        const size_t colon = head.rfind(':', space);
        const int targetPort = colon != std::string::npos && colon > 8 ? std::atoi(head.c_str() + colon + 1) : 0;
        const bool secure = targetPort == 443 || targetPort == httpsPort_;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(secure ? httpsPort_ : httpPort_));
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
        ::send(client, established.data(), established.size(), MSG_NOSIGNAL);
        // Relay returns when either side closes, a send falls short, or the proxy stops. Both
        // sockets are closed after it.
        Relay(client, server);
        ::close(server);
        ::close(client);
    }

    void Relay(int a, int b)
    {
        char buffer[16384];
        while (!stopping_) {
            pollfd entries[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(entries, 2, 100) < 0)
                return;
            for (int i = 0; i < 2; ++i) {
                // Hang-up and error also wake a side, so a closed peer shows up as recv returning
                // 0 or less.
                if ((entries[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const ssize_t got = ::recv(entries[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    return;
                const int to = i == 0 ? b : a;
                // A short send ends the tunnel instead of retrying the rest.
                if (::send(to, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got)
                    return;
            }
        }
    }

    Mode mode_;
    int httpsPort_;
    int httpPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connects_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

} // namespace testsupport
