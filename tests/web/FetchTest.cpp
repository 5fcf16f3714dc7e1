// Tests of downloading into a file against the loopback test site and against raw sockets that
// misbehave (silent, cut off, stalled).
#include "web/Fetch.h"

#include "tests/support/TempFolder.h"
#include "tests/support/TestProxy.h"
#include "tests/testsite/TestSite.h"
#include "web/PageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

namespace {

// Downloads of this process, so that the agent tests know whether they see the first draws.
int fetchesInProcess = 0;

void Fetch(const std::string& address, const std::string& path, const web::FetchOptions& options = {})
{
    ++fetchesInProcess;
    web::FetchUrlToFile(address, path, options);
}

std::string BinaryBody(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return body;
}

// A port on loopback that nobody listens on.
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A one-connection HTTP server on a raw socket: reads the request, sends `reply`, then either
// closes or keeps the connection open without sending more until the test ends.
class RawServer
{
  public:
    RawServer(std::string reply, bool closeAfterReply) : reply_(std::move(reply)), close_(closeAfterReply)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 4) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const { return port_; }

  private:
    bool WaitReadable(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        if (!WaitReadable(listener_))
            return;
        const int connection = ::accept(listener_, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(connection)) {
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            request.append(buffer, static_cast<size_t>(count));
        }
        if (!reply_.empty())
            ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        if (!close_) {
            while (!stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(connection);
    }

    std::string reply_;
    bool close_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FetchTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
        oldPage = folder.File("tmp.dat");
        options.connectSeconds = 5;
        options.stallSeconds = 5;
    }

    // Leaves an older page at the destination, as a previous download would.
    void PlaceOlderPage() { WriteFileBytes(oldPage, "older page"); }

    testsite::TestSite site;
    TempFolder folder;
    std::string oldPage;
    web::FetchOptions options;
};

TEST_F(FetchTest, FirstThreeDownloadsOfAProcessPresentAgentsOneOneFive)
{
    if (fetchesInProcess != 0)
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    site.SetPage("auctions.yahoo.co.jp", "/", {"top"});
    for (int i = 0; i < 3; ++i)
        Fetch("https://auctions.yahoo.co.jp/", oldPage, options);
    const auto requests = site.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].userAgent, web::UserAgentText(0));
    EXPECT_EQ(requests[1].userAgent, web::UserAgentText(0));
    EXPECT_EQ(requests[2].userAgent, web::UserAgentText(4));
    EXPECT_EQ(std::string(web::UserAgentText(4)),
              "Mozilla/5.0 (Windows NT 5.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/58.0.3029.110 Safari/537.36 Edge/16.16299");
}

TEST_F(FetchTest, ImageDownloadsDrawNoAgent)
{
    if (fetchesInProcess != 0)
        GTEST_SKIP() << "needs a process of its own (run through ctest)";
    site.SetPage("auctions.c.yimg.jp", "/i.jpg", {"jpeg", 200, "image/jpeg"});
    site.SetPage("auctions.yahoo.co.jp", "/", {"top"});
    const std::string image = folder.File("i.jpg");
    EXPECT_TRUE(web::DownloadImageToFile("https://auctions.c.yimg.jp/i.jpg", image, options));
    Fetch("https://auctions.yahoo.co.jp/", oldPage, options);
    EXPECT_TRUE(web::DownloadImageToFile("https://auctions.c.yimg.jp/i.jpg", image, options));
    Fetch("https://auctions.yahoo.co.jp/", oldPage, options);
    Fetch("https://auctions.yahoo.co.jp/", oldPage, options);
    std::vector<std::string> pageAgents;
    for (const auto& request : site.Requests()) {
        if (request.host == "auctions.yahoo.co.jp") {
            pageAgents.push_back(request.userAgent);
        } else {
            EXPECT_EQ(request.userAgent, web::UserAgentText(0));
        }
    }
    EXPECT_EQ(pageAgents,
              (std::vector<std::string>{web::UserAgentText(0), web::UserAgentText(0), web::UserAgentText(4)}));
}

