// The proxy address as messages show it: the password masked, everything else as given.
#include "web/ProxyAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskedProxyAddress, MasksThePasswordOfAnyTextAndKeepsTheRest)
{
    struct Case
    {
        const char* address;
        const char* shown;
    };
    const Case cases[] = {
        {"http://user:secret@proxy.example:8080", "http://user:***@proxy.example:8080"},
        {"socks5h://user:secret@127.0.0.1:1080", "socks5h://user:***@127.0.0.1:1080"},
        {"http://user:p@ss@proxy.example:8080", "http://user:***@proxy.example:8080"},
        {"http://user:pa/ss@proxy.example:8080", "http://user:***@proxy.example:8080"},
        {"http://user:secret@proxy.example:8080/path", "http://user:***@proxy.example:8080/path"},
        {"user:secret@proxy.example:8080", "user:***@proxy.example:8080"},
        {"http://user:@proxy.example", "http://user:***@proxy.example"},
        // Nothing to mask.
        {"http://proxy.example:8080", "http://proxy.example:8080"},
        {"http://user@proxy.example:8080", "http://user@proxy.example:8080"},
        {"http://proxy.example:8080/?a=b@c", "http://proxy.example:8080/?a=b@c"},
        {"not a url", "not a url"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(web::MaskedProxyAddress(c.address), c.shown);
    }
}

TEST(MaskProxyIn, ReplacesEveryOccurrenceOfTheWholeAddress)
{
    const std::string proxy = "http://u:secret@127.0.0.1:1";
    EXPECT_EQ(web::MaskProxyIn("Could not resolve proxy " + proxy + " (" + proxy + ")", proxy),
              "Could not resolve proxy http://u:***@127.0.0.1:1 (http://u:***@127.0.0.1:1)");
    EXPECT_EQ(web::MaskProxyIn("Failed to connect to 127.0.0.1 port 1", proxy),
              "Failed to connect to 127.0.0.1 port 1");
    EXPECT_EQ(web::MaskProxyIn("text", ""), "text");
}

} // namespace
