// The loopback test site: an HTTP and an HTTPS server on free loopback ports that serve pages by
// real host name and by path with query, and record every request.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsite {

struct RecordedRequest
{
    std::string host;   // Host header without port
    std::string target; // path with query, exactly as requested
    std::string userAgent;
    bool https = false;
    int remotePort = 0;                               // the client's port: requests over one connection share it
    std::chrono::steady_clock::time_point received{}; // when its header had arrived
};

// How an answer misbehaves after its header.
enum class Misbehaviour
{
    None,
    Endless,       // chunked, the body repeated for ever
    Drip,          // chunked, two bytes of the body a second, for ever
    Stall,         // announces the body's length, sends half of it, then nothing until the client leaves
    CloseMidBody,  // chunked, sends half of the body, then closes without the last chunk
    ShortOfLength, // announces twice the body's length, sends the body, then closes
};

struct Page
{
    std::string body;
    int status = 200;
    std::string contentType = "text/html; charset=UTF-8";
    Misbehaviour misbehaviour = Misbehaviour::None;
};

class TestSite
{
  public:
    // root: a folder tree <root>/<host>/<path>, where the query is part of the file name
    // (the target "/search/search?&va=x&mode=2" is the file "search/search?&va=x&mode=2"; a target
    // ending in "/" with no query is the file "index.html" in that folder). A file NAME.status beside
    // a page holds the HTTP status it is answered with (200 without one). May be empty.
    explicit TestSite(std::string root = {});
    ~TestSite();
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    bool Start(); // both servers on 127.0.0.1, free ports; false on failure
    // Both servers on the given loopback ports (0 picks a free one); false on failure.
    bool Start(int httpPort, int httpsPort);
    void Stop();

    int HttpPort() const;
    int HttpsPort() const;
    // ":443:127.0.0.1:<https>,:80:127.0.0.1:<http>" for LOTSCOPE_CONNECT_TO.
    std::string ConnectTo() const;
    // The PEM file of the test certificate authority, for LOTSCOPE_CA_FILE.
    static std::string CaFile();
    // A second certificate authority that did not sign the site's certificate: trusting only this
    // one makes every https request fail verification.
    static std::string UntrustedCaFile();
    // Sets both variables in this process's environment.
    void ExportEnvironment() const;

    // Pages given in code; they take precedence over the folder tree. target is path with query.
    void SetPage(const std::string& host, const std::string& target, Page page);
    // A redirect answer (status 301, 302, 303, 307 or 308) to location, given in code like a page.
    void SetRedirect(const std::string& host, const std::string& target, const std::string& location, int status = 302);
    // Holds the answer to one target back for a while (the request is logged on arrival), so a test
    // can act while the program waits in that download.
    void SetDelay(const std::string& host, const std::string& target, int milliseconds);
    void ClearPages();

    // Keeps connections open between answers (the default), or closes each after one answer.
    // Takes effect for the connections made after the call.
    void SetKeepAlive(bool keepAlive);
    // How long an idle kept connection stays open before the server closes it (default 1 s).
    void SetKeepAliveTimeout(int seconds);

    std::vector<RecordedRequest> Requests() const;
    // The connections the requests came over (distinct client ports per scheme).
    int ConnectionCount() const;
    // The TLS handshakes the HTTPS server began: every https connection, with a request or not.
    int HandshakeCount() const;
    // The next count TLS handshakes fail at the client's first message (the connection ends
    // without a request).
    void FailHandshakes(int count);
    void ClearRequests();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace testsite
