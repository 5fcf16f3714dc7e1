// Masking the password of a proxy address.
#include "web/ProxyAddress.h"

namespace web {

std::string MaskedProxyAddress(std::string_view address)
{
    const size_t scheme = address.find("://");
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    // A "/" may stand in a password as typed: only a query or fragment ends the search for "@".
    size_t end = address.find_first_of("?#", start);
    if (end == std::string_view::npos)
        end = address.size();
    const size_t at = address.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string_view::npos || at < start)
        return std::string(address);
    const size_t colon = address.find(':', start);
    if (colon == std::string_view::npos || colon > at)
        return std::string(address);
    std::string masked(address.substr(0, colon + 1));
    masked += "***";
    masked += address.substr(at);
    return masked;
}

std::string MaskProxyIn(std::string_view text, std::string_view address)
{
    if (address.empty())
        return std::string(text);
    const std::string masked = MaskedProxyAddress(address);
    std::string result;
    size_t from = 0;
    for (size_t found = text.find(address); found != std::string_view::npos; found = text.find(address, from)) {
        result += text.substr(from, found - from);
        result += masked;
        from = found + address.size();
    }
    result += text.substr(from);
    return result;
}

} // namespace web
