// Today's flea-market item page. No saved copy of such a page is known: the item is looked for
// under the state keys the site's flea-market search pages use (props.initialState) and the usual
// Next.js places, and each value under the names such a state commonly takes, a text or an object
// with a name. The page's share image (og:image) stands in when the document gives no images.
#include "engine/pages/today/TodayFleaReader.h"

#include "engine/pages/today/TodayJson.h"
#include "engine/pages/today/TodayPage.h"
#include "web/Text.h"

namespace engine {

namespace {

using todayjson::Element;

constexpr int kImageFields = 10;
constexpr size_t kTagLookBack = 1024;

// Where the item may stand in the document, first match wins.
const std::initializer_list<std::string_view> kItemPaths[] = {
    {"props", "initialState", "itemDetail", "item"},
    {"props", "initialState", "item", "item"},
    {"props", "initialState", "item"},
    {"props", "pageProps", "initialState", "itemDetail", "item"},
    {"props", "pageProps", "initialState", "item", "item"},
    {"props", "pageProps", "item"},
};

constexpr std::string_view kImageKeys[] = {"images", "imageUrls", "img"};
constexpr std::string_view kConditionKeys[] = {"condition", "itemCondition", "conditionName"};
constexpr std::string_view kOriginKeys[] = {"prefecture", "shippingFrom", "deliveryPrefecture", "shipFrom"};
constexpr std::string_view kDaysKeys[] = {"deliverySchedule", "shippingSchedule", "shipSchedule", "shipScheduleName"};

// A text, or the name of an object: {"name": ...} and the like.
std::optional<std::string_view> NameOf(Element element)
{
    if (const auto text = todayjson::AsString(element))
        return text;
    for (std::string_view key : {"name", "label", "text"}) {
        if (const auto text = todayjson::StringAt(element, {key}))
            return text;
    }
    return std::nullopt;
}

template <size_t N> std::optional<std::string_view> FirstName(Element item, const std::string_view (&keys)[N])
{
    for (std::string_view key : keys) {
        if (const auto element = todayjson::At(item, {key})) {
            if (const auto name = NameOf(*element))
                return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> ImageAddress(Element image)
{
    if (const auto text = todayjson::AsString(image))
        return text;
    for (std::string_view key : {"url", "image", "imageUrl", "src"}) {
        if (const auto text = todayjson::StringAt(image, {key}))
            return text;
    }
    return std::nullopt;
}

bool HasItemKeys(Element item)
{
    for (const auto* keys : {&kImageKeys, &kConditionKeys}) {
        for (std::string_view key : *keys) {
            if (todayjson::At(item, {key}))
                return true;
        }
    }
    return false;
}

std::optional<Element> FindItem(Element root)
{
    for (const auto& path : kItemPaths) {
        const auto item = todayjson::At(root, path);
        if (item && todayjson::IsObject(*item) && HasItemKeys(*item))
            return item;
    }
    return std::nullopt;
}

int ReadImages(Element item, ItemRecord& record)
{
    for (std::string_view key : kImageKeys) {
        const auto images = todayjson::ArrayAt(item, {key});
        if (!images)
            continue;
        int stored = 0;
        for (Element image : *images) {
            if (stored == kImageFields)
                break;
            const auto address = ImageAddress(image);
            if (!address)
                continue;
            std::string text = FieldText(*address);
            if (!text.empty())
                record[Image1 + stored++] = std::move(text);
        }
        if (stored > 0)
            return stored;
    }
    return 0;
}

// The content of the page's <meta property="og:image" content="..."> tag; empty when none.
std::string_view ShareImage(std::string_view page)
{
    for (size_t pos = page.find("og:image"); pos != std::string_view::npos; pos = page.find("og:image", pos + 8)) {
        // The property's own value, not og:image:width and the like.
        if (pos + 8 >= page.size() || (page[pos + 8] != '"' && page[pos + 8] != '\''))
            continue;
        // A meta tag is short: its "<" stands within a few hundred bytes before the property.
        const size_t from = pos > kTagLookBack ? pos - kTagLookBack : 0;
        const size_t tagStart = page.substr(from, pos - from).rfind('<');
        const size_t tagEnd = page.find('>', pos);
        if (tagEnd == std::string_view::npos)
            return {};
        if (tagStart == std::string_view::npos)
            continue;
        const std::string_view tag = page.substr(from + tagStart, tagEnd - from - tagStart);
        if (tag.substr(0, 5) != "<meta")
            continue;
        const size_t content = tag.find("content=");
        if (content == std::string_view::npos || content + 9 > tag.size())
            continue;
        const char quote = tag[content + 8];
        if (quote != '"' && quote != '\'')
            continue;
        const size_t close = tag.find(quote, content + 9);
        if (close == std::string_view::npos)
            continue;
        return tag.substr(content + 9, close - content - 9);
    }
    return {};
}

} // namespace

TodayFleaPage ReadTodayFleaPage(std::string_view page, ItemRecord& record)
{
    TodayFleaPage result;
    int images = 0;
    const std::string_view json = FindNextData(page);
    todayjson::Document document;
    if (!json.empty() && document.Parse(json)) {
        if (const auto item = FindItem(document.Root())) {
            result.fromDocument = true;
            images = ReadImages(*item, record);
            if (const auto condition = FirstName(*item, kConditionKeys))
                record[Condition] = FieldText(*condition);
            if (const auto origin = FirstName(*item, kOriginKeys))
                record[ShipFrom] = FieldText(*origin);
            if (const auto days = FirstName(*item, kDaysKeys)) {
                // "〜" (U+301C) has no code page 932 form and arrives as "?": shown as "～", as the
                // 2020 pages' days were.
                static const std::string wideTilde = web::Sjis("～");
                record[DaysToShip] = web::Trim(web::ReplaceAll(FieldText(*days), "?", wideTilde, true));
            }
        }
    }
    if (images == 0) {
        const std::string share = FieldText(ShareImage(page));
        if (share.substr(0, 4) == "http") {
            record[Image1] = share;
            result.recognised = true;
        }
    }
    result.recognised = result.recognised || result.fromDocument;
    return result;
}

} // namespace engine
