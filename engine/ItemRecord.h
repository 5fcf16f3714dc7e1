// The 41 fields gathered for one item, in the order of the detailed CSV header.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine {

enum Field : int
{
    AuctionId,             // オークションID
    Title,                 // 商品名
    CategoryPath,          // カテゴリ
    CurrentPrice,          // 現在価格
    BuyNowPrice,           // 即決価格
    ListingTerms,          // 出品形態・落札条件等
    Bids,                  // 入札数
    Quantity,              // 個数
    StartTime,             // 開始日時
    EndTime,               // 終了日時
    AutoExtension,         // 自動延長
    EarlyEnd,              // 早期終了
    Returns,               // 返品有無
    BidderRatingLimit,     // 入札者評価制限
    BidderVerifyLimit,     // 入札者認証制限
    StartPrice,            // 開始価格
    TimeLeft,              // 残り日数
    Description,           // 商品説明
    Condition,             // 商品の状態
    PaymentMethods,        // 支払い方法
    ShippingPayer,         // 送料負担
    ShipFrom,              // 発送元
    OverseasShipping,      // 海外発送
    DaysToShip,            // 発送日までの日数
    ShippingCost,          // 送料
    SellerId,              // 出品者ID
    SellerRating,          // 総合評価
    GoodRatingRatio,       // 良い評価の割合
    SellerPageUrl,         // 出品者ページURL
    Image1,                // 画像URL1 .. 画像URL10 are Image1 + 0 .. Image1 + 9
    PageUrl = Image1 + 10, // ページURL
    FetchedAt,             // 取得日時
    FieldCount
};
static_assert(FieldCount == 41);

// UTF-8 header text of a field ("オークションID" .. "取得日時").
const char* FieldHeaderUtf8(int field);

// The one item-ID rule: an auction or flea-market ID the run can use is 1 to 64 ASCII letters,
// digits, "_" and "-" (it becomes part of file names and addresses). Anything else ("..", "/", a
// NUL, text of a broken page) could name a file outside the image folder or another item's page.
bool IsUsableItemId(std::string_view id);

// The same rule, where the ID names an image file.
inline bool IsImageNameSafe(std::string_view id)
{
    return IsUsableItemId(id);
}

struct ItemRecord;

// Empties the fields that hold amounts no item can have below zero (prices, bids, quantity,
// shipping cost, the good-rating ratio) when a page gave a negative value ("-5", "-100円",
// "−1,000円"): a broken or hostile page's number is no number of the item. The total rating may be
// negative and is kept.
void ClearNegativeAmounts(ItemRecord& record);

struct ItemRecord
{
    std::array<std::string, FieldCount> fields; // code page 932 byte strings

    std::string& operator[](int field) { return fields[static_cast<size_t>(field)]; }
    const std::string& operator[](int field) const { return fields[static_cast<size_t>(field)]; }
    void Clear()
    {
        for (auto& f : fields)
            f.clear();
    }
};

} // namespace engine