struct BodyCase
{
    const char* name;
    const char* scheme;
    int status;
    std::string body;
};

TEST_F(FetchTest, SavesTheBodyByteForByteForEveryPageStatus)
{
    std::string zeroes("ab\0cd\0\0", 7);
    const BodyCase cases[] = {
        {"large binary body over https", "https", 200, BinaryBody(70000)},
        {"zero bytes inside the first chunk", "http", 200, zeroes + std::string(1500, 'x') + zeroes},
        {"empty body", "https", 200, ""},
        {"not found page", "https", 404, "<html>not here</html>\n"},
        {"forbidden page", "http", 403, "<html>no</html>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceOlderPage();
        site.SetPage("page.auctions.yahoo.co.jp", "/jp/auction/x1?a=1", {c.body, c.status, "text/html"});
        EXPECT_NO_THROW(
            Fetch(std::string(c.scheme) + "://page.auctions.yahoo.co.jp/jp/auction/x1?a=1", oldPage, options));
        ASSERT_TRUE(web::FileExists(oldPage));
        EXPECT_EQ(ReadFileBytes(oldPage), c.body);
    }
}

TEST_F(FetchTest, AsksForTheAddressAsItStandsOnItsRealHost)
{
    TempFolder root;
    std::filesystem::create_directories(root.File("auctions.yahoo.co.jp/search"));
    const std::string target = "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&mode=2&n=50";
    WriteFileBytes(root.File("auctions.yahoo.co.jp") + target, "result page\n");
    WriteFileBytes(root.File("auctions.yahoo.co.jp/index.html"), "top page\n");
    testsite::TestSite treeSite(root.Path());
    ASSERT_TRUE(treeSite.Start());
    treeSite.ExportEnvironment();

    Fetch("https://auctions.yahoo.co.jp" + target, oldPage, options);
    EXPECT_EQ(ReadFileBytes(oldPage), "result page\n");
    Fetch("http://auctions.yahoo.co.jp/", oldPage, options);
    EXPECT_EQ(ReadFileBytes(oldPage), "top page\n");
    Fetch("https://auctions.yahoo.co.jp/search/search?&va=other", oldPage, options);
    EXPECT_EQ(ReadFileBytes(oldPage), "Not Found\n");

    const auto requests = treeSite.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].host, "auctions.yahoo.co.jp");
    EXPECT_EQ(requests[0].target, target);
    EXPECT_TRUE(requests[0].https);
    EXPECT_EQ(requests[1].target, "/");
    EXPECT_FALSE(requests[1].https);
    EXPECT_EQ(requests[2].target, "/search/search?&va=other");
}

TEST_F(FetchTest, FollowsRedirectsAcrossHostsAndSchemes)
{
    site.SetRedirect("auctions.yahoo.co.jp", "/old", "https://page.auctions.yahoo.co.jp/new?x=1", 301);
    site.SetRedirect("page.auctions.yahoo.co.jp", "/new?x=1", "/final", 302);
    site.SetPage("page.auctions.yahoo.co.jp", "/final", {"final page"});
    Fetch("http://auctions.yahoo.co.jp/old", oldPage, options);
    EXPECT_EQ(ReadFileBytes(oldPage), "final page");
    const auto requests = site.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].host, "page.auctions.yahoo.co.jp");
    EXPECT_EQ(requests[1].target, "/new?x=1");
    EXPECT_TRUE(requests[1].https);
    EXPECT_EQ(requests[2].target, "/final");
    EXPECT_EQ(requests[2].userAgent, requests[0].userAgent);
}

TEST_F(FetchTest, ReadsTheEnvironmentOnEveryCall)
{
    testsite::TestSite other;
    ASSERT_TRUE(other.Start());
    site.SetPage("auctions.yahoo.co.jp", "/", {"first site"});
    other.SetPage("auctions.yahoo.co.jp", "/", {"second site"});
    Fetch("https://auctions.yahoo.co.jp/", oldPage, options);
    EXPECT_EQ(ReadFileBytes(oldPage), "first site");
    other.ExportEnvironment();
    Fetch("https://auctions.yahoo.co.jp/", oldPage, options);
    EXPECT_EQ(ReadFileBytes(oldPage), "second site");
}

