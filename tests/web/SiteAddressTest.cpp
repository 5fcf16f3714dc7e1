// Which addresses taken from pages may be requested, and the encoding of values put into addresses.
#include "web/SiteAddress.h"

#include <gtest/gtest.h>

namespace {

using web::AddressKind;

TEST(IsSiteAddress, TakesOnlyTheSitesHostsForEachKindOverHttpOrHttps)
{
    struct Case
    {
        const char* address;
        AddressKind kind;
        bool allowed;
    };
    const Case cases[] = {
        {"https://page.auctions.yahoo.co.jp/jp/auction/x1", AddressKind::ItemPage, true},
        {"http://page.auctions.yahoo.co.jp/jp/auction/x1", AddressKind::ItemPage, true},
        {"https://auctions.yahoo.co.jp/jp/auction/x1", AddressKind::ItemPage, true},
        {"https://paypayfleamarket.yahoo.co.jp/item/z1", AddressKind::ItemPage, true},
        {"HTTPS://Page.Auctions.Yahoo.co.jp/jp/auction/x1", AddressKind::ItemPage, true},
        {"https://page.auctions.yahoo.co.jp:443/jp/auction/x1", AddressKind::ItemPage, true},
        {"http://page.auctions.yahoo.co.jp:80/jp/auction/x1", AddressKind::ItemPage, true},
        {"https://auctions.c.yimg.jp/images/a.jpg", AddressKind::Image, true},
        {"https://auc-pctr.c.yimg.jp/i/a.jpg?w=200", AddressKind::Image, true},
        {"https://auctions.yahooapis.jp/v1/public/items/x1/shipments?a=1", AddressKind::Shipments, true},
        {"https://auctions.yahoo.co.jp/search/search?&va=x&mode=2", AddressKind::SearchPage, true},
        {"http://127.0.0.1:8080/any", AddressKind::Any, true},
        {"http://auctions.yahoo.co.jp/", AddressKind::Category, true},
        {"https://auctions.yahoo.co.jp/category/list/23336/", AddressKind::Category, true},
        {"http://category.auctions.yahoo.co.jp/jp/23336-catlist.html", AddressKind::Category, true},
        // The category rebuilds follow no redirect off the site.
        {"http://127.0.0.1:8080/internal", AddressKind::Category, false},
        {"https://localhost:8443/internal", AddressKind::Category, false},
        {"https://auctions.yahoo.co.jp:8443/", AddressKind::Category, false},
        {"https://auctions.c.yimg.jp/category/list/1/", AddressKind::Category, false},
        // The host of another kind.
        {"https://auctions.c.yimg.jp/jp/auction/x1", AddressKind::ItemPage, false},
        {"https://page.auctions.yahoo.co.jp/a.jpg", AddressKind::Image, false},
        {"https://page.auctions.yahoo.co.jp/x", AddressKind::Shipments, false},
        {"https://page.auctions.yahoo.co.jp/x", AddressKind::SearchPage, false},
        // Loopback and other hosts.
        {"http://127.0.0.1/a.jpg", AddressKind::Image, false},
        {"http://localhost/a.jpg", AddressKind::Image, false},
        {"http://[::1]/a.jpg", AddressKind::Image, false},
        // The host name only as a part of another.
        {"https://auctions.c.yimg.jp.example.com/a.jpg", AddressKind::Image, false},
        {"https://xauctions.c.yimg.jp/a.jpg", AddressKind::Image, false},
        {"https://auctions.c.yimg.jp./a.jpg", AddressKind::Image, false},
        {"https://example.com/auctions.c.yimg.jp/a.jpg", AddressKind::Image, false},
        // User info, ports, schemes.
        {"http://auctions.c.yimg.jp@127.0.0.1/a.jpg", AddressKind::Image, false},
        {"http://user:secret@auctions.c.yimg.jp/a.jpg", AddressKind::Image, false},
        {"http://user@127.0.0.1:8080/any", AddressKind::Any, false},
        {"https://auctions.c.yimg.jp:8443/a.jpg", AddressKind::Image, false},
        {"http://auctions.c.yimg.jp:443/a.jpg", AddressKind::Image, false},
        {"ftp://auctions.c.yimg.jp/a.jpg", AddressKind::Image, false},
        {"file:///etc/passwd", AddressKind::Any, false},
        {"//auctions.c.yimg.jp/a.jpg", AddressKind::Image, false},
        {"/a.jpg", AddressKind::Image, false},
        {"", AddressKind::Any, false},
        {"https://auctions.c.yimg.jp/a b.jpg", AddressKind::Image, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(web::IsSiteAddress(c.address, c.kind), c.allowed);
    }
    EXPECT_FALSE(web::IsSiteAddress(std::string("https://auctions.c.yimg.jp/a\0@127.0.0.1/", 38), AddressKind::Image));
}

TEST(EncodeAddressValue, KeepsOrdinaryIdsAndEncodesWhatWouldChangeTheAddress)
{
    const std::pair<std::string, std::string> cases[] = {
        {"abc_12-x.y~", "abc_12-x.y~"},
        {"a/b", "a%2Fb"},
        {"a&n=1#x?y", "a%26n%3D1%23x%3Fy"},
        {"a b+c%", "a%20b%2Bc%25"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a..b", "a..b"},
        {"\xe6\x99\x82", "%E6%99%82"},
        {"", ""},
    };
    for (const auto& [value, encoded] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(web::EncodeAddressValue(value), encoded);
    }
}

} // namespace
