// The loopback test site: cpp-httplib servers for HTTP and HTTPS that answer by host name and raw
// target from pages given in code or from a folder tree, and record every request.
#include "tests/testsite/TestSite.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace testsite {

namespace {

// Serves tests over loopback with two cpp-httplib servers, one HTTP and one HTTPS, which send
// every request through one pre-routing handler. The handler records the request and looks up a
// page set in code by lowercased host without port and raw target. It then waits any delay set for
// that pair, falls back to a file under root/host, and otherwise answers 404. A page can misbehave
// on purpose: it can run endlessly, drip, stall, close mid-body, or promise more bytes than it
// sends. Pages, delays and the request log share one mutex. A stopping flag lets slow bodies end
// so Stop can join the server threads. An OpenSSL client-hello callback counts handshakes and
// fails as many as asked.
std::string HostWithoutPort(const std::string& hostHeader)
{
    std::string host = hostHeader;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        host = close == std::string::npos ? host : host.substr(0, close + 1);
    } else {
        const size_t colon = host.rfind(':');
        if (colon != std::string::npos)
            host.erase(colon);
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

// Picks the type from the extension of the target's path with the query removed.
// "/a/pic.jpg?w=300" gives image/jpeg, and anything unknown or without a dot is served as UTF-8
// HTML.
std::string ContentTypeForFile(const std::string& target)
{
    const std::string path = target.substr(0, target.find('?'));
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".png")
        return "image/png";
    if (extension == ".gif")
        return "image/gif";
    if (extension == ".json")
        return "application/json";
    if (extension == ".js")
        return "application/javascript";
    return "text/html; charset=UTF-8";
}

// Leaves content untouched when the file cannot be opened or read.
bool ReadFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    content = buffer.str();
    return true;
}