TEST_F(FetchTest, AddressThatCannotBeOpenedLeavesNoFile)
{
    const std::string closed = std::to_string(ClosedPort());
    site.SetRedirect("auctions.yahoo.co.jp", "/gone", "http://127.0.0.1:" + closed + "/x");
    site.SetPage("auctions.yahoo.co.jp", "/", {"top"});
    struct Case
    {
        const char* name;
        std::string address;
        std::string connectTo;
        std::string caFile;
    };
    const Case cases[] = {
        {"refused connection", "http://127.0.0.1:" + closed + "/", "", testsite::TestSite::CaFile()},
        {"refused after connect-to", "https://auctions.yahoo.co.jp/", ":443:127.0.0.1:" + closed,
         testsite::TestSite::CaFile()},
        {"certificate from an untrusted authority", "https://auctions.yahoo.co.jp/", site.ConnectTo(),
         testsite::TestSite::UntrustedCaFile()},
        {"certificate for another name", "https://127.0.0.2/", ":443:127.0.0.1:" + std::to_string(site.HttpsPort()),
         testsite::TestSite::CaFile()},
        {"redirect to a closed port", "http://auctions.yahoo.co.jp/gone", site.ConnectTo(),
         testsite::TestSite::CaFile()},
        {"unsupported scheme", "file://" + folder.File("secret"), site.ConnectTo(), testsite::TestSite::CaFile()},
        {"not an address", "not an address", site.ConnectTo(), testsite::TestSite::CaFile()},
    };
    WriteFileBytes(folder.File("secret"), "local file");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("LOTSCOPE_CONNECT_TO", c.connectTo.c_str(), 1);
        ::setenv("LOTSCOPE_CA_FILE", c.caFile.c_str(), 1);
        PlaceOlderPage();
        EXPECT_NO_THROW(Fetch(c.address, oldPage, options));
        EXPECT_FALSE(web::FileExists(oldPage));
        const std::string image = folder.File("image.jpg");
        WriteFileBytes(image, "older image");
        EXPECT_FALSE(web::DownloadImageToFile(c.address, image, options, web::AddressKind::Any));
        // A failed image leaves the older file of that name as it was.
        EXPECT_EQ(ReadFileBytes(image), "older image");
    }
}

TEST_F(FetchTest, MissingDestinationFolderWritesNothing)
{
    site.SetPage("auctions.yahoo.co.jp", "/", {"top"});
    const std::string path = folder.File("missing/tmp.dat");
    EXPECT_NO_THROW(Fetch("https://auctions.yahoo.co.jp/", path, options));
    EXPECT_FALSE(web::FileExists(path));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
    EXPECT_FALSE(web::DownloadImageToFile("https://auctions.yahoo.co.jp/", path, options));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

TEST_F(FetchTest, ImageIsSavedOnlyWhenItArrivesWhole)
{
    const std::string jpeg = BinaryBody(3000);
    site.SetPage("auctions.c.yimg.jp", "/images/a.jpg", {jpeg, 200, "image/jpeg"});
    const std::string image = folder.File("a.jpg");
    EXPECT_TRUE(web::DownloadImageToFile("https://auctions.c.yimg.jp/images/a.jpg", image, options));
    EXPECT_EQ(ReadFileBytes(image), jpeg);
    EXPECT_FALSE(web::DownloadImageToFile("https://auctions.c.yimg.jp/images/none.jpg", image, options));
    EXPECT_EQ(ReadFileBytes(image), jpeg);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              1);
}

// A server that misbehaves after the connection is made; stalls fail after the shortened timeout.
struct RawCase
{
    const char* name;
    std::string reply;
    bool closeAfterReply;
    bool fileExpected;
    std::string fileContent;
};

