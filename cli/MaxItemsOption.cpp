// The --max-items option's value.
#include "cli/MaxItemsOption.h"

#include "engine/run/SearchJob.h"

namespace cli {

std::optional<int> ParseMaxItems(std::string_view text, std::string& message)
{
    long long value = 0;
    // Nine characters at most, all digits, keep value small before the range check; empty text, a
    // sign or a space leaves digits false, so "-3" and " 20" are refused.
    bool digits = !text.empty() && text.size() <= 9;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (digits && engine::IsMaxItemsAllowed(value))
        return static_cast<int>(value);
    // The upper limit named here comes from engine::kMaxItemsLimit.
    message = "--max-items expects a number of items from 1 to " + std::to_string(engine::kMaxItemsLimit) + ", not \"" +
              std::string(text) + "\"";
    return std::nullopt;
}

} // namespace cli
