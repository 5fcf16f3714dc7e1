// The --max-items option: how many items each search of a run takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The number of items the text asks for: a whole number from 1 to 5000. Otherwise nothing, with the
// message that refuses it in message.
std::optional<int> ParseMaxItems(std::string_view text, std::string& message);

} // namespace cli
