// The list of today's Next.js list pages (a seller's list, a closed search): the embedded document's
// props.pageProps.initialState.search.items.listing, and the columns each listed item gives whatever
// the list it stands in.
#pragma once

#include <optional>
#include <string_view>

#include "engine/ItemRecord.h"
#include "engine/pages/today/TodayJson.h"

namespace engine {

class EmbeddedListing
{
  public:
    // False when the page has no embedded document, it is no JSON, or it holds no listing object.
    bool Read(std::string_view page);
    // totalResultsAvailable when it is an integral number.
    std::optional<long long> Total() const;
    // The listing's items[] (any element may be of any type).
    std::optional<todayjson::Array> Items() const;

  private:
    todayjson::Document document_;
    std::optional<todayjson::Element> listing_;
};

// The columns a listed item gives in every list, in the forms the site's other lists show (code page
// 932): オークションID, ページURL (the item's page on the auction site), 商品名, カテゴリ (the category
// path's names), 即決価格 (none when null or 0), 入札数 and 画像URL1 (the thumbnail's full-size image).
void ReadListedItemColumns(todayjson::Element item, ItemRecord& record);

} // namespace engine
