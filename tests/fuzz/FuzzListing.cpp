// Fuzz target: the search result listing parser on arbitrary bytes, started where the result-page
// walker starts it, in a simple run without images.
#include "engine/pages/line2020/ListingParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::QuietRun quiet(false);
    const web::PageLines lines = fuzz::Lines(data, size);
    quiet.run.lastItemId.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = engine::detail::TrimView(lines[i]);
        if (i == 0 || (line.substr(0, 3) == "<di" && line.find("Product__image") != std::string_view::npos)) {
            fuzz::CheckRecord(engine::ParseListingItem(lines, i, quiet.run.control.stopRequested));
        }
    }
    return 0;
}
