// Header texts of the record's fields.
#include "engine/ItemRecord.h"

namespace engine {

// Checks by explicit ASCII ranges, so no locale can widen the set and each byte of a code page 932
// character fails.
bool IsUsableItemId(std::string_view id)
{
    // An empty ID and one of 65 bytes or more both fail before any byte is looked at.
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-')
            return false;
    }
    return true;
}

const char* FieldHeaderUtf8(int field)
{
    // The entries follow the Field enum one for one, so kHeaders[Title] is the title header; a new
    // field needs its header at the same place here.
    static constexpr const char* kHeaders[FieldCount] = {
        "オークションID",
        "商品名",
        "カテゴリ",
        "現在価格",
        "即決価格",
        "出品形態・落札条件等",
        "入札数",
        "個数",
        "開始日時",
        "終了日時",
        "自動延長",
        "早期終了",
        "返品有無",
        "入札者評価制限",
        "入札者認証制限",
        "開始価格",
        "残り日数",
        "商品説明",
        "商品の状態",
        "支払い方法",
        "送料負担",
        "発送元",
        "海外発送",
        "発送日までの日数",
        "送料",
        "出品者ID",
        "総合評価",
        "良い評価の割合",
        "出品者ページURL",
        "画像URL1",
        "画像URL2",
        "画像URL3",
        "画像URL4",
        "画像URL5",
        "画像URL6",
        "画像URL7",
        "画像URL8",
        "画像URL9",
        "画像URL10",
        "ページURL",
        "取得日時",
    };
    // A number outside 0..FieldCount-1 gets an empty text instead of a read past the table.
    if (field < 0 || field >= FieldCount)
        return "";
    return kHeaders[field];
}

void ClearNegativeAmounts(ItemRecord& record)
{
    // The minus forms a page may carry: ASCII, and in code page 932 the full-width minus and hyphen.
    static constexpr std::string_view kMinusSigns[] = {"-", "\x81\x7C", "\x81\x5D"};
    // SellerRating is not in this list, so a negative total rating is kept.
    for (const int field : {CurrentPrice, BuyNowPrice, Bids, Quantity, StartPrice, ShippingCost, GoodRatingRatio}) {
        std::string& value = record[field];
        // Leading blanks and tabs are skipped; a field that is empty or all blanks has nothing to
        // check.
        const size_t start = value.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        const std::string_view text = std::string_view(value).substr(start);
        for (const std::string_view minus : kMinusSigns) {
            // A minus counts only when a digit follows it: "  -100円" is cleared, while a lone "-"
            // or "-円" is kept.
            if (text.substr(0, minus.size()) == minus && text.size() > minus.size() && text[minus.size()] >= '0' &&
                text[minus.size()] <= '9') {
                value.clear();
                break;
            }
        }
    }
}

} // namespace engine
