// Reading an auction item page of today's layout (a Next.js page whose data sit in the embedded
// __NEXT_DATA__ document) into the detail columns, in the value forms of the 2020 item page.
#pragma once

#include <string_view>

#include "engine/ItemRecord.h"

namespace engine {

struct TodayItemPage
{
    // The embedded document was read and held the item (props.pageProps.initialState.item.detail
    // .item or props.initialState.item.detail.item). When false, nothing was written.
    bool recognised = false;
    // The auction has ended (status "closed", or no time left).
    bool ended = false;
    // What the page tells of the listing columns (オークションID, 商品名, カテゴリ, 現在価格,
    // 即決価格, 入札数, 出品者ID, 出品者ページURL, ページURL), code page 932, for the columns the
    // result card left empty. Only those fields are set here.
    ItemRecord listing;
};

// Fills the detail columns of record that the page gives (個数 .. 開始価格, 商品説明, 商品の状態,
// 支払い方法, 送料負担, 発送元, 海外発送, 発送日までの日数, 総合評価, 良い評価の割合, 画像URL1..10);
// every other field, and every field the page does not give, stays as it was. 送料 is not on these
// pages: see CardShippingCost.
TodayItemPage ReadTodayItemPage(std::string_view page, ItemRecord& record);

// Copies the listing values of a read page into the listing columns of record that are still empty.
void FillEmptyListingColumns(const TodayItemPage& page, ItemRecord& record);

// "送料" of an item whose page has today's layout, from its result card: feeText is the card's
// cpsf value (shipping fee in yen for the destination prefecture the result page was asked for),
// freeShipping its free-shipping mark. "230円（東京都）" (no prefecture part outside 1..47),
// "送料無料" when free or the fee is 0, empty when the fee is not known. Code page 932.
std::string CardShippingCost(std::string_view feeText, bool freeShipping, int prefCode = 13);

} // namespace engine
