// Where the car table's blocks start, found by byte scans over the whole page (no parser).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// The start of every car table block, in page order: each div.a that holds an a__title.
std::vector<size_t> FindBlockStarts(std::string_view page, size_t atMost = SIZE_MAX);

} // namespace engine
