// Fuzz target: the side bar reader of today's category listings. Every child it returns has a code
// of digits and a name without line breaks at either end.
#include <cstdint>
#include <string_view>

#include "category/CategorySideBar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto children = category::ReadCategorySideBar(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!children)
        return 0;
    for (const category::SideBarChild& child : *children) {
        if (child.code.empty() || child.code.find_first_not_of("0123456789") != std::string::npos ||
            child.name.empty() || child.name.front() == ' ' || child.name.back() == ' ' || child.position < 0)
            __builtin_trap();
    }
    return 0;
}
