// Downloading one address into a local file over libcurl, with the rotating browser agents.
#include "web/Fetch.h"

#include "web/PageFile.h"
#include "web/ProxyAddress.h"
#include "web/RequestHold.h"
#include "web/TempFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <thread>

namespace web {

namespace {

const char* const kUserAgents[5] = {
    "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/52.0.2743.116 "
    "Safari/537.36 Edge/15.15063",
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/52.0.2743.116 "
    "Safari/537.36 Edge/15.15063",
    "Mozilla/5.0 (Windows NT 6.3; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/51.0.2704.79 "
    "Safari/537.36 Edge/14.14393",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/64.0.3282.140 "
    "Safari/537.36 Edge/17.17134",
    "Mozilla/5.0 (Windows NT 5.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/58.0.3029.110 "
    "Safari/537.36 Edge/16.16299",
};

// The generator's state: starts at 0 with the process and is never reseeded.
std::atomic<std::uint32_t> agentState{0};

struct CurlCleanup
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistCleanup
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Follows the header block of each answer: its status and whether it names a new location.
struct ResponseTracker
{
    long status = 0;
    bool inHeaders = false;
    bool hasLocation = false;
    long finalStatus = 0; // the status of the last complete header block (2xx and above)
    bool finalHasLocation = false;
};

size_t ReadHeader(char* data, size_t size, size_t count, void* userData)
{
    auto* tracker = static_cast<ResponseTracker*>(userData);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.substr(0, 5) == "HTTP/") {
        const size_t space = line.find(' ');
        tracker->status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
        tracker->inHeaders = true;
        tracker->hasLocation = false;
    } else if (line == "\r\n" || line == "\n") {
        if (tracker->inHeaders && tracker->status >= 200) {
            tracker->finalStatus = tracker->status;
            tracker->finalHasLocation = tracker->hasLocation;
        }
        tracker->inHeaders = false;
    } else if (tracker->inHeaders && line.size() >= 9 && curl_strnequal(line.data(), "location:", 9)) {
        tracker->hasLocation = true;
    }
    return bytes;
}

bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Pages: every answer but a server error or "too many requests" is a page. Images: only 2xx.
bool IsWantedStatus(long status, bool image)
{
    if (image)
        return status >= 200 && status < 300;
    return status < 500 && status != 429;
}

// What one hop's body callback saw.
struct BodySink
{
    TempFile* file = nullptr;
    const ResponseTracker* tracker = nullptr;
    std::uint64_t limit = 0;
    bool image = false;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<BodySink*>(userData);
    const size_t bytes = size * count;
    const long status = sink->tracker->finalStatus;
    sink->received += bytes;
    if (sink->limit > 0 && sink->received > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    // A redirect's own body is not the answer.
    if (IsFollowedRedirect(status) && sink->tracker->finalHasLocation)
        return bytes;
    // An answer that is not wanted is not read further: an endless error page costs nothing.
    if (!IsWantedStatus(status, sink->image))
        return 0;
    if (!sink->file->Write(std::string_view(data, bytes))) {
        sink->writeFailed = true;
        return 0;
    }
    return bytes;
}

// Ends a transfer on the stop flag, when the whole transfer takes too long, and when a body has
// received nothing more for stallSeconds. curl's own low-speed check covers the wait for the
// first bytes, but it averages over several seconds, so after a burst of data it would let a
// stalled body hang that much longer. curl calls this at least once a second, also while idle.
struct TransferWatch
{
    const std::atomic<bool>* stopFlag = nullptr;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    curl_off_t lastReceived = 0;
    long stallSeconds = 60;
    bool cancelled = false;
    bool timedOut = false;
};

int WatchProgress(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* watch = static_cast<TransferWatch*>(userData);
    if (watch->stopFlag != nullptr && watch->stopFlag->load(std::memory_order_relaxed)) {
        watch->cancelled = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= watch->deadline) {
        watch->timedOut = true;
        return 1;
    }
    if (watch->stallSeconds <= 0)
        return 0;
    if (received == 0) {
        watch->lastReceived = 0;
        watch->lastProgress = now;
        return 0;
    }
    if (received != watch->lastReceived) {
        watch->lastReceived = received;
        watch->lastProgress = now;
        return 0;
    }
    if (now - watch->lastProgress >= std::chrono::seconds(watch->stallSeconds)) {
        watch->timedOut = true;
        return 1;
    }
    return 0;
}

// Appends the comma-separated entries of LOTSCOPE_CONNECT_TO to list; false when out of memory.
bool AddConnectTo(std::unique_ptr<curl_slist, SlistCleanup>& list)
{
    const char* value = std::getenv("LOTSCOPE_CONNECT_TO");
    if (value == nullptr)
        return true;
    const std::string_view entries(value);
    size_t start = 0;
    while (start <= entries.size()) {
        size_t comma = entries.find(',', start);
        if (comma == std::string_view::npos)
            comma = entries.size();
        const std::string entry(entries.substr(start, comma - start));
        if (!entry.empty()) {
            curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
            if (grown == nullptr)
                return false;
            // curl_slist_append returned the same list, grown: the owner keeps it.
            (void)list.release();
            list.reset(grown);
        }
        start = comma + 1;
    }
    return true;
}

FetchResult Failed(FetchStatus status, std::string message, long httpStatus = 0)
{
    FetchResult result;
    result.status = status;
    result.message = std::move(message);
    result.httpStatus = httpStatus;
    return result;
}

// Sets the options every hop shares; false when one cannot be set.
bool Configure(CURL* handle, const char* agent, const FetchOptions& options, curl_slist* connectTo, char* errorText)
{
    bool ready = true;
    auto set = [&](CURLoption option, auto value) {
        if (ready)
            ready = curl_easy_setopt(handle, option, value) == CURLE_OK;
    };
    const char* caFile = std::getenv("LOTSCOPE_CA_FILE");
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, agent);
    // The proxy the user chose, else a direct connection: never a proxy from curl's environment
    // variables, which the user did not choose for this program.
    set(CURLOPT_PROXY, options.proxy.c_str());
    // A proxy's own answer to CONNECT is not the site's answer: its headers stay out of the tracker.
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Through an http(s) proxy every download is tunnelled, plain http ones too: the proxy relays
    // bytes and never answers in the site's place.
    if (!options.proxy.empty())
        set(CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (options.session != nullptr && options.session->Handle() != nullptr)
        set(CURLOPT_SHARE, static_cast<CURLSH*>(options.session->Handle()));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one hop at a time, so that each target is checked first.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    set(CURLOPT_NOPROGRESS, 0L);
    if (caFile != nullptr && *caFile != '\0') {
        set(CURLOPT_CAINFO, caFile);
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (connectTo != nullptr)
        set(CURLOPT_CONNECT_TO, connectTo);
    return ready;
}

constexpr int kMaxRedirects = 20;

// One download of address into path, following redirects by hand. Only a Stored result changes
// path: the file is renamed into place. The caller decides what a failure does to an older file.
FetchResult Transfer(const std::string& address, const std::string& path, const char* agent,
                     const FetchOptions& options, AddressKind kind, bool image, Pace::Clock::time_point& ended)
{
    if (!IsSiteAddress(address, kind))
        return Failed(FetchStatus::Refused, "address not allowed: " + address);
    if (options.stopFlag != nullptr && options.stopFlag->load(std::memory_order_relaxed))
        return Failed(FetchStatus::Cancelled, "stopped");

    // Pages are the run's own; images are the user's files like any other.
    TempFile file;
    if (!file.Create(path, image ? 0666 : 0600))
        return Failed(FetchStatus::WriteFailed, path + ": " + file.Error());

    char errorText[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, SlistCleanup> connectTo;
    // Outlive the handle, which closes its own connections through them.
    std::vector<int> ownSockets;
    const bool shared = options.session != nullptr && options.session->Handle() != nullptr;
    std::vector<int>* sockets = shared ? &options.session->Sockets() : &ownSockets;
    const std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl || !AddConnectTo(connectTo) || !Configure(curl.get(), agent, options, connectTo.get(), errorText))
        return Failed(FetchStatus::Unreachable, "curl could not be set up");
    CURL* handle = curl.get();

    // A pause under way: the connection is made now, the request waits for the pause's end.
    RequestHold hold;
    hold.sockets = sockets;
    const auto start = std::chrono::steady_clock::now();
    bool early = false;
    // The run's connections are listed, so that one kept from an earlier download can be watched.
    const bool listed = options.pace != nullptr &&
                        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket) == CURLE_OK &&
                        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, static_cast<void*>(sockets)) == CURLE_OK &&
                        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket) == CURLE_OK &&
                        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, static_cast<void*>(sockets)) == CURLE_OK;
    if (listed && options.pace->PauseEnd() > start) {
        hold.pauseEnd = options.pace->PauseEnd();
        hold.kept = SocketPorts(*sockets);
        early = curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &HoldRequest) == CURLE_OK &&
                curl_easy_setopt(handle, CURLOPT_PREREQDATA, static_cast<void*>(&hold)) == CURLE_OK;
    }
    if (options.pace != nullptr && !early)
        options.pace->WaitOut();

    TransferWatch watch;
    watch.stopFlag = options.stopFlag;
    watch.stallSeconds = options.stallSeconds;
    if (options.totalSeconds > 0)
        watch.deadline = std::max(start, hold.pauseEnd) + std::chrono::seconds(options.totalSeconds);
    const std::uint64_t limit = image ? options.imageLimitBytes : options.pageLimitBytes;

    std::string current = address;
    for (int hop = 0;; ++hop) {
        ResponseTracker tracker;
        BodySink sink;
        sink.file = &file;
        sink.tracker = &tracker;
        sink.limit = limit;
        sink.image = image;
        errorText[0] = '\0';
        watch.lastProgress = std::chrono::steady_clock::now();
        watch.lastReceived = 0;
        bool ready = curl_easy_setopt(handle, CURLOPT_URL, current.c_str()) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&sink)) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ReadHeader) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_HEADERDATA, static_cast<void*>(&tracker)) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &WatchProgress) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&watch)) == CURLE_OK;
        if (limit > 0)
            ready = ready &&
                    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit)) == CURLE_OK;
        if (!ready)
            return Failed(FetchStatus::Unreachable, "curl could not be set up");

        CURLcode code = curl_easy_perform(handle);
        for (int again = 0; early && hold.closing && code == CURLE_ABORTED_BY_CALLBACK; ++again) {
            // The kept connection was closing: another is opened while the pause still runs. Should
            // that happen a second time, the download waits out the pause and goes ahead as usual.
            hold.closing = false;
            hold.reached = again > 0;
            if (hold.reached)
                std::this_thread::sleep_until(hold.pauseEnd);
            errorText[0] = '\0';
            code = curl_easy_perform(handle);
        }
        if (early && !watch.cancelled && code != CURLE_OK && tracker.finalStatus == 0 && sink.received == 0 &&
            EarlyConnectionFailed(hold, code)) {
            // The connection opened early failed, or the server closed it while the request was
            // held: after the pause the download connects anew, as it would have without the
            // early start.
            std::this_thread::sleep_until(hold.pauseEnd);
            hold.reached = true;
            tracker = ResponseTracker{};
            errorText[0] = '\0';
            watch.lastProgress = std::chrono::steady_clock::now();
            watch.lastReceived = 0;
            watch.timedOut = false;
            code = curl_easy_perform(handle);
        }
        early = false;
        // Keeping the file and letting go of the handle are this side's work: the pause that
        // follows a page counts from the answer's end.
        ended = Pace::Clock::now();
        // curl's text may repeat the proxy's address: its password stays out of every message.
        const std::string curlText = MaskProxyIn(
            errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(code)), options.proxy);
        const long status = tracker.finalStatus;
        // A plain-http proxy that wants credentials answers in the site's place.
        if (status == 407 && !options.proxy.empty())
            return Failed(FetchStatus::Unreachable,
                          "the proxy " + MaskedProxyAddress(options.proxy) + " asks for credentials (HTTP 407)");
        const bool redirect = IsFollowedRedirect(status) && tracker.finalHasLocation;
        if (sink.writeFailed)
            return Failed(FetchStatus::WriteFailed, path + ": " + file.Error(), status);
        if (watch.cancelled)
            return Failed(FetchStatus::Cancelled, "stopped", status);
        if (status != 0 && !redirect && !IsWantedStatus(status, image))
            return Failed(FetchStatus::HttpError, "HTTP " + std::to_string(status), status);
        if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return Failed(FetchStatus::TooLarge, "answer larger than " + std::to_string(limit) + " bytes", status);
        if (watch.timedOut || code == CURLE_OPERATION_TIMEDOUT)
            return Failed(status == 0 ? FetchStatus::Unreachable : FetchStatus::TimedOut, curlText, status);
        if (status == 0)
            return Failed(FetchStatus::Unreachable, curlText);
        if (code != CURLE_OK)
            return Failed(FetchStatus::Cut, curlText, status);

        if (redirect) {
            char* location = nullptr;
            if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr)
                return Failed(FetchStatus::Unreachable, "redirect to an unusable address", status);
            const std::string next = location;
            if (!IsSiteAddress(next, kind))
                return Failed(FetchStatus::Refused, "redirect not allowed: " + next, status);
            if (hop + 1 > kMaxRedirects)
                return Failed(FetchStatus::Unreachable, "too many redirects", status);
            current = next;
            continue;
        }
        if (!file.Commit(path))
            return Failed(FetchStatus::WriteFailed, path + ": " + file.Error(), status);
        FetchResult stored;
        stored.status = FetchStatus::Stored;
        stored.httpStatus = status;
        return stored;
    }
}

} // namespace

