// Reading the children of a category from the side bar of its listing page
// (https://auctions.yahoo.co.jp/category/list/ID/), as the site serves it today.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace category {

struct SideBarChild
{
    std::string code; // the number after /category/list/ in the link
    std::string name; // UTF-8, the link's own text with runs of blanks made one
    int position = 0; // _cl_position of the link's data-cl-params; 0 when the link has none

    bool operator==(const SideBarChild&) const = default;
};

// The children listed under the page's own category in the side bar block data-name="category",
// ordered by their position (links without one keep their place after the others). Links marked
// as related categories (Filter__related) belong to other branches and are left out. nullopt when
// the page has no such block, or the block names no current category: a page that cannot be read.
std::optional<std::vector<SideBarChild>> ReadCategorySideBar(std::string_view page);

} // namespace category