// "/a/b?x" -> "a/b?x"; "/a/" -> "a/index.html". Empty when the target could climb out of the root.
std::string FileNameForTarget(const std::string& target)
{
    if (target.empty() || target.front() != '/')
        return {};
    std::string name = target.substr(1);
    const std::string path = name.substr(0, name.find('?'));
    // Rejects a path that is ".." or that starts with, contains or ends with a ".." segment,
    // checked on the part before "?". A name like "a..b" passes.
    if (path == ".." || path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos ||
        (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
        return {};
    // "/" becomes "index.html", while "/a/?x" stays "a/?x", because the index name is added only
    // to targets without a query.
    if (name.find('?') == std::string::npos && (name.empty() || name.back() == '/'))
        name += "index.html";
    return name;
}

// A configured answer; a non-empty location marks a redirect and becomes the Location header.
struct StoredPage
{
    Page page;
    std::string location;
};

} // namespace

struct TestSite::Impl
{
    // Set by Stop and cleared by Start. Content providers check it so that their threads finish.
    std::atomic<bool> stopping{false};
    std::atomic<int> handshakes{0};
    // The number of handshakes still to fail; each client hello takes one.
    std::atomic<int> handshakesToFail{0};

    // Waits up to milliseconds, in small steps; false when the site stops or the client has gone.
    bool Linger(httplib::DataSink& sink, int milliseconds) const
    {
        // With 1000 ms this makes up to 50 checks, so a stop or a vanished client is noticed
        // within about 20 ms.
        for (int waited = 0; waited < milliseconds; waited += 20) {
            if (stopping.load() || !sink.is_writable())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !stopping.load();
    }

    void Misbehave(httplib::Response& response, const Page& page)
    {
        // The providers keep a shared copy of the body after Answer returns. An empty body becomes
        // "x" so the modulo and halving below never work on size 0.
        auto body = std::make_shared<std::string>(page.body.empty() ? std::string("x") : page.body);
        const char* type = page.contentType.c_str();
        switch (page.misbehaviour) {
        case Misbehaviour::None:
            break;
        case Misbehaviour::Endless:
            response.set_chunked_content_provider(type, [this, body](size_t, httplib::DataSink& sink) {
                // Writes the whole body again on every call and does not finish until Stop.
                return !stopping.load() && sink.write(body->data(), body->size());
            });
            break;
        case Misbehaviour::Drip:
            response.set_chunked_content_provider(type, [this, body](size_t offset, httplib::DataSink& sink) {
                // Sends two bytes per call and wraps around: for "abc", offsets 0, 2 and 3 send
                // "ab", "c" and "ab", about a second apart, and the body never ends.
                const size_t at = offset % body->size();
                const size_t count = std::min<size_t>(2, body->size() - at);
                return sink.write(body->data() + at, count) && Linger(sink, 1000);
            });
            break;
        case Misbehaviour::Stall:
            response.set_content_provider(body->size(), type,
                                          [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                              // Announces the full length and sends the first
                                              // half. It then holds the connection until the site
                                              // stops or the client leaves, and fails.
                                              if (offset == 0)
                                                  return sink.write(body->data(), body->size() / 2);
                                              while (Linger(sink, 1000)) {
                                              }
                                              return false;
                                          });
            break;
        case Misbehaviour::CloseMidBody:
            // Chunked, so no length is promised. The first half goes out, and then returning false
            // aborts the response mid-body.
            response.set_chunked_content_provider(type, [body](size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write(body->data(), body->size() / 2);
                return false;
            });
            break;
        case Misbehaviour::ShortOfLength:
            // Declares twice the body's length in Content-Length but sends the body once and
            // stops, leaving the client short by exactly the body's size.
            response.set_content_provider(body->size() * 2, type,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0)
                                                  return sink.write(body->data(), body->size());
                                              return false;
                                          });
            break;
        }
    }

    std::string root;
    httplib::Server http;
    httplib::SSLServer https{CERT_DIR "/server.pem", CERT_DIR "/server.key"};
    std::thread httpThread;
    std::thread httpsThread;
    int httpPort = 0;
    int httpsPort = 0;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, StoredPage> pages;
    std::vector<RecordedRequest> requests;
    std::map<std::pair<std::string, std::string>, int> delays;

    void Answer(const httplib::Request& request, httplib::Response& response, bool secure)
    {
        RecordedRequest record;
        // Hosts are lowercased with the port removed, so SetPage and SetRedirect must use that
        // form to be found. The target is matched raw, query included.
        record.host = HostWithoutPort(request.get_header_value("Host"));
        record.target = request.target;
        record.userAgent = request.get_header_value("User-Agent");
        record.https = secure;
        record.remotePort = request.remote_port;
        record.received = std::chrono::steady_clock::now();

        StoredPage stored;
        bool found = false;
        int delay = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Every request is logged before lookup, including those that end in 404.
            requests.push_back(record);
            const auto page = pages.find({record.host, record.target});
            if (page != pages.end()) {
                stored = page->second;
                found = true;
            }
            const auto held = delays.find({record.host, record.target});
            if (held != delays.end())
                delay = held->second;
        }
        // The delay runs outside the lock so that other requests are not held up.
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (!found && !root.empty()) {
            const std::string name = FileNameForTarget(record.target);
            // The host names a folder directly under root, so a host with a slash, "." or ".."
            // never reads files.
            if (!name.empty() && !record.host.empty() && record.host.find('/') == std::string::npos &&
                record.host != "." && record.host != ".." &&
                ReadFile(root + "/" + record.host + "/" + name, stored.page.body)) {
                stored.page.contentType = ContentTypeForFile(record.target);
                // A page answered with another status than 200 (the site's 404 "nothing found"
                // page) has that status in a file beside it.
                std::string status;
                if (ReadFile(root + "/" + record.host + "/" + name + ".status", status))
                    stored.page.status = std::atoi(status.c_str()) > 0 ? std::atoi(status.c_str()) : 200;
                found = true;
            }
        }
        if (!found) {
            stored.page = Page{"Not Found\n", 404, "text/plain"};
        }
        response.status = stored.page.status;
        if (!stored.location.empty())
            response.set_header("Location", stored.location);
        if (stored.page.misbehaviour != Misbehaviour::None)
            Misbehave(response, stored.page);
        else
            response.set_content(std::move(stored.page.body), stored.page.contentType.c_str());
    }

    void Configure(httplib::Server& server, bool secure)
    {
        // These defaults can be changed later through SetKeepAlive and SetKeepAliveTimeout.
        server.set_keep_alive_max_count(100);
        server.set_keep_alive_timeout(1);
        // Answers go out as written, as a web server's do: a body held back for the acknowledgement of its
        // headers would add the client's delayed acknowledgement to every download on a kept connection.
        server.set_tcp_nodelay(true);
        // Enough threads for a connection kept open to each host name of a run.
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // Every request is handled here before routing, so no routes are registered and all
        // methods and paths reach Answer.
        server.set_pre_routing_handler([this, secure](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response, secure);
            return httplib::Server::HandlerResponse::Handled;
        });
    }

    static bool Launch(httplib::Server& server, int wantedPort, int& port, std::thread& thread)
    {
        // Port 0 lets the system choose. A failed bind yields 0 or less, which is reset to 0 so
        // HttpPort and HttpsPort read 0.
        if (wantedPort == 0) {
            port = server.bind_to_any_port("127.0.0.1");
        } else {
            port = server.bind_to_port("127.0.0.1", wantedPort) ? wantedPort : -1;
        }
        if (port <= 0) {
            port = 0;
            return false;
        }
        // The server is captured by reference; it lives in Impl and outlives the thread, which
        // Stop joins.
        thread = std::thread([&server] { server.listen_after_bind(); });
        // stop() only takes effect once the server runs; wait for it so that Stop never hangs.
        for (int i = 0; i < 5000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Waits up to about five seconds; a server that is still not running counts as a failed
        // start.
        return server.is_running();
    }
};

