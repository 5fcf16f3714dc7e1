// Downloading one address into a local file (pages, API answers, images) over libcurl.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "web/PageFile.h"
#include "web/SiteAddress.h"

namespace web {

class Session;
class Pace;

// Limits of one transfer. A connection that cannot be made within connectSeconds, a transfer that
// delivers nothing for stallSeconds, or one that has not finished totalSeconds after it started
// fails. A page or answer above pageLimitBytes, or an image above imageLimitBytes, fails. The stop
// flag, when given, aborts the transfer within a second. 0 leaves curl's own connect timeout
// (300 s) and turns the other time limits off.
struct FetchOptions
{
    long connectSeconds = 60;
    long stallSeconds = 60;
    long totalSeconds = 120;
    std::uint64_t pageLimitBytes = std::uint64_t{8} << 20;
    std::uint64_t imageLimitBytes = std::uint64_t{32} << 20;
    const std::atomic<bool>* stopFlag = nullptr;
    // Connections, TLS sessions and name lookups kept from one download to the next (one run's or
    // one rebuild's); none kept when null. Used by one thread at a time.
    Session* session = nullptr;
    // The proxy every download goes through ("http://host:port", "https://...", "socks5://...");
    // empty for direct connections.
    std::string proxy;
    // The pace of one run's requests: no request goes out before the pause of the last page
    // download has passed; none kept when null. Used by one thread at a time.
    Pace* pace = nullptr;
};

// The pause after each page download of a run, waited out by the run's next request rather than
// right after the download: a download that starts while a pause is under way opens its
// connection at once (TCP, TLS and a proxy's tunnel, through its session, proxy and address checks
// like any download) and holds its request back until the pause has passed, so that when the
// pause ends the download costs a single round trip. A connection already open is used as it is.
// Should the connection fail before the pause ends, the download waits the pause out and connects
// again as it would have without the early start.
class Pace
{
  public:
    using Clock = std::chrono::steady_clock;

    // Starts a pause of milliseconds from now; a pause under way that ends later is kept.
    void Pause(int milliseconds);
    // The same, counted from from (a time in the past: the end of the download it follows).
    void PauseFrom(Clock::time_point from, int milliseconds);
    // When the last pause ends (a time in the past once it has passed, or when there was none).
    Clock::time_point PauseEnd() const { return end_; }
    // Sleeps until the last pause has passed.
    void WaitOut() const;

  private:
    Clock::time_point end_{};
};

// What downloads of one run share: curl's connection cache, TLS sessions and name lookups, so
// that the downloads to one host go over one connection while the server keeps it open. A
// connection the server has closed is opened anew by the next download. Setting the variable
// LOTSCOPE_FRESH_CONNECTIONS to 1 turns the sharing off (for measuring what it saves).
class Session
{
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The curl share handle (CURLSH*), null when it could not be made or sharing is off.
    void* Handle() const { return share_; }
    // The sockets of the connections opened through this session, for the downloads' own use.
    std::vector<int>& Sockets() { return sockets_; }

  private:
    std::vector<int> sockets_; // outlives the share, whose connections close through it
    void* share_ = nullptr;
};

enum class FetchStatus
{
    Stored,      // the whole answer arrived and is in the file
    Unreachable, // no answer: no connection, name or certificate failure, a redirect that led nowhere
    Refused,     // the address, or a redirect's target, is not one the program may request
    HttpError,   // pages: the site answered 5xx or 429; images: any status but 2xx
    TooLarge,    // the body went over the limit
    TimedOut,    // stalled, or not finished within the total time
    Cut,         // the body ended before all of it arrived (connection closed, short of its length)
    Cancelled,   // the stop flag ended the transfer
    WriteFailed, // the answer could not be saved whole locally
};

struct FetchResult
{
    FetchStatus status = FetchStatus::Unreachable;
    long httpStatus = 0; // the final answer's status, 0 when none arrived
    std::string message; // curl's or the system's error text, for logs
    // When the download's last transfer ended (its answer's last byte, before the file was kept),
    // or when it was given up; the pause after a page download counts from here.
    std::chrono::steady_clock::time_point ended{};

    bool Stored() const { return status == FetchStatus::Stored; }
    explicit operator bool() const { return Stored(); }
};

// A short English name of the status, for logs and test messages.
const char* FetchStatusName(FetchStatus status);

// Once per process, in main, before any thread starts (curl_global_init).
void InitNetwork();
void ShutdownNetwork();

// The five browser agents, index 0..4.
const char* UserAgentText(int index);

// Draws the next index 0..4 from the program's fixed pseudo-random sequence (state starts at 0,
// never reseeded); the first three draws of a process give 0, 0 and 4.
int NextUserAgentIndex();

// Downloads address into path as a page or answer. Afterwards a file exists at path exactly when
// the result is Stored; it then holds the whole body byte for byte. Every status but 5xx and 429 is
// a page (the site answers "nothing found" with 404). The address and every redirect's target must
// pass IsSiteAddress for kind. An older file at path is deleted when no page is stored. Draws one
// user agent. Never throws.
FetchResult FetchUrlToFile(const std::string& address, const std::string& path, const FetchOptions& options = {},
                           AddressKind kind = AddressKind::Any);

// Image download on the same machinery, without drawing a user agent. The image arrives under a
// temporary name beside path (created exclusively, never through a link) and replaces path only
// when it arrived whole with a 2xx status; otherwise nothing at path changes. Never throws.
FetchResult DownloadImageToFile(const std::string& address, const std::string& path, const FetchOptions& options = {},
                                AddressKind kind = AddressKind::Image);

// A page downloaded and read: how the download went, and the page's lines when it was stored
// (none otherwise).
struct FetchedPage
{
    FetchResult result;
    PageLines lines;
};

// Downloads address into path as FetchUrlToFile does, then pauses pauseMilliseconds (when above 0)
// whatever the outcome, so that the site is asked at the set pace, and reads the stored page. With
// options.pace the pause is left to the pace (the next request waits it out, opening its connection
// meanwhile) and the page is read at once; without, the pause is slept here before the page is read.
FetchedPage FetchPage(const std::string& address, const std::string& path, const FetchOptions& options,
                      AddressKind kind, int pauseMilliseconds);

} // namespace web
