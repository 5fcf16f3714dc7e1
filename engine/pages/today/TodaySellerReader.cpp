// Today's seller list: the items of the embedded document's listing, each into the listing
// columns in the forms the 2020 seller page showed.
#include "engine/pages/today/TodaySellerReader.h"

#include <algorithm>

#include "engine/pages/Reading.h"
#include "engine/pages/today/EmbeddedListing.h"
#include "engine/pages/today/TodayJson.h"
#include "engine/pages/today/TodayPage.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

using todayjson::Element;

constexpr long long kNewItemSeconds = 24 * 3600;

struct Texts
{
    std::string listSeparator = web::Sjis("、");
    std::string newItem = web::Sjis("新着");
    std::string freeShipping = web::Sjis("送料無料");
    std::string unused = web::Sjis("未使用");
    std::string store = web::Sjis("ストア");
};

const Texts& Jp()
{
    static const Texts texts;
    return texts;
}

std::optional<long long> TimeAt(Element item, std::string_view key)
{
    const auto text = todayjson::StringAt(item, {key});
    return text ? ParseIsoTime(*text) : std::nullopt;
}

std::string Labels(Element item, long long now)
{
    const Texts& jp = Jp();
    std::string labels;
    auto add = [&labels, &jp](const std::string& label) {
        if (!labels.empty())
            labels += jp.listSeparator;
        labels += label;
    };
    const auto start = TimeAt(item, "startTime");
    // Listed within the last day (the start is a date of years 0000-9999, so now - a day cannot overflow).
    if (start && *start <= now && *start > now - kNewItemSeconds)
        add(jp.newItem);
    if (todayjson::BoolAt(item, {"isFreeShipping"}).value_or(false))
        add(jp.freeShipping);
    const auto condition = todayjson::StringAt(item, {"itemCondition"});
    if (condition && *condition == "NEW")
        add(jp.unused);
    if (todayjson::BoolAt(item, {"seller", "isStore"}).value_or(false))
        add(jp.store);
    return labels;
}

ItemRecord ReadItem(Element item, const std::string& sellerId, const std::string& sellerPage, long long now)
{
    ItemRecord record;
    ReadListedItemColumns(item, record);
    record[SellerId] = sellerId;
    record[SellerPageUrl] = sellerPage;
    if (const auto price = todayjson::IntegerAt(item, {"price"}))
        record[CurrentPrice] = YenText(*price);
    if (const auto end = TimeAt(item, "endTime"))
        record[TimeLeft] = TimeLeftText(*end, now);
    record[ListingTerms] = Labels(item, now);
    return record;
}

} // namespace

TodaySellerList ReadTodaySellerList(std::string_view page, std::string_view sellerId, long long nowUnixSeconds, int cap)
{
    TodaySellerList result;
    EmbeddedListing listing;
    if (!listing.Read(page))
        return result;
    result.recognised = true;
    const auto total = listing.Total();
    if (!total || *total <= 0)
        return result;
    result.announced = static_cast<int>(std::min<long long>(*total, cap));
    const auto items = listing.Items();
    if (!items)
        return result;
    const std::string seller(web::TrimView(sellerId));
    const std::string sellerPage = std::string("http://") + web::hosts::kSellerList + "/user/" + seller;
    for (Element item : *items) {
        if (static_cast<int>(result.items.size()) >= result.announced)
            break;
        if (!todayjson::IsObject(item))
            continue;
        result.items.push_back(ReadItem(item, seller, sellerPage, nowUnixSeconds));
    }
    return result;
}

} // namespace engine
