// The side bar reader of today's category listings: page bytes in, the page's child categories out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "category/CategorySideBar.h"

using category::ReadCategorySideBar;
using category::SideBarChild;

namespace category {
// Lets gtest print a SideBarChild in failure messages; it sits in the category namespace so that
// argument-dependent lookup finds it.
void PrintTo(const SideBarChild& child, std::ostream* out)
{
    *out << child.code << " " << child.name << " @" << child.position;
}
} // namespace category

namespace {

// The href carries the code in the path and again in an &amp;-escaped query, and a newline breaks
// the tag before data-cl-params; any inside text is appended to the name within the anchor.
std::string Link(const std::string& code, const std::string& name, int position, const std::string& inside = {})
{
    return "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
           code + "/?p=x&amp;auccat=" + code +
           "\"\n data-cl-params=\"_cl_vmodule:arwc;_cl_link:c;_cl_position:" + std::to_string(position) + ";\">" +
           name + inside + "</a></li>\n";
}

// The category block: the current category as a bold span, its children nested under it, the
// ancestors given as links around it and its siblings after it.
std::string Block(const std::string& current, const std::string& childItems,
                  const std::vector<std::string>& ancestors = {}, const std::string& siblings = {})
{
    // Each ancestor opens a link item with a nested list, and the current category's span includes
    // a count span; the child list is written only when there are child items, which is what makes
    // a leaf.
    std::string block = "<div class=\"Filter js-expand\" data-name=\"category\">\n"
                        "<header class=\"Filter__header u-textBold\">カテゴリ</header>\n<ul class=\"Filter__items\">";
    for (const std::string& code : ancestors)
        block +=
            "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
            code + "/\">親" + code + "</a>\n<ul class=\"Filter__items\">";
    block += "<li class=\"Filter__item\"><span class=\"Filter__link u-textBold\">" + current +
             "<span class=\"Filter__count\">(687,447)</span></span>\n";
    if (!childItems.empty())
        block += "<ul class=\"Filter__items\">\n" + childItems + "</ul>\n";
    block += "</li>" + siblings;
    // One closing pair per ancestor, to balance the lists opened above.
    for (size_t i = 0; i < ancestors.size(); ++i)
        block += "</ul></li>";
    return block + "</ul>\n</div>\n";
}

// A listing page around a side bar: another filter block before it, a result card after it.
std::string Page(const std::string& sideBar)
{
    // The brand filter before the block and the product card after it both link to category
    // listings (999 and 998), so the reader has to keep to the category block to avoid reading
    // them as children.
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"UTF-8\"><title>一覧</title></head><body>\n"
           "<aside class=\"Sidebar\"><div class=\"Filter\" data-name=\"brand\"><ul class=\"Filter__items\">"
           "<li class=\"Filter__item\"><a class=\"Filter__link\" "
           "href=\"https://auctions.yahoo.co.jp/category/list/999/\">ブランド</a></li></ul></div>\n" +
           sideBar +
           "</aside><ul class=\"Products__items\"><li class=\"Product\"><a class=\"Product__titleLink\" "
           "href=\"https://auctions.yahoo.co.jp/category/list/998/\">商品</a></li></ul></body></html>\n";
}

// Lets a braced list of children be written where a vector is needed, as in the case table and
// EXPECT_EQ.
std::vector<SideBarChild> Children(std::initializer_list<SideBarChild> children)
{
    return children;
}

struct Case
{
    const char* name;
    std::string page;
    // nullopt means the reader found no usable category block, which is kept distinct from an
    // empty vector, the result for a leaf.
    std::optional<std::vector<SideBarChild>> children;
};

TEST(CategorySideBar, ReadsTheChildrenOfThePagesOwnCategory)
{
    const std::string related = "<span class=\"Filter__related\">関連カテゴリ</span>";
    // In the first case the positions come as 1, 2 (related), 4, 3, so the result is ordered 1, 3,
    // 4. In the case of bad links, the search link has no category path, 12x is not a number and 3
    // has an empty name, so they are dropped; 4 has no position, reads as 0 and comes after 5 at
    // position 9.
    const Case cases[] = {
        {"children in position order, related categories left out",
         Page(Block("コンピュータ", Link("2084039759", "パソコン", 1) +
                                        Link("2084005067", "スマートフォン、携帯電話", 2, related) +
                                        Link("2084039561", "周辺機器", 4) + Link("2084292086", "タブレット", 3))),
         Children({{"2084039759", "パソコン", 1}, {"2084292086", "タブレット", 3}, {"2084039561", "周辺機器", 4}})},
        {"a child's page: the parent above it and the siblings beside it are not children",
         Page(Block("パソコン", Link("2084039760", "Windows", 1), {"23336"}, Link("2084292086", "タブレット", 2))),
         Children({{"2084039760", "Windows", 1}})},
        {"a leaf: the current category without a nested list", Page(Block("Windows", "", {"23336", "2084039759"})),
         Children({})},
        {"names: entities decoded, blanks made one, the count span left out; quotes and characters outside "
         "code page 932 as they stand",
         Page(Block("本", Link("1", "Bob&#39;s &quot;Best&quot;\n   &amp; 髙①", 1,
                               "<span class=\"Filter__count\">(3)</span>") +
                              Link("2", "  😀 絵文字  ", 2))),
         Children({{"1", "Bob's \"Best\" & 髙①", 1}, {"2", "😀 絵文字", 2}})},
        {"links without a category or a name are no children; positions missing go last",
         Page(Block("本",
                    "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"/search/search?p=x\">検索</a></li>" +
                        Link("12x", "壊れた", 1) + Link("3", "", 2) +
                        "<li class=\"Filter__item\"><a class=\"Filter__link\" "
                        "href=\"https://auctions.yahoo.co.jp/category/list/4\">位置なし</a></li>" +
                        Link("5", "五", 9))),
         Children({{"5", "五", 9}, {"4", "位置なし", 0}})},
        {"no category block", Page(""), std::nullopt},
        {"a block without the current category",
         Page("<div class=\"Filter\" data-name=\"category\"><ul class=\"Filter__items\">" + Link("1", "一", 1) +
              "</ul></div>"),
         std::nullopt},
        {"an empty page", "", std::nullopt},
        {"a block that is never closed",
         "<div data-name=\"category\"><ul><li><span class=\"Filter__link\">x</span><ul>" + Link("7", "七", 1),
         Children({{"7", "七", 1}})},
        {"the marker in a script before the block",
         Page("<script>var selector = '[data-name=\"category\"]';</script>\n" + Block("本", Link("9", "九", 1))),
         Children({{"9", "九", 1}})},
        {"single-quoted marker",
         Page("<div data-name='category'><ul><li><span class='Filter__link u-textBold'>x</span><ul>" +
              Link("8", "八", 1) + "</ul></li></ul></div>"),
         Children({{"8", "八", 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the optionals also tells a missing block apart from an empty child list.
        EXPECT_EQ(ReadCategorySideBar(c.page), c.children);
    }
}

TEST(CategorySideBar, ReadsFiveHundredChildrenInOrder)
{
    std::string items;
    for (int i = 1; i <= 500; ++i)
        items += Link(std::to_string(3000000 + i), "子" + std::to_string(i), i);
    // Codes 3000001 to 3000500 in position order; checking both ends shows none was dropped or
    // reordered.
    std::optional<std::vector<SideBarChild>> children = ReadCategorySideBar(Page(Block("親", items)));
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 500u);
    EXPECT_EQ(children->front(), (SideBarChild{"3000001", "子1", 1}));
    EXPECT_EQ(children->back(), (SideBarChild{"3000500", "子500", 500}));
}

// Ten megabytes on one line: result cards before the side bar, or no side bar at all.
TEST(CategorySideBar, ReadsATenMegabytePageWithoutLineBreaks)
{
    std::string cards;
    const std::string card = "<li class=\"Product\"><div class=\"Product__image\"><a class=\"Product__imageLink\" "
                             "data-auction-id=\"k1234567890\" href=\"https://auctions.yahoo.co.jp/jp/auction/"
                             "k1234567890\"><img src=\"x.jpg\"></a></div><div>説明</div></li>";
    // Result cards are added until they pass 10 MiB, placed both before and after the side bar.
    while (cards.size() < 10u * 1024 * 1024)
        cards += card;
    std::string sideBar = Block("コンピュータ", Link("2084039759", "パソコン", 1));
    // With its newlines removed, the side bar leaves the whole page on a single line.
    std::erase(sideBar, '\n');

    std::optional<std::vector<SideBarChild>> children = ReadCategorySideBar(cards + sideBar + cards);
    ASSERT_TRUE(children);
    EXPECT_EQ(*children, Children({{"2084039759", "パソコン", 1}}));
    // The same cards with no category block read as no side bar.
    EXPECT_FALSE(ReadCategorySideBar(cards + cards));
}

} // namespace
