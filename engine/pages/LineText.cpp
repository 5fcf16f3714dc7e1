// Cleaning of the page lines a parser takes.
#include "engine/pages/LineText.h"

#include "web/Text.h"

namespace engine::line {

std::string LinkText(std::string_view rawLine)
{
    std::string text = web::ReplaceAll(web::Utf8ToCp932(TrimView(rawLine)), "</a>", "");
    return web::Trim(web::ReplaceFirst(text, ">", ""));
}

} // namespace engine::line
