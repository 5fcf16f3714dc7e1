// The successor a result page of today's markup names in its head: <link rel="next" href="...?b=51">.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

struct NextLink
{
    bool shown = false;             // the head holds a link whose rel names "next"
    std::optional<long long> start; // its href's b= value, when that is a whole number from 1 on
};

// Reads the first <link> of the page's head (before <body) whose rel names "next": tags and
// attributes as a browser reads them (any case, any order, quoted or not, across lines), "&amp;"
// in the href read as "&". Only the b= value is taken from the href, never the address itself.
NextLink ReadNextLink(std::string_view page);

} // namespace engine
