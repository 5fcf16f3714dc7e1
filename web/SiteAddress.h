// Which addresses the program may request: the site's own hosts for each kind of address taken from
// a page (or reached by a redirect), over http or https, without user names, passwords or odd ports.
#pragma once

#include <string>
#include <string_view>

namespace web {

enum class AddressKind
{
    Any,        // any host and port; scheme and user info are checked (addresses the program composes)
    SearchPage, // result and seller pages: the auction site's host
    ItemPage,   // item pages: the item-page host, the auction site's host, the flea-market host
    Image,      // item images: the image hosts
    Shipments,  // the shipments answer: the public items API host
    Category,   // the category rebuilds' pages: the auction site's host, the category list host
};

// Whether address may be requested as an address of that kind: scheme https or http, no user name
// or password, and (unless kind is Any) no port other than the scheme's and a host of the kind's
// list, compared whole and without regard to ASCII case. Anything curl cannot parse fails.
bool IsSiteAddress(const std::string& address, AddressKind kind);

// Percent-encodes every byte except the unreserved ASCII letters, digits and "-", ".", "_", "~", so
// that a value put into a path or a query cannot add parameters, segments or a fragment.
std::string EncodeAddressValue(std::string_view value);

// Whether text is a proxy address the downloads can use: scheme http, https, socks5 or socks5h, a
// host, an optional port and user info, nothing else.
bool IsProxyAddress(const std::string& text);

} // namespace web
