// The listing of today's list pages and the columns every listed item gives.
#include "engine/pages/today/EmbeddedListing.h"

#include "engine/pages/today/TodayPage.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

// The full-size image: the thumbnail address's part after "/i/", without its query, on https.
std::string FullSizeImage(std::string_view thumbnail)
{
    std::string_view address = web::TrimView(thumbnail);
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

} // namespace

// The previous listing is dropped first, so a failed Read leaves Total and Items giving nothing
// rather than the last page's values. Read fails when the page has no embedded data, the data does
// not parse, or the path does not lead to an object.
bool EmbeddedListing::Read(std::string_view page)
{
    listing_.reset();
    const std::string_view json = FindNextData(page);
    if (json.empty() || !document_.Parse(json))
        return false;
    const auto listing =
        todayjson::At(document_.Root(), {"props", "pageProps", "initialState", "search", "items", "listing"});
    if (!listing || !todayjson::IsObject(*listing))
        return false;
    listing_ = listing;
    return true;
}

// Gives nothing before a successful Read, and also when the count is missing or not an integer.
std::optional<long long> EmbeddedListing::Total() const
{
    return listing_ ? todayjson::IntegerAt(*listing_, {"totalResultsAvailable"}) : std::nullopt;
}

std::optional<todayjson::Array> EmbeddedListing::Items() const
{
    return listing_ ? todayjson::ArrayAt(*listing_, {"items"}) : std::nullopt;
}

// Each column is written only when its key holds the expected type. PageUrl is set only for a
// non-empty ID. A bidCount of 0 gives "0", while a buyNowPrice of 0 leaves the column empty.
// CategoryPath is always assigned, even when the path is missing.
void ReadListedItemColumns(todayjson::Element item, ItemRecord& record)
{
    if (const auto id = todayjson::StringAt(item, {"auctionId"})) {
        record[AuctionId] = FieldText(*id);
        if (!record[AuctionId].empty())
            record[PageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/jp/auction/" + record[AuctionId];
    }
    if (const auto title = todayjson::StringAt(item, {"title"}))
        record[Title] = FieldText(*title);
    record[CategoryPath] = todayjson::CategoryNamesAt(item, {"categoryPath"});
    // null or 0 when the item has no buy-it-now price.
    if (const auto buyNow = todayjson::IntegerAt(item, {"buyNowPrice"}); buyNow && *buyNow > 0)
        record[BuyNowPrice] = YenText(*buyNow);
    if (const auto bids = todayjson::IntegerAt(item, {"bidCount"}))
        record[Bids] = std::to_string(*bids);
    if (const auto image = todayjson::StringAt(item, {"imageUrl"}))
        record[Image1] = FullSizeImage(*image);
}

} // namespace engine