Session::Session()
{
    const char* fresh = std::getenv("LOTSCOPE_FRESH_CONNECTIONS");
    if (fresh != nullptr && std::string_view(fresh) == "1")
        return;
    CURLSH* share = curl_share_init();
    if (share == nullptr)
        return;
    // One thread at a time uses a session, so no lock functions are needed.
    if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
        curl_share_cleanup(share);
        return;
    }
    share_ = share;
}

Session::~Session()
{
    if (share_ != nullptr)
        curl_share_cleanup(static_cast<CURLSH*>(share_));
}

void InitNetwork()
{
    // Should this fail, every transfer fails to start and leaves no file, which callers handle.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return;
}

void ShutdownNetwork()
{
    curl_global_cleanup();
}

const char* UserAgentText(int index)
{
    if (index < 0 || index > 4)
        return "";
    return kUserAgents[index];
}

int NextUserAgentIndex()
{
    std::uint32_t state = agentState.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do {
        next = state * 134775813u + 1u;
    } while (!agentState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((std::uint64_t{5} * next) >> 32);
}

FetchedPage FetchPage(const std::string& address, const std::string& path, const FetchOptions& options,
                      AddressKind kind, int pauseMilliseconds)
{
    FetchedPage page;
    page.result = FetchUrlToFile(address, path, options, kind);
    if (pauseMilliseconds > 0 && options.pace != nullptr)
        options.pace->PauseFrom(page.result.ended, pauseMilliseconds);
    else if (pauseMilliseconds > 0)
        std::this_thread::sleep_until(page.result.ended + std::chrono::milliseconds(pauseMilliseconds));
    if (page.result.Stored())
        page.lines = LoadPageLines(path);
    return page;
}

FetchResult FetchUrlToFile(const std::string& address, const std::string& path, const FetchOptions& options,
                           AddressKind kind)
{
    FetchResult result;
    Pace::Clock::time_point ended{};
    try {
        const char* agent = UserAgentText(NextUserAgentIndex());
        result = Transfer(address, path, agent, options, kind, false, ended);
    } catch (const std::exception& e) {
        result = Failed(FetchStatus::Unreachable, e.what());
    } catch (...) {
        result = Failed(FetchStatus::Unreachable, "unknown error");
    }
    // No page at path unless this answer is stored there: an older page must not look like it.
    if (!result.Stored())
        RemoveFile(path);
    // A download given up before any transfer ended counts from now.
    result.ended = ended == Pace::Clock::time_point{} ? Pace::Clock::now() : ended;
    return result;
}

FetchResult DownloadImageToFile(const std::string& address, const std::string& path, const FetchOptions& options,
                                AddressKind kind)
{
    try {
        Pace::Clock::time_point ended{};
        return Transfer(address, path, UserAgentText(0), options, kind, true, ended);
    } catch (const std::exception& e) {
        return Failed(FetchStatus::Unreachable, e.what());
    } catch (...) {
        return Failed(FetchStatus::Unreachable, "unknown error");
    }
}

const char* FetchStatusName(FetchStatus status)
{
    switch (status) {
    case FetchStatus::Stored:
        return "stored";
    case FetchStatus::Unreachable:
        return "unreachable";
    case FetchStatus::Refused:
        return "refused";
    case FetchStatus::HttpError:
        return "http error";
    case FetchStatus::TooLarge:
        return "too large";
    case FetchStatus::TimedOut:
        return "timed out";
    case FetchStatus::Cut:
        return "cut";
    case FetchStatus::Cancelled:
        return "cancelled";
    case FetchStatus::WriteFailed:
        return "write failed";
    }
    return "?";
}

} // namespace web
