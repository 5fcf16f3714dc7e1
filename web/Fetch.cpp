// Downloading one address into a local file over libcurl, with the rotating browser agents.
#include "web/Fetch.h"

#include "web/PageFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <memory>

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
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The body goes straight into the destination file, created when the first bytes arrive (or after
// the transfer for an empty body). A file that cannot be created swallows the body.
struct BodySink
{
    const std::string* path = nullptr;
    std::unique_ptr<std::FILE, FileCloser> file;
    bool openFailed = false;
    bool writeFailed = false;

    void Open()
    {
        if (file || openFailed)
            return;
        file.reset(std::fopen(path->c_str(), "wb"));
        openFailed = !file;
    }
};

size_t WriteBody(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<BodySink*>(userData);
    const size_t bytes = size * count;
    sink->Open();
    if (sink->file && !sink->writeFailed && bytes > 0)
        sink->writeFailed = std::fwrite(data, 1, bytes, sink->file.get()) != bytes;
    return bytes;
}

// Follows the header blocks of the responses so that, after a failed transfer, it is known
// whether the final response had arrived (a failure while following a redirect means the address
// could not be opened; a failure in the middle of the final body does not).
struct ResponseTracker
{
    long status = 0;
    bool inHeaders = false;
    bool hasLocation = false;
    long finalStatus = 0;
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

// Ends a body that has received nothing more for stallSeconds. curl's own low-speed check covers
// the wait for the first bytes, but it averages over several seconds, so after a burst of data it
// would let a stalled body hang that much longer.
struct StallWatch
{
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    curl_off_t lastReceived = 0;
    long stallSeconds = 60;
};

int WatchProgress(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* watch = static_cast<StallWatch*>(userData);
    if (watch->stallSeconds <= 0)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (received == 0) {
        watch->lastReceived = 0;
        return 0;
    }
    if (received != watch->lastReceived) {
        watch->lastReceived = received;
        watch->lastProgress = now;
        return 0;
    }
    return now - watch->lastProgress >= std::chrono::seconds(watch->stallSeconds) ? 1 : 0;
}

bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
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
            list.release();
            list.reset(grown);
        }
        start = comma + 1;
    }
    return true;
}

struct TransferResult
{
    bool opened = false;   // a final response arrived
    long status = 0;       // its HTTP status
    bool complete = false; // the whole body was received and stored
};

// One transfer of address into path. When no response arrives, no file remains at path.
TransferResult Transfer(const std::string& address, const std::string& path, const char* agent,
                        const FetchOptions& options)
{
    TransferResult outcome;
    BodySink sink;
    sink.path = &path;
    ResponseTracker tracker;
    StallWatch stallWatch;
    stallWatch.stallSeconds = options.stallSeconds;
    char errorText[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, SlistCleanup> connectTo;

    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    bool ready = curl != nullptr && AddConnectTo(connectTo);
    if (ready) {
        CURL* handle = curl.get();
        const char* caFile = std::getenv("LOTSCOPE_CA_FILE");
        auto set = [&](CURLoption option, auto value) {
            if (ready)
                ready = curl_easy_setopt(handle, option, value) == CURLE_OK;
        };
        set(CURLOPT_ERRORBUFFER, errorText);
        set(CURLOPT_URL, address.c_str());
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERAGENT, agent);
        // Direct connection, as the program has always made: no proxy from the environment.
        set(CURLOPT_PROXY, "");
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 20L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
        set(CURLOPT_XFERINFOFUNCTION, &WatchProgress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&stallWatch));
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_WRITEFUNCTION, &WriteBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
        set(CURLOPT_HEADERFUNCTION, &ReadHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&tracker));
        if (caFile != nullptr && *caFile != '\0') {
            set(CURLOPT_CAINFO, caFile);
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        if (connectTo)
            set(CURLOPT_CONNECT_TO, connectTo.get());
    }

    if (ready) {
        const CURLcode result = curl_easy_perform(curl.get());
        long responseCode = 0;
        if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &responseCode) != CURLE_OK)
            responseCode = 0;
        const bool followFailed =
            result != CURLE_OK && tracker.finalHasLocation && IsFollowedRedirect(tracker.finalStatus);
        outcome.opened = responseCode != 0 && tracker.finalStatus != 0 && !followFailed;
        outcome.status = tracker.finalStatus;
        outcome.complete = outcome.opened && result == CURLE_OK;
    }

    if (outcome.opened) {
        sink.Open();
        if (sink.file) {
            outcome.complete = outcome.complete && !sink.writeFailed && std::fflush(sink.file.get()) == 0;
            if (std::fclose(sink.file.release()) != 0)
                outcome.complete = false;
        }
    } else {
        sink.file.reset();
    }
    // No page at path unless a response arrived and its file could be written: a file that could
    // not be created must not leave an older page looking like the new one.
    if (!outcome.opened || sink.openFailed)
        RemoveFile(path);
    if (sink.openFailed)
        outcome.complete = false;
    return outcome;
}

} // namespace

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

long FetchUrlToFile(const std::string& address, const std::string& path, const FetchOptions& options)
{
    try {
        const char* agent = UserAgentText(NextUserAgentIndex());
        const TransferResult result = Transfer(address, path, agent, options);
        return result.opened ? result.status : 0;
    } catch (...) {
        RemoveFile(path);
    }
    return 0;
}

bool DownloadImageToFile(const std::string& address, const std::string& path, const FetchOptions& options)
{
    try {
        // Only a complete answer with a success status is an image; anything else leaves no file.
        const TransferResult result = Transfer(address, path, UserAgentText(0), options);
        if (result.complete && result.status >= 200 && result.status < 300)
            return true;
        RemoveFile(path);
    } catch (...) {
        RemoveFile(path);
    }
    return false;
}

} // namespace web
