// Tests of downloading into a file against the loopback test site and against raw sockets that
// misbehave (silent, cut off, stalled).
#include "web/Fetch.h"

#include "tests/support/TempFolder.h"
#include "tests/testsite/TestSite.h"
#include "web/PageFile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testsupport::TempFolder;
using testsupport::ReadFileBytes;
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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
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

} // namespace