TEST_F(FetchTest, BrokenServersEndTheDownloadWithoutAPage)
{
    const std::string part(1500, 'p');
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n";
    const RawCase cases[] = {
        {"accepts and sends nothing", "", false, false, ""},
        {"closes without an answer", "", true, false, ""},
        {"headers cut off", "HTTP/1.1 200 OK\r\nContent-Le", false, false, ""},
        {"closes in the middle of the body", header + part, true, false, ""},
        {"stalls in the middle of the body", header + part, false, false, ""},
    };
    options.connectSeconds = 2;
    options.stallSeconds = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.reply, c.closeAfterReply);
        ASSERT_NE(server.Port(), 0);
        PlaceOlderPage();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/page", oldPage, options));
        // Generous bound: only a transfer that ignores the stall timeout takes this long.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(web::FileExists(oldPage), c.fileExpected);
        if (c.fileExpected) {
            EXPECT_EQ(ReadFileBytes(oldPage), c.fileContent);
        }
    }
}

TEST_F(FetchTest, CutOffImageLeavesNoFile)
{
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'j'), true);
    const std::string image = folder.File("cut.jpg");
    EXPECT_FALSE(web::DownloadImageToFile("http://127.0.0.1:" + std::to_string(server.Port()) + "/c.jpg", image,
                                          options, web::AddressKind::Any));
    EXPECT_FALSE(web::FileExists(image));
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FetchTest, ImageReplacesALinkInTheFolderNeverItsTarget)
{
    TempFolder outside;
    const std::string target = outside.File("precious.txt");
    WriteFileBytes(target, "the user's own file");
    const std::string image = folder.File("x1.jpg");
    std::filesystem::create_symlink(target, image);
    const std::string dangling = folder.File("x2.jpg");
    std::filesystem::create_symlink(outside.File("created-through-link.txt"), dangling);
    site.SetPage("auctions.c.yimg.jp", "/x.jpg", {"JPEG", 200, "image/jpeg"});

    EXPECT_TRUE(web::DownloadImageToFile("https://auctions.c.yimg.jp/x.jpg", image, options));
    EXPECT_TRUE(web::DownloadImageToFile("https://auctions.c.yimg.jp/x.jpg", dangling, options));

    EXPECT_EQ(ReadFileBytes(target), "the user's own file");
    EXPECT_EQ(Names(outside.Path()), std::vector<std::string>{"precious.txt"});
    for (const std::string& path : {image, dangling}) {
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(ReadFileBytes(path), "JPEG");
    }
}

TEST_F(FetchTest, FailedImageLeavesTheFileOfThatNameAndNoPart)
{
    using testsite::Misbehaviour;
    struct Case
    {
        const char* name;
        testsite::Page page;
    };
    const Case cases[] = {
        {"not found", {"<html>none</html>", 404}},
        {"server error", {"<html>oops</html>", 500}},
        {"redirect without a location", {"moved", 302}},
        {"closed in the middle", {std::string(3000, 'j'), 200, "image/jpeg", Misbehaviour::CloseMidBody}},
        {"short of its length", {std::string(3000, 'j'), 200, "image/jpeg", Misbehaviour::ShortOfLength}},
        {"stalled", {std::string(3000, 'j'), 200, "image/jpeg", Misbehaviour::Stall}},
        {"over the limit", {std::string(5000, 'j'), 200, "image/jpeg"}},
    };
    options.stallSeconds = 1;
    options.imageLimitBytes = 4000;
    const std::string image = folder.File("x1.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(image, "the user's own file");
        site.SetPage("auctions.c.yimg.jp", "/x.jpg", c.page);
        EXPECT_FALSE(web::DownloadImageToFile("https://auctions.c.yimg.jp/x.jpg", image, options));
        EXPECT_EQ(ReadFileBytes(image), "the user's own file");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"x1.jpg"});
    }
}

