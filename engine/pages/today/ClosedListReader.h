// Reading a closed search's page (落札相場, /closedsearch/closedsearch): a Next.js page whose list is
// in the embedded document, in the shape of a seller's list.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/ItemRecord.h"

namespace engine {

// The most items taken from one closed page: the page's own size (n=50). A document listing more
// holds nothing a page of the site shows.
inline constexpr int kClosedPageItems = 50;

struct ClosedItem
{
    // The columns of a closed row in code page 932: オークションID, 商品名, カテゴリ, 現在価格 (the
    // final price, 落札価格), 即決価格, 入札数, 開始日時, 終了日時, 出品者ID, 出品者ページURL, 画像URL1 and
    // ページURL (a flea-market item's page on the flea-market host). 取得日時 is the run's.
    ItemRecord record;
    // The final price in yen: nothing when the document gives no number of at least 0 (a string,
    // null, a negative number, no price at all); such a row counts in no figure.
    std::optional<long long> price;
    bool flea = false; // sold through the flea market (isFleamarketItem)
};

struct ClosedListReading
{
    // The embedded document was read and held the listing. Unrecognised: the page layout is not
    // known (no document, cut, not JSON, no listing).
    bool recognised = false;
    // totalResultsAvailable, at least 0, uncapped (the run applies its own count rules); the number
    // of objects in items[] when the document gives no total. 0 is "nothing found" (the site's 404
    // page of a search without sales has an empty list).
    long long announced = 0;
    // The objects of items[] in page order, at most kClosedPageItems.
    std::vector<ClosedItem> items;
};

ClosedListReading ReadClosedList(std::string_view page);

} // namespace engine
