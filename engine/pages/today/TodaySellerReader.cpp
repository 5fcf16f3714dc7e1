// Today's seller list: the items of the embedded document's listing, each into the listing
// columns in the forms the 2020 seller page showed.
#include "engine/pages/today/TodaySellerReader.h"

#include <algorithm>

#include "engine/pages/Reading.h"
#include "engine/pages/today/TodayJson.h"
#include "engine/pages/today/TodayPage.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

using todayjson::Element;

// One day in seconds: an item whose startTime lies less than this before the reading moment is
// labelled as new.
constexpr long long kNewItemSeconds = 24 * 3600;

// The Japanese label texts, converted to code page 932 so they join the other column text, which
// is in the same encoding.
struct Texts
{
    std::string listSeparator = web::Sjis("、");
    std::string newItem = web::Sjis("新着");
    std::string freeShipping = web::Sjis("送料無料");
    std::string unused = web::Sjis("未使用");
    std::string store = web::Sjis("ストア");
};

// Built once on first use as a function-local static, then shared by every item of every list.
const Texts& Jp()
{
    static const Texts texts;
    return texts;
}

std::string CategoryNames(Element item)
{
    return todayjson::CategoryNamesAt(item, {"categoryPath"});
}

// The full-size image: the thumbnail address's part after "/i/", without its query, on https.
std::string FullSizeImage(std::string_view thumbnail)
{
    std::string_view address = web::TrimView(thumbnail);
    // The query is cut before "/i/" is looked for, so a "/i/" inside the query is never taken.
    const size_t query = address.find('?');
    if (query != std::string_view::npos)
        address = address.substr(0, query);
    const size_t marker = address.find("/i/");
    if (marker == std::string_view::npos)
        return FieldText(address);
    address = address.substr(marker + 3);
    if (address.empty())
        return {};
    return "https://" + FieldText(address);
}

// A missing key, a value that is not a string, and a malformed time all give nothing, so the
// caller leaves its column empty.
std::optional<long long> TimeAt(Element item, std::string_view key)
{
    const auto text = todayjson::StringAt(item, {key});
    return text ? ParseIsoTime(*text) : std::nullopt;
}

// The labels come in a fixed order (new, free shipping, unused, store) and are joined by the
// separator. For example, free shipping plus store gives "送料無料、ストア". The result is empty when none
// apply.
std::string Labels(Element item, long long now)
{
    const Texts& jp = Jp();
    std::string labels;
    auto add = [&labels, &jp](const std::string& label) {
        if (!labels.empty())
            labels += jp.listSeparator;
        labels += label;
    };
    // Example: with now 100000 the bound is 13600. A start of 20000 is new, while a start of
    // exactly 13600 or one later than now is not.
    const auto start = TimeAt(item, "startTime");
    // Listed within the last day (the start is a date of years 0000-9999, so now - a day cannot overflow).
    if (start && *start <= now && *start > now - kNewItemSeconds)
        add(jp.newItem);
    // A missing or non-boolean flag counts as false.
    if (todayjson::BoolAt(item, {"isFreeShipping"}).value_or(false))
        add(jp.freeShipping);
    const auto condition = todayjson::StringAt(item, {"itemCondition"});
    // Only the exact text "NEW" adds 未使用; every other condition adds nothing.
    if (condition && *condition == "NEW")
        add(jp.unused);
    if (todayjson::BoolAt(item, {"seller", "isStore"}).value_or(false))
        add(jp.store);
    return labels;
}

// The seller columns come from the run's arguments, not from the item. Each other column is filled
// only when its key holds a value of the right kind.
ItemRecord ReadItem(Element item, const std::string& sellerId, const std::string& sellerPage, long long now)
{
    ItemRecord record;
    record[SellerId] = sellerId;
    record[SellerPageUrl] = sellerPage;
    if (const auto id = todayjson::StringAt(item, {"auctionId"})) {
        record[AuctionId] = FieldText(*id);
        // The page address is built only from a non-empty converted ID.
        if (!record[AuctionId].empty())
            record[PageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/jp/auction/" + record[AuctionId];
    }
    if (const auto title = todayjson::StringAt(item, {"title"}))
        record[Title] = FieldText(*title);
    record[CategoryPath] = CategoryNames(item);
    if (const auto price = todayjson::IntegerAt(item, {"price"}))
        record[CurrentPrice] = YenText(*price);
    // null or 0 when the item has no buy-it-now price.
    if (const auto buyNow = todayjson::IntegerAt(item, {"buyNowPrice"}); buyNow && *buyNow > 0)
        record[BuyNowPrice] = YenText(*buyNow);
    if (const auto bids = todayjson::IntegerAt(item, {"bidCount"}))
        record[Bids] = std::to_string(*bids);
    // TimeLeft and Labels both use the same now, so one reading gives consistent columns.
    if (const auto end = TimeAt(item, "endTime"))
        record[TimeLeft] = TimeLeftText(*end, now);
    if (const auto image = todayjson::StringAt(item, {"imageUrl"}))
        record[Image1] = FullSizeImage(*image);
    record[ListingTerms] = Labels(item, now);
    return record;
}

} // namespace

TodaySellerList ReadTodaySellerList(std::string_view page, std::string_view sellerId, long long nowUnixSeconds)
{
    TodaySellerList result;
    const std::string_view json = FindNextData(page);
    if (json.empty())
        return result;
    todayjson::Document document;
    if (!document.Parse(json))
        return result;
    const auto listing =
        todayjson::At(document.Root(), {"props", "pageProps", "initialState", "search", "items", "listing"});
    if (!listing || !todayjson::IsObject(*listing))
        return result;
    // From here on the page counts as read, even if it yields no items.
    result.recognised = true;
    const auto total = todayjson::IntegerAt(*listing, {"totalResultsAvailable"});
    // When the total is missing, zero or negative, no item is taken and announced stays 0.
    if (!total || *total <= 0)
        return result;
    // The minimum is taken before the cast, so a total beyond int's range cannot overflow.
    result.announced = static_cast<int>(std::min<long long>(*total, kAnnouncedCountCap));
    const auto items = todayjson::ArrayAt(*listing, {"items"});
    if (!items)
        return result;
    const std::string seller(web::TrimView(sellerId));
    const std::string sellerPage = std::string("http://") + web::hosts::kSellerList + "/user/" + seller;
    for (Element item : *items) {
        // No more than announced records are taken, even when the items array is longer.
        if (static_cast<int>(result.items.size()) >= result.announced)
            break;
        // Entries that are not objects are skipped and do not count against the limit.
        if (!todayjson::IsObject(item))
            continue;
        result.items.push_back(ReadItem(item, seller, sellerPage, nowUnixSeconds));
    }
    return result;
}

} // namespace engine