TestSite::TestSite(std::string root) : impl_(std::make_unique<Impl>())
{
    impl_->root = std::move(root);
    // Trailing slashes are removed, so "/srv/site/" becomes "/srv/site", while a lone "/" stays.
    while (impl_->root.size() > 1 && impl_->root.back() == '/')
        impl_->root.pop_back();
    impl_->Configure(impl_->http, false);
    impl_->Configure(impl_->https, true);
    // The callback is installed only when the certificate and key loaded; otherwise Start refuses
    // to run.
    if (impl_->https.is_valid()) {
        // Counts each handshake as the client's first message arrives, and fails those asked to.
        SSL_CTX_set_client_hello_cb(
            impl_->https.ssl_context(),
            [](SSL*, int* alert, void* data) {
                auto* impl = static_cast<Impl*>(data);
                impl->handshakes.fetch_add(1);
                int left = impl->handshakesToFail.load();
                // The compare-exchange loop takes one from the count without going below zero,
                // even when handshakes arrive at the same time.
                while (left > 0 && !impl->handshakesToFail.compare_exchange_weak(left, left - 1)) {
                }
                if (left > 0) {
                    *alert = SSL_AD_HANDSHAKE_FAILURE;
                    return SSL_CLIENT_HELLO_ERROR;
                }
                return SSL_CLIENT_HELLO_SUCCESS;
            },
            impl_.get());
    }
}

TestSite::~TestSite()
{
    Stop();
}

bool TestSite::Start()
{
    return Start(0, 0);
}

bool TestSite::Start(int httpPort, int httpsPort)
{
    // Starting twice without Stop fails, and so does an HTTPS server without its certificate.
    if (impl_->httpThread.joinable() || impl_->httpsThread.joinable())
        return false;
    if (!impl_->https.is_valid())
        return false;
    impl_->stopping.store(false);
    // HTTP starts first. If it fails, HTTPS is not tried, and Stop joins whatever did start.
    const bool started = Impl::Launch(impl_->http, httpPort, impl_->httpPort, impl_->httpThread) &&
                         Impl::Launch(impl_->https, httpsPort, impl_->httpsPort, impl_->httpsThread);
    if (!started)
        Stop();
    return started;
}

void TestSite::Stop()
{
    // The flag is set first so that endless, dripping and stalled bodies stop writing and the
    // server threads can return for the joins below. Calling Stop again only repeats these steps.
    impl_->stopping.store(true);
    impl_->http.stop();
    impl_->https.stop();
    if (impl_->httpThread.joinable())
        impl_->httpThread.join();
    if (impl_->httpsThread.joinable())
        impl_->httpsThread.join();
}

int TestSite::HttpPort() const
{
    return impl_->httpPort;
}

int TestSite::HttpsPort() const
{
    return impl_->httpsPort;
}

std::string TestSite::ConnectTo() const
{
    return ":443:127.0.0.1:" + std::to_string(impl_->httpsPort) + ",:80:127.0.0.1:" + std::to_string(impl_->httpPort);
}

std::string TestSite::CaFile()
{
    return CERT_DIR "/ca.pem";
}

std::string TestSite::UntrustedCaFile()
{
    return CERT_DIR "/untrusted-ca.pem";
}

// Overwrites both variables in this process; call it after Start so the ports are real.
void TestSite::ExportEnvironment() const
{
    ::setenv("LOTSCOPE_CONNECT_TO", ConnectTo().c_str(), 1);
    ::setenv("LOTSCOPE_CA_FILE", CaFile().c_str(), 1);
}

void TestSite::SetPage(const std::string& host, const std::string& target, Page page)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replaces any page or redirect stored for the same pair.
    impl_->pages[{host, target}] = StoredPage{std::move(page), {}};
}

void TestSite::SetRedirect(const std::string& host, const std::string& target, const std::string& location, int status)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Answer adds the Location header from the stored location, and the status is used as given.
    impl_->pages[{host, target}] = StoredPage{Page{"Moved\n", status, "text/plain"}, location};
}

void TestSite::SetDelay(const std::string& host, const std::string& target, int milliseconds)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Zero or less means no wait.
    impl_->delays[{host, target}] = milliseconds;
}

void TestSite::ClearPages()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Delays are cleared along with pages; the request log is kept.
    impl_->pages.clear();
    impl_->delays.clear();
}

void TestSite::SetKeepAlive(bool keepAlive)
{
    // A maximum of one request per connection makes the server close each connection after its
    // answer.
    impl_->http.set_keep_alive_max_count(keepAlive ? 100 : 1);
    impl_->https.set_keep_alive_max_count(keepAlive ? 100 : 1);
}

void TestSite::SetKeepAliveTimeout(int seconds)
{
    impl_->http.set_keep_alive_timeout(seconds);
    impl_->https.set_keep_alive_timeout(seconds);
}

int TestSite::ConnectionCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Counts distinct pairs of scheme and client port. Two connections that happen to reuse a
    // client port count once.
    std::set<std::pair<bool, int>> connections;
    for (const RecordedRequest& request : impl_->requests)
        connections.insert({request.https, request.remotePort});
    return static_cast<int>(connections.size());
}

int TestSite::HandshakeCount() const
{
    return impl_->handshakes.load();
}

void TestSite::FailHandshakes(int count)
{
    // Replaces any count not yet used up.
    impl_->handshakesToFail.store(count);
}

std::vector<RecordedRequest> TestSite::Requests() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Returns a copy taken under the lock, so callers can read it while the site keeps serving.
    return impl_->requests;
}

void TestSite::ClearRequests()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
}

} // namespace testsite
