// The check of addresses taken from pages, on curl's own URL parser, so that what is checked is
// exactly what curl would connect to.
#include "web/SiteAddress.h"

#include <algorithm>

#include "web/Hosts.h"
#include "web/Text.h"

#include <array>
#include <curl/curl.h>
#include <memory>

namespace web {

namespace {

struct UrlCleanup
{
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextCleanup
{
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextCleanup>;

// The part as curl holds it; false when the address has no such part.
bool GetPart(CURLU* url, CURLUPart part, unsigned flags, std::string& value)
{
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr)
        return false;
    const CurlText owned(raw);
    value = owned.get();
    return true;
}

bool HostAllowed(const std::string& host, AddressKind kind)
{
    static constexpr std::array kSearchHosts{hosts::kAuctionSite};
    static constexpr std::array kItemHosts{hosts::kItemPage, hosts::kAuctionSite, hosts::kFleaMarket};
    static constexpr std::array kImageHosts{hosts::kItemImage, hosts::kThumbnailImage};
    static constexpr std::array kShipmentsHosts{hosts::kItemsApi};
    static constexpr std::array kCategoryHosts{hosts::kAuctionSite, hosts::kCategoryList};
    auto anyOf = [&host](const auto& names) {
        for (const char* name : names) {
            if (SameTextIgnoreCase(host, name))
                return true;
        }
        return false;
    };
    switch (kind) {
    case AddressKind::Any:
        return true;
    case AddressKind::SearchPage:
        return anyOf(kSearchHosts);
    case AddressKind::ItemPage:
        return anyOf(kItemHosts);
    case AddressKind::Image:
        return anyOf(kImageHosts);
    case AddressKind::Shipments:
        return anyOf(kShipmentsHosts);
    case AddressKind::Category:
        return anyOf(kCategoryHosts);
    }
    return false;
}

} // namespace

bool IsSiteAddress(const std::string& address, AddressKind kind)
{
    const std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    if (!url || address.find('\0') != std::string::npos)
        return false;
    if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return false;
    std::string scheme;
    if (!GetPart(url.get(), CURLUPART_SCHEME, 0, scheme))
        return false;
    const bool https = scheme == "https";
    if (!https && scheme != "http")
        return false;
    std::string ignored;
    if (GetPart(url.get(), CURLUPART_USER, 0, ignored) || GetPart(url.get(), CURLUPART_PASSWORD, 0, ignored) ||
        GetPart(url.get(), CURLUPART_OPTIONS, 0, ignored))
        return false;
    if (kind == AddressKind::Any)
        return true;
    std::string port;
    if (GetPart(url.get(), CURLUPART_PORT, 0, port) && port != (https ? "443" : "80"))
        return false;
    std::string host;
    return GetPart(url.get(), CURLUPART_HOST, 0, host) && HostAllowed(host, kind);
}

std::string EncodeAddressValue(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // A path segment of dots alone would climb the path: curl removes "." and ".." segments.
    const bool onlyDots = !value.empty() && value.find_first_not_of('.') == std::string_view::npos;
    std::string encoded;
    encoded.reserve(value.size());
    for (const char byte : value) {
        const auto c = static_cast<unsigned char>(byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '~' || (c == '.' && !onlyDots);
        if (unreserved) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

bool IsProxyAddress(const std::string& text)
{
    const std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    if (!url || text.find("://") == std::string::npos ||
        curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    std::string scheme, host, path, query, fragment;
    GetPart(url.get(), CURLUPART_SCHEME, 0, scheme);
    GetPart(url.get(), CURLUPART_HOST, 0, host);
    GetPart(url.get(), CURLUPART_PATH, 0, path);
    GetPart(url.get(), CURLUPART_QUERY, 0, query);
    GetPart(url.get(), CURLUPART_FRAGMENT, 0, fragment);
    const bool knownScheme = scheme == "http" || scheme == "https" || scheme == "socks5" || scheme == "socks5h";
    return knownScheme && !host.empty() && (path.empty() || path == "/") && query.empty() && fragment.empty();
}

} // namespace web
