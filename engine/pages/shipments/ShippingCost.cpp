// The shipping-cost lookup: the shipments request, the price line of its answer and the text stored
// in "送料".
#include "engine/pages/shipments/ShippingCost.h"

#include <array>

#include "engine/ItemRecord.h"
#include "engine/pages/DetailText.h"
#include "engine/pages/Numbers.h"
#include "web/Hosts.h"
#include "web/SiteAddress.h"
#include "web/Text.h"

namespace engine {

namespace {

// The "落札者負担" text in code page 932, converted on the first call and then shared. It is returned
// for a null price line and for an empty price.
const std::string& BuyerPays()
{
    static const std::string text = web::Sjis("落札者負担");
    return text;
}

} // namespace

std::string PrefectureName(int code)
{
    // The names are converted once from UTF-8 to code page 932. The index is the code minus 1, so
    // code 13 reads names[12], "東京都".
    static const std::array<std::string, 47> names = [] {
        const char* utf8[47] = {
            "北海道", "青森県", "岩手県", "宮城県",   "秋田県", "山形県",   "福島県", "茨城県", "栃木県", "群馬県",
            "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県",   "石川県", "福井県", "山梨県", "長野県",
            "岐阜県", "静岡県", "愛知県", "三重県",   "滋賀県", "京都府",   "大阪府", "兵庫県", "奈良県", "和歌山県",
            "鳥取県", "島根県", "岡山県", "広島県",   "山口県", "徳島県",   "香川県", "愛媛県", "高知県", "福岡県",
            "佐賀県", "長崎県", "熊本県", "大分県",   "宮崎県", "鹿児島県", "沖縄県",
        };
        std::array<std::string, 47> converted;
        for (size_t i = 0; i < converted.size(); ++i)
            converted[i] = web::Sjis(utf8[i]);
        return converted;
    }();
    // A code of 0, a negative code or a code above 47 gives an empty name, and ShippingCostText
    // then adds no prefecture.
    if (code < 1 || code > 47)
        return {};
    return names[static_cast<size_t>(code - 1)];
}

std::string ShipmentsRequestUrl(const std::string& itemId, int prefCode, const std::string& appId)
{
    // The item ID and the application ID come from pages: encoded, they stay one path segment and
    // one query value.
    return std::string("https://") + web::hosts::kItemsApi + "/v1/public/items/" +
           web::EncodeAddressValue(web::Cp932ToUtf8(itemId)) +
           "/shipments?callback=xKgwfr702375484099183003962_2658979322733&pref_code=" + std::to_string(prefCode) +
           "&eappid=" + web::EncodeAddressValue(web::Cp932ToUtf8(appId));
}

// Only the first line whose trimmed text starts with "\"price\"" is read; a later price line is
// never looked at. If that first line has no colon, the result is empty.
std::string ReadShipmentsPrice(web::LineSpan lines, const std::atomic<bool>& stopFlag)
{
    for (const std::string_view raw : lines) {
        if (stopFlag.load(std::memory_order_relaxed))
            return {};
        const std::string_view line = detail::TrimView(raw);
        if (line.substr(0, 7) != "\"price\"")
            continue;
        std::string text = web::Utf8ToCp932(line);
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            return {};
        // Worked example: the line "price": 1200.0, keeps " 1200.0," after the colon, becomes "
        // 1200" at the dot, and is trimmed to "1200". The comma removal also turns "null," into
        // "null" for the test below.
        text.erase(0, colon + 1);
        const size_t dot = text.find('.');
        if (dot != std::string::npos)
            text.resize(dot);
        text = web::ReplaceAll(text, ",", "", true);
        // Compared before trimming: only a null written right after the colon means "no price".
        if (text == "null")
            return BuyerPays();
        return std::string(detail::TrimView(text));
    }
    return {};
}

// A price text that ParseDecimal rejects, or that parses to 0 or less, is returned as it stands,
// for example "0" or "null". With price "1200" and code 0, the result is the grouped number and
// "円", with no bracketed prefecture.
std::string ShippingCostText(const std::string& price, int prefCode)
{
    if (price.empty())
        return BuyerPays();
    long long value = 0;
    if (!detail::ParseDecimal(price, value) || value <= 0)
        return price;
    static const std::string yen = web::Sjis("円");
    static const std::string open = web::Sjis(" （");
    static const std::string close = web::Sjis("）");
    std::string text = GroupedNumber(value) + yen;
    const std::string prefecture = PrefectureName(prefCode);
    if (!prefecture.empty())
        text += open + prefecture + close;
    return text;
}

} // namespace engine
