// Fuzz target: the repair of embedded documents on arbitrary bytes. The repaired text holds only
// UTF-8, no raw control byte but blanks and line ends, repairs to itself, and is read by the
// tolerant document reader without a fault.
#include <simdjson.h>

#include "engine/pages/today/TodayJson.h"

namespace {

bool ValidUtf8(const std::string& text)
{
    return simdjson::validate_utf8(text.data(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string repaired = engine::todayjson::RepairJsonText(text);
    if (!ValidUtf8(repaired))
        __builtin_trap();
    for (const char c : repaired) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            __builtin_trap();
    }
    if (engine::todayjson::RepairJsonText(repaired) != repaired)
        __builtin_trap();
    engine::todayjson::Document document;
    if (document.Parse(text)) {
        (void)engine::todayjson::StringAt(document.Root(), {"props", "pageProps"});
        (void)engine::todayjson::IntegerAt(document.Root(), {"props", "total"});
    }
    return 0;
}
