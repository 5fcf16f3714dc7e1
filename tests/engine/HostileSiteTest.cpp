// Whole runs against a site that misbehaves: answers that never end, drip, stall, break off or
// fail, and pages that send the program to addresses outside the site.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "Fixtures.h"
#include "engine/run/Worker.h"
#include "tests/testsite/TestSite.h"
#include "web/Fetch.h"
#include "web/PageFile.h"

namespace {

using namespace enginetest;
using Clock = std::chrono::steady_clock;

// Host and target the test site serves the search page at. A run with the job keyword "x" asks for
// exactly this address, as the saving test checks through Requests().
const std::string kSite = "auctions.yahoo.co.jp";
const std::string kSearchTarget = "/search/search?&va=x&s1=score2&mode=2";

// A loopback port that counts the connections made to it and answers none: no address taken from
// a page may ever reach it.
class ConnectionCounter
{
  public:
    // Binds to port 0 on loopback so the kernel picks a free port, then reads that port back with
    // getsockname. If socket, bind, listen or getsockname fails, port_ stays 0, and SetUp refuses
    // to go on.
    ConnectionCounter()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 16) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        // The 20 ms poll timeout lets the loop see stop_ soon after the destructor sets it. Each
        // accepted connection is counted and closed at once, without a byte read or written.
        thread_ = std::thread([this] {
            pollfd entry{listener_, POLLIN, 0};
            while (!stop_) {
                if (::poll(&entry, 1, 20) > 0) {
                    const int connection = ::accept(listener_, nullptr, nullptr);
                    if (connection >= 0) {
                        ++connections_;
                        ::close(connection);
                    }
                }
            }
        });
    }
    // stop_ must be set before join, or the thread never leaves its loop. The listener is closed
    // only after join, so the thread never polls a closed descriptor.
    ~ConnectionCounter()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    ConnectionCounter(const ConnectionCounter&) = delete;
    ConnectionCounter& operator=(const ConnectionCounter&) = delete;

    int Port() const { return port_; }
    int Connections() const { return connections_; }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Atomic because the accept thread adds to it while the test thread reads it.
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Samples the largest page file (or temporary page file) in a folder while a run goes on.
class PageFileWatch
{
  public:
    explicit PageFileWatch(std::string folder) : folder_(std::move(folder))
    {
        // Only entries whose names begin with "tmp" are measured; rfind at position 0 is a prefix
        // test. The error_code overloads mean a file that vanishes mid-scan, or a missing folder,
        // ends that scan quietly instead of throwing. A file that grows and is removed between two
        // 2 ms samples can go unseen.
        thread_ = std::thread([this] {
            while (!stop_) {
                std::error_code error;
                for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
                    if (entry.path().filename().string().rfind("tmp", 0) != 0)
                        continue;
                    const auto size = entry.file_size(error);
                    if (!error && size > largest_)
                        largest_ = size;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PageFileWatch() { Stop(); }
    PageFileWatch(const PageFileWatch&) = delete;
    PageFileWatch& operator=(const PageFileWatch&) = delete;

    // Can be called more than once: joinable() is false after the first join, so the destructor's
    // call only returns the value again. largest_ is a plain integer written by the thread, and
    // reading it after join orders the read after the last write.
    std::uintmax_t Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return largest_;
    }

  private:
    std::string folder_;
    std::atomic<bool> stop_{false};
    std::uintmax_t largest_ = 0;
    std::thread thread_;
};

class HostileSiteTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { web::InitNetwork(); }

    // Members are built before SetUp runs, so the counter is already listening and its port can go
    // into the connect list.
    void SetUp() override
    {
        ASSERT_TRUE(site.Start());
        ASSERT_NE(counter.Port(), 0);
        // Connections to any other port go to the counter, never to the network.
        ::setenv("LOTSCOPE_CONNECT_TO", (site.ConnectTo() + ",::127.0.0.1:" + std::to_string(counter.Port())).c_str(),
                 1);
        ::setenv("LOTSCOPE_CA_FILE", testsite::TestSite::CaFile().c_str(), 1);
        // The keyword "x" makes the run ask for kSearchTarget.
        fixture.job.keyword = "x";
        fixture.settings.fetch.connectSeconds = 2;
    }

    engine::RunResult Run() { return engine::Execute(fixture.job, fixture.host, fixture.control, fixture.settings); }

    // Rebuilds each full address the site recorded from its scheme flag, host and target, so tests
    // compare whole addresses in the order they were received.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> addresses;
        for (const testsite::RecordedRequest& request : site.Requests())
            addresses.push_back((request.https ? "https://" : "http://") + request.host + request.target);
        return addresses;
    }

    // The files left in the run's folder besides the CSV file.
    std::vector<std::string> LeftOver() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fixture.dir.Path())) {
            const std::string name = entry.path().filename().string();
            // out.csv is skipped, so an empty result means nothing but the CSV file was left.
            if (name != "out.csv")
                names.push_back(name);
        }
        return names;
    }

    // Destroyed in reverse order: the fixture first, then the counter (which joins its thread),
    // then the site.
    testsite::TestSite site;
    ConnectionCounter counter;
    RunFixture fixture;
};