// While an image arrives, nothing stands under its final name: a run killed in the middle leaves at
// most a part file beside it. The stop flag ends the download within a second and removes the part.
TEST_F(FetchTest, ImageInProgressNeverStandsUnderItsFinalName)
{
    testsite::Page drip{std::string(1000, 'j'), 200, "image/jpeg", testsite::Misbehaviour::Drip};
    site.SetPage("auctions.c.yimg.jp", "/drip.jpg", drip);
    std::atomic<bool> stop{false};
    options.stopFlag = &stop;
    const std::string image = folder.File("x1.jpg");
    web::FetchResult result;
    std::thread download(
        [&] { result = web::DownloadImageToFile("https://auctions.c.yimg.jp/drip.jpg", image, options); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::vector<std::string> during = Names(folder.Path());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind("x1.jpg.", 0), 0u) << during[0];
    EXPECT_NE(during[0], "x1.jpg");
    const auto stopped = std::chrono::steady_clock::now();
    stop = true;
    download.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(1500));
    EXPECT_EQ(result.status, web::FetchStatus::Cancelled);
    EXPECT_TRUE(Names(folder.Path()).empty());
}

TEST_F(FetchTest, RedirectsAreCheckedHopByHop)
{
    site.SetRedirect("page.auctions.yahoo.co.jp", "/jp/auction/a", "https://auctions.yahoo.co.jp/jp/auction/a", 301);
    site.SetPage("auctions.yahoo.co.jp", "/jp/auction/a", {"moved item"});
    site.SetRedirect("page.auctions.yahoo.co.jp", "/jp/auction/b", "https://auctions.c.yimg.jp/b", 302);
    site.SetRedirect("page.auctions.yahoo.co.jp", "/jp/auction/c", "http://user@page.auctions.yahoo.co.jp/c", 307);
    const web::FetchResult allowed = web::FetchUrlToFile("https://page.auctions.yahoo.co.jp/jp/auction/a", oldPage,
                                                         options, web::AddressKind::ItemPage);
    EXPECT_EQ(allowed.status, web::FetchStatus::Stored);
    EXPECT_EQ(ReadFileBytes(oldPage), "moved item");
    for (const char* refused : {"https://page.auctions.yahoo.co.jp/jp/auction/b",
                                "https://page.auctions.yahoo.co.jp/jp/auction/c", "http://127.0.0.1/jp/auction/a"}) {
        SCOPED_TRACE(refused);
        const web::FetchResult result = web::FetchUrlToFile(refused, oldPage, options, web::AddressKind::ItemPage);
        EXPECT_EQ(result.status, web::FetchStatus::Refused);
        EXPECT_FALSE(web::FileExists(oldPage));
    }
    for (const auto& request : site.Requests()) {
        EXPECT_NE(request.host, "auctions.c.yimg.jp");
        EXPECT_NE(request.target, "/c");
    }
}

} // namespace

