// The side bar of today's category listings. A listing page is several hundred kilobytes of result
// cards; the category block is a few kilobytes of it. The block is found by a plain scan for its
// data-name attribute and only that block goes through libxml2's HTML parser.
#include "category/CategorySideBar.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace category {

namespace {

struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using HtmlDocument = std::unique_ptr<xmlDoc, DocFree>;

struct XmlFree
{
    void operator()(xmlChar* text) const { xmlFree(text); }
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNamed(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string Attribute(const xmlNode* node, const char* name)
{
    std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

bool HasClass(const xmlNode* node, std::string_view token)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return false;
    const std::string classes = Attribute(node, "class");
    size_t pos = 0;
    while (pos < classes.size()) {
        while (pos < classes.size() && IsBlank(classes[pos]))
            ++pos;
        size_t end = pos;
        while (end < classes.size() && !IsBlank(classes[end]))
            ++end;
        if (std::string_view(classes).substr(pos, end - pos) == token)
            return true;
        pos = end;
    }
    return false;
}

// The first element of the subtree under node (node itself included) that matches, in document
// order; nested lists are entered only when enterLists is set.
template <typename Match> const xmlNode* FindElement(const xmlNode* node, const Match& match, bool enterLists = true)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return nullptr;
    if (match(node))
        return node;
    if (!enterLists && IsNamed(node, "ul"))
        return nullptr;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (const xmlNode* found = FindElement(child, match, enterLists))
            return found;
    }
    return nullptr;
}

// The opening tag's position and the end of its element: counts the opening and closing tags of
// the same name from there on. An element left open runs to the end of the page.
std::string_view ElementAt(std::string_view page, size_t tagStart)
{
    size_t nameEnd = tagStart + 1;
    while (nameEnd < page.size() && !IsBlank(page[nameEnd]) && page[nameEnd] != '>' && page[nameEnd] != '/')
        ++nameEnd;
    const std::string_view name = page.substr(tagStart + 1, nameEnd - tagStart - 1);
    if (name.empty())
        return {};
    auto namedTagAt = [&](size_t nameStart) {
        const size_t after = nameStart + name.size();
        return page.compare(nameStart, name.size(), name) == 0 &&
               (after >= page.size() || IsBlank(page[after]) || page[after] == '>' || page[after] == '/');
    };
    int depth = 0;
    size_t pos = tagStart;
    while ((pos = page.find('<', pos)) != std::string_view::npos) {
        if (pos + 1 < page.size() && page[pos + 1] == '/' && namedTagAt(pos + 2)) {
            if (--depth == 0) {
                const size_t close = page.find('>', pos);
                return page.substr(tagStart,
                                   close == std::string_view::npos ? std::string_view::npos : close + 1 - tagStart);
            }
        } else if (namedTagAt(pos + 1)) {
            ++depth;
        }
        ++pos;
    }
    return page.substr(tagStart);
}

// The element carrying data-name="category", as page text.
std::string_view FindCategoryBlock(std::string_view page)
{
    for (std::string_view marker :
         {std::string_view("data-name=\"category\""), std::string_view("data-name='category'")}) {
        for (size_t attribute = page.find(marker); attribute != std::string_view::npos;
             attribute = page.find(marker, attribute + marker.size())) {
            // The text may stand outside a tag too (in a script): the tag must still be open there.
            const size_t tagStart = page.rfind('<', attribute);
            if (tagStart != std::string_view::npos && page.find('>', tagStart) > attribute)
                return ElementAt(page, tagStart);
        }
    }
    return {};
}

// The digits after /category/list/ in a link; empty when the link names no category.
std::string CodeOfHref(std::string_view href)
{
    constexpr std::string_view kPath = "/category/list/";
    const size_t path = href.find(kPath);
    if (path == std::string_view::npos)
        return {};
    size_t start = path + kPath.size();
    size_t end = start;
    while (end < href.size() && href[end] >= '0' && href[end] <= '9')
        ++end;
    if (end == start || end - start > 20)
        return {};
    if (end < href.size() && href[end] != '/' && href[end] != '?' && href[end] != '#')
        return {};
    return std::string(href.substr(start, end - start));
}

int PositionOf(std::string_view clParams)
{
    constexpr std::string_view kKey = "_cl_position:";
    const size_t key = clParams.find(kKey);
    if (key == std::string_view::npos)
        return 0;
    int position = 0;
    size_t digits = 0;
    for (size_t i = key + kKey.size(); i < clParams.size() && clParams[i] >= '0' && clParams[i] <= '9'; ++i) {
        if (++digits > 9)
            return 0;
        position = position * 10 + (clParams[i] - '0');
    }
    return position;
}

// The anchor's own text: its text nodes, not those of the spans inside it (count, related mark).
std::string OwnText(const xmlNode* anchor)
{
    std::string text;
    bool pendingBlank = false;
    for (const xmlNode* child = anchor->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE || !child->content)
            continue;
        for (const char* c = reinterpret_cast<const char*>(child->content); *c; ++c) {
            if (IsBlank(*c)) {
                pendingBlank = !text.empty();
                continue;
            }
            if (pendingBlank)
                text += ' ';
            pendingBlank = false;
            text += *c;
        }
    }
    return text;
}

void ReadChildList(const xmlNode* list, std::vector<SideBarChild>& children)
{
    for (const xmlNode* item = list->children; item; item = item->next) {
        if (!IsNamed(item, "li"))
            continue;
        const xmlNode* anchor = FindElement(
            item, [](const xmlNode* node) { return IsNamed(node, "a") && HasClass(node, "Filter__link"); }, false);
        if (!anchor)
            continue;
        if (FindElement(anchor, [](const xmlNode* node) { return HasClass(node, "Filter__related"); }))
            continue;
        SideBarChild child;
        child.code = CodeOfHref(Attribute(anchor, "href"));
        child.name = OwnText(anchor);
        child.position = PositionOf(Attribute(anchor, "data-cl-params"));
        if (!child.code.empty() && !child.name.empty())
            children.push_back(std::move(child));
    }
}

} // namespace

std::optional<std::vector<SideBarChild>> ReadCategorySideBar(std::string_view page)
{
    const std::string_view block = FindCategoryBlock(page);
    if (block.empty() || block.size() > static_cast<size_t>(INT_MAX))
        return std::nullopt;
    HtmlDocument document(htmlReadMemory(block.data(), static_cast<int>(block.size()), nullptr, "UTF-8",
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                             HTML_PARSE_NONET | HTML_PARSE_COMPACT));
    if (!document)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const xmlNode* sideBar =
        FindElement(root, [](const xmlNode* node) { return Attribute(node, "data-name") == "category"; });
    // The page's own category is the entry that is not a link (a bold span); its children are the
    // list nested in its item. Ancestors and siblings, where the bar shows them, stand outside it.
    const xmlNode* current = FindElement(sideBar, [](const xmlNode* node) {
        return HasClass(node, "Filter__link") && (!IsNamed(node, "a") || HasClass(node, "u-textBold"));
    });
    const xmlNode* item = current;
    while (item && item != sideBar && !IsNamed(item, "li"))
        item = item->parent;
    if (!IsNamed(item, "li"))
        return std::nullopt;

    std::vector<SideBarChild> children;
    for (const xmlNode* list = item->children; list; list = list->next) {
        if (IsNamed(list, "ul"))
            ReadChildList(list, children);
    }
    std::stable_sort(children.begin(), children.end(), [](const SideBarChild& a, const SideBarChild& b) {
        return (a.position > 0 ? a.position : INT_MAX) < (b.position > 0 ? b.position : INT_MAX);
    });
    return children;
}

} // namespace category