// Each case runs a whole search against one misbehaving answer, with a 2 s stall limit, a 4 s
// total limit and a 64 KiB page limit. It then checks the end kind, the HTTP status, the time
// taken, the largest temporary file seen and what is left in the folder.
TEST_F(HostileSiteTest, HostileTransfersEndTheirPageInTimeAndWithinItsSize)
{
    using testsite::Misbehaviour;
    constexpr std::uint64_t kLimit = 64 * 1024;
    const std::string chunk(4096, 'a');
    struct Case
    {
        const char* name;
        testsite::Page page;
        engine::RunEnd end;
        long httpStatus;
        double maxSeconds;
    };
    // The drip and stall cases get 6 s, above the 4 s total limit; the others must end within 3 s.
    // The oversized body is 4 × 65536 = 262144 bytes, four times the limit. A 404 ends as
    // NothingFound with status 0, while 429, 500 and 503 end as SiteError carrying their status.
    // The 503 with an endless body must still end under 3 s, before the total limit could end it.
    const Case cases[] = {
        {"endless body", {chunk, 200, "text/html", Misbehaviour::Endless}, engine::RunEnd::SiteUnreachable, 0, 3},
        {"body over the limit", {std::string(4 * kLimit, 'b'), 200}, engine::RunEnd::SiteUnreachable, 0, 3},
        {"drip of two bytes a second",
         {chunk, 200, "text/html", Misbehaviour::Drip},
         engine::RunEnd::SiteUnreachable,
         0,
         6},
        {"stall in the body", {chunk, 200, "text/html", Misbehaviour::Stall}, engine::RunEnd::SiteUnreachable, 0, 6},
        {"close in the middle of the body",
         {chunk, 200, "text/html", Misbehaviour::CloseMidBody},
         engine::RunEnd::SiteUnreachable,
         0,
         3},
        {"Content-Length larger than the body",
         {chunk, 200, "text/html", Misbehaviour::ShortOfLength},
         engine::RunEnd::SiteUnreachable,
         0,
         3},
        {"404 is a page that holds nothing", {"<html>none</html>\n", 404}, engine::RunEnd::NothingFound, 0, 3},
        {"429", {"<html>slow down</html>\n", 429}, engine::RunEnd::SiteError, 429, 3},
        {"500", {"<html>oops</html>\n", 500}, engine::RunEnd::SiteError, 500, 3},
        {"503 with an endless body",
         {chunk, 503, "text/html", Misbehaviour::Endless},
         engine::RunEnd::SiteError,
         503,
         3},
    };
    // Each case gets its own RunFixture and so its own folder. The site, whose page is replaced
    // for each case, and the counter are shared by all cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture run;
        run.job.keyword = "x";
        run.settings.fetch.connectSeconds = 2;
        run.settings.fetch.stallSeconds = 2;
        run.settings.fetch.totalSeconds = 4;
        run.settings.fetch.pageLimitBytes = kLimit;
        site.SetPage(kSite, kSearchTarget, c.page);
        // The watch starts before the run, so a temporary file is sampled from the moment it
        // appears.
        PageFileWatch watch(run.dir.Path());
        const auto start = Clock::now();
        const engine::RunResult result = engine::Execute(run.job, run.host, run.control, run.settings);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Stop joins the sampler before its largest size is read; no sampled temporary file may
        // pass the page limit.
        EXPECT_LE(watch.Stop(), kLimit);
        // Comparing names rather than enum values makes a failure print readable end kinds.
        EXPECT_EQ(engine::RunEndName(result.end), std::string(engine::RunEndName(c.end)));
        EXPECT_EQ(result.httpStatus, c.httpStatus);
        EXPECT_LT(seconds, c.maxSeconds);
        // No page file and no part of one is left behind; the CSV file only where the run found
        // nothing (a failed run without rows leaves none).
        for (const auto& entry : std::filesystem::directory_iterator(run.dir.Path())) {
            EXPECT_EQ(entry.path().filename(), "out.csv");
        }
        // Only the NothingFound case may leave the CSV file behind.
        EXPECT_EQ(std::filesystem::exists(run.job.outputPath), c.end == engine::RunEnd::NothingFound);
    }
    // Checked once, after all cases, because the counter is shared; none of these answers should
    // make the run connect anywhere else.
    EXPECT_EQ(counter.Connections(), 0);
}

