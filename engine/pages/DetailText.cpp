// Small text helpers of the item-page parsers.
#include "engine/pages/DetailText.h"

#include <cstdint>

#include "web/Text.h"

namespace engine::detail {

std::string TrimConvert(std::string_view rawLine)
{
    return web::Utf8ToCp932(TrimView(rawLine));
}

web::PageLines SplitLines(std::string_view bytes)
{
    return web::PageLines(std::string(bytes), SIZE_MAX);
}

} // namespace engine::detail