namespace {

TEST(ProxyAddressTest, OnlyProxyAddressesAreTaken)
{
    for (const char* good : {"http://proxy.example:8080", "https://proxy.example", "socks5://127.0.0.1:1080",
                             "socks5h://proxy.example:1080", "http://user:secret@proxy.example:3128/"})
        EXPECT_TRUE(web::IsProxyAddress(good)) << good;
    for (const char* bad : {"", "proxy.example:8080", "ftp://proxy.example", "http://", "http://proxy.example/x",
                            "http://proxy.example?q=1", "not a url"})
        EXPECT_FALSE(web::IsProxyAddress(bad)) << bad;
}

// A proxy that wants credentials or says nothing is no way to the site: the page is not opened.
TEST_F(FetchTest, ProxyThatRefusesOrStallsOpensNoPage)
{
    using testsupport::TestProxy;
    site.SetPage("auctions.yahoo.co.jp", "/p", {"page"});
    options.stallSeconds = 1;
    options.connectSeconds = 2;
    options.totalSeconds = 3;
    for (TestProxy::Mode mode : {TestProxy::Mode::AskForCredentials, TestProxy::Mode::Silent}) {
        TestProxy proxy(mode, site.HttpsPort(), site.HttpPort());
        options.proxy = proxy.Address();
        PlaceOlderPage();
        const auto started = std::chrono::steady_clock::now();
        const web::FetchResult result = web::FetchUrlToFile("https://auctions.yahoo.co.jp/p", oldPage, options);
        EXPECT_FALSE(result.Stored()) << web::FetchStatusName(result.status);
        EXPECT_NE(result.status, web::FetchStatus::HttpError);
        EXPECT_FALSE(web::FileExists(oldPage));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    }
    EXPECT_TRUE(site.Requests().empty());
}

TEST_F(FetchTest, ProxyTunnelCarriesPagesOverOneConnection)
{
    using testsupport::TestProxy;
    site.SetPage("auctions.yahoo.co.jp", "/a", {"first"});
    site.SetPage("auctions.yahoo.co.jp", "/b", {"second"});
    TestProxy proxy(TestProxy::Mode::Tunnel, site.HttpsPort(), site.HttpPort());
    web::Session session;
    options.proxy = proxy.Address();
    options.session = &session;
    ASSERT_TRUE(web::FetchUrlToFile("https://auctions.yahoo.co.jp/a", oldPage, options).Stored());
    EXPECT_EQ(ReadFileBytes(oldPage), "first");
    ASSERT_TRUE(web::FetchUrlToFile("https://auctions.yahoo.co.jp/b", oldPage, options).Stored());
    EXPECT_EQ(ReadFileBytes(oldPage), "second");
    EXPECT_EQ(proxy.ConnectRequests(), 1);
    EXPECT_EQ(site.ConnectionCount(), 1);
}

// A download due while the run's pause is under way: its connection is opened during the pause
// (through the proxy when there is one), its request goes out only once the pause is over, and a
// connection that fails during the pause leaves the download to connect again afterwards.
struct PaceCase
{
    const char* name;
    bool viaProxy;
    bool connectedBefore;  // a download to the same host just before, its connection kept
    int failedHandshakes;  // handshakes the site fails from the start of the pause on
    int pauseMilliseconds; // the site closes a connection that stays silent for a second
    bool stored;           // how the download ends
    int handshakes;        // handshakes of the download that waited out the pause
    int connectionsUsed;   // connections its request and the earlier one came over
};

TEST_F(FetchTest, DownloadDuringAPauseConnectsAtOnceAndAsksAfterThePause)
{
    using testsupport::TestProxy;
    const PaceCase cases[] = {
        {"new connection", false, false, 0, 600, true, 1, 1},
        {"kept connection", false, true, 0, 600, true, 0, 1},
        {"through a proxy", true, false, 0, 600, true, 1, 1},
        {"failed early connection", false, false, 1, 600, true, 2, 1},
        {"failed early connection and failed download", false, false, 2, 600, false, 2, 0},
        {"early connection closed by the site during the pause", false, false, 0, 1600, true, 2, 1},
        {"kept connection closed by the site during the pause", false, true, 0, 1600, true, 1, 2},
    };
    site.SetPage("auctions.yahoo.co.jp", "/before", {"before"});
    site.SetPage("auctions.yahoo.co.jp", "/due", {"due page"});
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        site.ClearRequests();
        std::unique_ptr<TestProxy> proxy;
        options.proxy.clear();
        if (c.viaProxy) {
            proxy = std::make_unique<TestProxy>(TestProxy::Mode::Tunnel, site.HttpsPort(), site.HttpPort());
            options.proxy = proxy->Address();
        }
        web::Session session;
        web::Pace pace;
        options.session = &session;
        options.pace = &pace;
        if (c.connectedBefore) {
            ASSERT_TRUE(web::FetchUrlToFile("https://auctions.yahoo.co.jp/before", oldPage, options).Stored());
        }
        site.FailHandshakes(c.failedHandshakes);
        const int handshakesBefore = site.HandshakeCount();
        pace.Pause(c.pauseMilliseconds);
        const web::Pace::Clock::time_point pauseEnd = pace.PauseEnd();

        auto download = std::async(std::launch::async, [&] {
            return web::FetchUrlToFile("https://auctions.yahoo.co.jp/due", oldPage, options);
        });
        if (c.handshakes > 0 && !c.connectedBefore) {
            // The connection is made while the pause runs, and nothing is asked over it yet.
            for (int i = 0; i < 1000 && site.HandshakeCount() == handshakesBefore; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_GT(site.HandshakeCount(), handshakesBefore);
            EXPECT_EQ(site.Requests().size(), 0u);
        }
        const web::FetchResult result = download.get();
        site.FailHandshakes(0);

        EXPECT_EQ(result.Stored(), c.stored) << web::FetchStatusName(result.status) << " " << result.message;
        if (c.stored) {
            EXPECT_EQ(ReadFileBytes(oldPage), "due page");
        } else {
            EXPECT_EQ(result.status, web::FetchStatus::Unreachable);
        }
        EXPECT_EQ(site.HandshakeCount() - handshakesBefore, c.handshakes);
        const std::vector<testsite::RecordedRequest> requests = site.Requests();
        ASSERT_EQ(requests.size(), (c.connectedBefore ? 1u : 0u) + (c.stored ? 1u : 0u));
        if (c.stored) {
            EXPECT_EQ(requests.back().target, "/due");
            EXPECT_GE(requests.back().received, pauseEnd);
        }
        EXPECT_EQ(site.ConnectionCount(), c.connectionsUsed);
        if (proxy) {
            EXPECT_EQ(proxy->ConnectRequests(), 1);
        }
        options.pace = nullptr;
        options.session = nullptr;
    }
}

// The pause after a page counts from the end of its answer, not from when its file was kept: the
// end lies inside the download's call, and the next request is held until that end plus the pause.
TEST_F(FetchTest, ThePauseAfterAPageCountsFromTheEndOfItsAnswer)
{
    site.SetPage("auctions.yahoo.co.jp", "/first", {"first page"});
    site.SetPage("auctions.yahoo.co.jp", "/next", {"next page"});
    web::Session session;
    web::Pace pace;
    options.session = &session;
    options.pace = &pace;
    const auto before = web::Pace::Clock::now();
    const web::FetchedPage first =
        web::FetchPage("https://auctions.yahoo.co.jp/first", oldPage, options, web::AddressKind::SearchPage, 300);
    const auto after = web::Pace::Clock::now();
    ASSERT_TRUE(first.result.Stored());
    EXPECT_GE(first.result.ended, before);
    EXPECT_LE(first.result.ended, after);
    EXPECT_EQ(pace.PauseEnd(), first.result.ended + std::chrono::milliseconds(300));
    ASSERT_TRUE(web::FetchUrlToFile("https://auctions.yahoo.co.jp/next", oldPage, options).Stored());
    ASSERT_EQ(site.Requests().size(), 2u);
    EXPECT_GE(site.Requests().back().received, pace.PauseEnd());
    // A download refused before any transfer still starts a pause, from the moment it gave up.
    const web::FetchedPage refused =
        web::FetchPage("https://example.com/", oldPage, options, web::AddressKind::SearchPage, 300);
    EXPECT_EQ(refused.result.status, web::FetchStatus::Refused);
    EXPECT_GT(refused.result.ended, first.result.ended);
    EXPECT_EQ(pace.PauseEnd(), refused.result.ended + std::chrono::milliseconds(300));
    options.pace = nullptr;
    options.session = nullptr;
}

// Without a pace a download starts at once and nothing waits, as before.
TEST_F(FetchTest, FailedHandshakeEndsADownloadWithoutAPace)
{
    site.SetPage("auctions.yahoo.co.jp", "/due", {"due page"});
    site.FailHandshakes(1);
    const web::FetchResult result = web::FetchUrlToFile("https://auctions.yahoo.co.jp/due", oldPage, options);
    site.FailHandshakes(0);
    EXPECT_EQ(result.status, web::FetchStatus::Unreachable);
    EXPECT_EQ(site.HandshakeCount(), 1);
    EXPECT_TRUE(site.Requests().empty());
}

} // namespace