TEST_F(HostileSiteTest, StopFlagEndsADrippingDownloadWithinASecond)
{
    // 1000 bytes sent as a drip, so the download is still running when the stop comes.
    testsite::Page drip{std::string(1000, 'd'), 200};
    drip.misbehaviour = testsite::Misbehaviour::Drip;
    site.SetPage(kSite, kSearchTarget, drip);
    std::atomic<bool> stopSent{false};
    Clock::time_point stopAt;
    // Waits until the site has recorded a request (giving up after 10 s), then 1.5 s more so the
    // drip is under way. stopAt is taken before the flag goes up, so the measured span covers the
    // engine's whole reaction.
    std::thread stopper([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (site.Requests().empty() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        stopAt = Clock::now();
        stopSent = true;
        fixture.control.stopRequested = true;
    });
    const engine::RunResult result = Run();
    const auto ended = Clock::now();
    // join makes the stopper's write of stopAt visible before it is read below.
    stopper.join();
    ASSERT_TRUE(stopSent.load());
    EXPECT_EQ(engine::RunEndName(result.end), std::string(engine::RunEndName(engine::RunEnd::Cancelled)));
    // Measured from the moment the flag went up to the moment Execute returned.
    EXPECT_LT(ended - stopAt, std::chrono::milliseconds(1500));
    // A cancelled run leaves no page file, and no part of one, besides the CSV file.
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

// A page that cannot be saved locally is a local error naming the page file, not a site that
// cannot be reached. Files of this process may not grow beyond 16 KB while the run goes on: the
// CSV file's header fits, the result page does not.
TEST_F(HostileSiteTest, PageThatCannotBeSavedEndsTheRunAsAnOutputError)
{
    // 40 item blocks push the page past 32 KiB (asserted below), twice the 16 KiB file-size limit.
    // Saving the page must therefore fail, while the CSV header still fits.
    std::string page = PageHead("<span class=\"Tab__subText\">20件</span>");
    for (int i = 0; i < 40; ++i)
        page += SearchItemBlock("x" + std::to_string(i));
    site.SetPage(kSite, kSearchTarget, {page + PageTail()});
    ASSERT_GT(page.size(), 32u * 1024);

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered, so it can be raised back to its previous value afterwards.
    small.rlim_cur = 16 * 1024;
    // SIGXFSZ is ignored before the limit drops, so a write past 16 KiB fails with an error
    // instead of the signal ending the test process. The limit is restored before the handler, so
    // there is never a moment with both the low limit and the default action.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const engine::RunResult result = Run();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(engine::RunEndName(result.end), std::string(engine::RunEndName(engine::RunEnd::OutputError)));
    // The reported path begins with the run's folder followed by "tmp": the temporary page file.
    EXPECT_EQ(result.path.rfind(fixture.dir.File("tmp"), 0), 0u) << result.path;
    EXPECT_NE(result.message.find(result.path), std::string::npos) << result.message;
    // A single request: the run neither retries nor goes on after the local failure.
    EXPECT_EQ(Requests(), std::vector<std::string>{"https://" + kSite + kSearchTarget});
    // The temporary page file that failed is removed as well.
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

// One item whose addresses a hostile page chose. Images are saved, so every address the item names
// would be requested if it were allowed.
struct AddressCase
{
    const char* name;
    std::string pageUrl;  // the item link; empty keeps the item page's own address
    std::string imageUrl; // the listing's image; empty keeps the image host's address
    // Sets withDetail, so the item page itself is fetched and the pageUrl cases are followed.
    bool detailed;
};

TEST_F(HostileSiteTest, AddressesOutsideTheSiteAreNeverRequestedAndTheRowIsStillWritten)
{
    // The counter's loopback address; any connection that reaches it fails the case.
    const std::string loop = "127.0.0.1:" + std::to_string(counter.Port());
    const std::string images = "https://auctions.c.yimg.jp";
    // These redirects start on allowed hosts (the image host and the item-page host) and send the
    // fetch to loopback or to a foreign host. The first hop is allowed, so these cases pass only
    // if the redirect target itself is refused.
    site.SetRedirect("auctions.c.yimg.jp", "/to-loopback.jpg", "http://" + loop + "/a.jpg");
    site.SetRedirect("auctions.c.yimg.jp", "/to-other-host.jpg", "https://evil.example.com/a.jpg");
    site.SetRedirect("page.auctions.yahoo.co.jp", "/jp/auction/r1", "http://" + loop + "/jp/auction/r1");
    site.SetRedirect("page.auctions.yahoo.co.jp", "/jp/auction/r2", "https://evil.example.com/jp/auction/r2");
    // Cases cover loopback by number and by name, user info that puts an allowed host before "@",
    // an allowed host with a different explicit port, an allowed host as the start of a longer
    // host, and redirects.
    const AddressCase cases[] = {
        {"image on another port of loopback", "", "http://" + loop + "/a.jpg", false},
        {"image on localhost", "", "http://localhost:" + std::to_string(counter.Port()) + "/a.jpg", false},
        {"image with user info", "", "http://auctions.c.yimg.jp@" + loop + "/a.jpg", false},
        {"image host with an explicit port", "",
         "https://auctions.c.yimg.jp:" + std::to_string(counter.Port()) + "/a.jpg", false},
        {"image host only as a part of the host", "", "https://auctions.c.yimg.jp.evil.example.com/a.jpg", false},
        {"image redirected to loopback", "", images + "/to-loopback.jpg", false},
        {"image redirected to another host", "", images + "/to-other-host.jpg", false},
        {"item page with user info", "https://page.auctions.yahoo.co.jp@" + loop + "/jp/auction/u1", "", true},
        {"item page host only as a part of the host",
         "https://page.auctions.yahoo.co.jp.evil.example.com/jp/auction/u2", "", true},
        {"item page redirected to loopback", "https://page.auctions.yahoo.co.jp/jp/auction/r1", "", true},
        {"item page redirected to another host", "https://page.auctions.yahoo.co.jp/jp/auction/r2", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared and the connection count is taken per case, because the site and
        // the counter are shared.
        site.ClearRequests();
        const int connectionsBefore = counter.Connections();
        std::string block = SearchItemBlock("x1");
        if (!c.pageUrl.empty()) {
            const std::string link = "href=\"https://page.auctions.yahoo.co.jp/jp/auction/x1\"";
            // SearchItemBlock must contain this exact link; otherwise find gives npos and replace
            // throws std::out_of_range.
            block.replace(block.find(link), link.size(), "href=\"" + c.pageUrl + "\"");
        }
        if (!c.imageUrl.empty()) {
            const std::string image =
                "https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/x1.jpg?pri=l&amp;w=300";
            // The image address is matched as it is written in the HTML, with "&amp;".
            block.replace(block.find(image), image.size(), c.imageUrl);
        }
        // The page head states one item and holds only this block.
        site.SetPage(kSite, kSearchTarget, {PageHead("<span class=\"Tab__subText\">1件</span>") + block + PageTail()});
        RunFixture run;
        run.job.keyword = "x";
        run.job.withDetail = c.detailed;
        run.job.saveImages = true;
        // Images go into the run's own folder, so any saved image would show up as a second entry
        // there.
        run.job.imageDir = run.dir.Path() + "/";
        run.settings.fetch.connectSeconds = 2;
        const engine::RunResult result = engine::Execute(run.job, run.host, run.control, run.settings);

        EXPECT_EQ(engine::RunEndName(result.end), std::string(engine::RunEndName(engine::RunEnd::Done)));
        // The row is written all the same.
        const std::string csv = web::Cp932ToUtf8(ReadFileBytes(run.job.outputPath));
        // Two newlines: the header and the one item row.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
        // Only the site's own addresses were asked for, and nothing arrived under an image name.
        for (const std::string& address : Requests()) {
            EXPECT_TRUE(address.rfind("https://auctions.yahoo.co.jp/", 0) == 0 ||
                        address.rfind("https://auctions.c.yimg.jp/", 0) == 0 ||
                        address.rfind("https://page.auctions.yahoo.co.jp/", 0) == 0)
                << address;
        }
        // Exactly one entry: the CSV file.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(run.dir.Path()), std::filesystem::directory_iterator()),
            1);
        EXPECT_EQ(counter.Connections(), connectionsBefore);
    }
}

} // namespace
