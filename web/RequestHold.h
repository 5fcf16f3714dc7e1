// The hold of a download's first request until the run's pause has passed, on a connection opened meanwhile.
#pragma once

#include <curl/curl.h>
#include <string_view>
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
    const std::vector<int>* sockets = nullptr;  // the connections' sockets
    std::vector<ConnectionUse>* uses = nullptr; // their last answers, when the session keeps them
    std::vector<std::pair<int, int>> kept;      // those open before the download, with their ports
    bool reached = false;                       // the connection was ready and the request was about to go out
    bool held = false;                          // the request waited on its connection for the pause to pass
    bool closing = false;                       // the server began to close the kept connection the request waited on
    Pace::Clock::time_point reconnectAt{};      // when to open another in place of a closing one
};
int HoldRequest(void* userData, char*, char*, int, int localPort);

// N of a Keep-Alive header's "timeout=N" (the header line or its value), 0 when it has none or an
// unusable one (no digits, above a day).
long KeepAliveTimeout(std::string_view value);

// Whether the server of a kept connection, by the keep-alive time it announced, may close it before
// a request sent at sendAt arrives: the connection has then been idle, as the server counts, from
// about half an exchange before the last answer's end to half an exchange after sendAt; one more
// exchange is kept as a margin for the way's unevenness. False for a connection without a record.
bool WouldBeClosed(const std::vector<ConnectionUse>& uses, int fd, int localPort, Pace::Clock::time_point sendAt);

// Notes the answer that just ended on the handle's connection: its end, its exchange and the
// server's announced keep-alive time (seconds, 0: none; the connection's record is dropped).
void NoteConnectionUse(CURL* handle, std::vector<ConnectionUse>& uses, Pace::Clock::time_point ended,
                       Pace::Clock::duration exchange, long keepAliveSeconds);

// Whether a download that started during a pause and got no answer lost it to the early start:
// its connection failed before the pause had passed, or the server closed the connection while
// the request waited on it (a server closes a connection that stays silent too long).
bool EarlyConnectionFailed(const RequestHold& hold, CURLcode code);

} // namespace web
