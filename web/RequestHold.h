// The hold of a download's first request until the run's pause has passed, on a connection opened meanwhile.
#pragma once

#include <curl/curl.h>
#include <utility>
#include <vector>

#include "web/Fetch.h"

namespace web {

// The sockets of the connections a download may use: those of its session, or its own. curl
// opens and closes them through these two functions, whose data (the list) outlives every
// connection made with it.
curl_socket_t OpenSocket(void* userData, curlsocktype, curl_sockaddr* address);
int CloseSocket(void* userData, curl_socket_t fd);

// The listed sockets with their local ports: a socket number may come back for a new connection,
// its port with it does not while the first is open.
std::vector<std::pair<int, int>> SocketPorts(const std::vector<int>& sockets);

// Holds the first request of a download back until the run's pause has passed. curl calls this
// once the connection is ready (new or reused), right before it sends a request.
struct RequestHold
{
    Pace::Clock::time_point pauseEnd{};
    const std::vector<int>* sockets = nullptr; // the connections' sockets
    std::vector<std::pair<int, int>> kept;     // those open before the download, with their ports
    bool reached = false;                      // the connection was ready and the request was about to go out
    bool held = false;                         // the request waited on its connection for the pause to pass
    bool closing = false;                      // the server began to close the kept connection the request waited on
};
int HoldRequest(void* userData, char*, char*, int, int localPort);

// Whether a download that started during a pause and got no answer lost it to the early start:
// its connection failed before the pause had passed, or the server closed the connection while
// the request waited on it (a server closes a connection that stays silent too long).
bool EarlyConnectionFailed(const RequestHold& hold, CURLcode code);

} // namespace web
