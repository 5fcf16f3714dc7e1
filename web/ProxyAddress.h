// A proxy address as messages show it: its password never leaves the program except to curl.
#pragma once

#include <string>
#include <string_view>

namespace web {

// The address with the password of its user info replaced by "***"
// ("http://user:secret@host:8080" gives "http://user:***@host:8080"). Works on any text, also one
// that is no valid address: of the text before the last "@" (after "://" when there is one, before
// any "?" or "#") only the user name up to the first ":" is kept.
std::string MaskedProxyAddress(std::string_view address);

// text with every occurrence of the whole address replaced by its masked form (for error texts of
// libraries that may repeat the address).
std::string MaskProxyIn(std::string_view text, std::string_view address);

} // namespace web
