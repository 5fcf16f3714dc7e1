// Composition of the search addresses from the run's job.
#include "engine/run/SearchUrl.h"

#include "web/Hosts.h"
#include "web/SiteAddress.h"
#include "web/Text.h"

namespace engine {

namespace {

// A sort order outside 0..9 gets the piece of order 0.
const char* SortPiece(int sortOrder)
{
    static constexpr const char* kPieces[] = {
        "&s1=score2", "&select=22", "&select=01", "&select=02", "&select=03",
        "&select=04", "&select=05", "&select=06", "&select=07", "&select=08",
    };
    if (sortOrder < 0 || sortOrder > 9)
        return kPieces[0];
    return kPieces[sortOrder];
}

// The price pieces and the item status piece, the same in both modes.
void AppendPriceAndStatus(const SearchJob& job, std::string& query)
{
    if (job.priceKind == 1)
        query += "&price_type=currentprice";
    else if (job.priceKind == 2)
        query += "&price_type=bidorbuyprice";
    // min and max go in only when a price kind is chosen, and each one only when it is not empty.
    if (job.priceKind != 0) {
        if (!job.priceMin.empty())
            query += "&min=" + job.priceMin;
        if (!job.priceMax.empty())
            query += "&max=" + job.priceMax;
    }
    if (job.itemStatus == 1)
        query += "&istatus=1";
    else if (job.itemStatus == 2)
        query += "&istatus=2";
}

// The seller ID as it goes into the path and the query: encoded, so that "/", "&", "#" or "?" in it
// cannot reach another address of the site. The IDs the site gives out are unchanged by this.
std::string SellerIdInAddress(const SearchJob& job)
{
    // The code page 932 ID is turned into UTF-8 first, so each of its bytes is percent-encoded
    // from its UTF-8 form.
    return web::EncodeAddressValue(web::Cp932ToUtf8(job.sellerId));
}

std::string AuctionSiteRoot()
{
    return std::string("https://") + web::hosts::kAuctionSite;
}

} // namespace

std::string EncodeQueryValue(std::string_view cp932Text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = web::Cp932ToUtf8(cp932Text);
    std::string encoded;
    // Each byte becomes at most three characters ("%XX"), so three times the UTF-8 size is always
    // enough.
    encoded.reserve(utf8.size() * 3);
    // The bytes are unsigned so that c >> 4 of a high byte stays within kHex: byte 0xE3 gives 'E'
    // and '3', that is "%E3", and "a b" gives "a+b".
    for (unsigned char c : utf8) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
                          c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '-' || c == '.' ||
                          c == '@' || c == '_';
        if (kept) {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

SearchAddress BuildSearchUrl(const SearchJob& job, const std::optional<SearchTarget>& target)
{
    SearchAddress search;
    std::string stem;
    std::string query;

    // A target or a top category picks the category path. With no keyword, the code goes into the
    // listing's path and into auccat as well.
    if (target || job.topCategory > 0) {
        const std::string& code = target ? target->categoryCode : job.topCategoryCode;
        if (!job.keyword.empty()) {
            stem = "/search/search?";
            query += "&va=" + EncodeQueryValue(job.keyword);
        } else {
            stem = "/category/list/" + code + "/?";
        }
        query += "&auccat=" + code;
        search.categoryLabel = target ? target->label : job.topCategoryName;
    } else {
        static const std::string allCategories = web::Sjis("全カテゴリ");
        search.categoryLabel = allCategories;
        stem = "/search/search?";
        query += "&va=" + EncodeQueryValue(job.keyword);
    }

    // buyKind 1 maps to fixed=2 and buyKind 2 to fixed=1; 0 adds no piece.
    if (job.buyKind == 1)
        query += "&fixed=2";
    else if (job.buyKind == 2)
        query += "&fixed=1";
    AppendPriceAndStatus(job, query);
    if (job.sellerKind == 1)
        query += "&abatch=1";
    else if (job.sellerKind == 2)
        query += "&abatch=2";
    query += SortPiece(job.sortOrder);

    // Entry 0 is empty and the loop starts at 1, because conditions[0] is unused.
    static constexpr const char* kConditionPieces[7] = {
        "",          "&new=1",        "&pstagefree=1", "&privacy_delivery=1", "&shipping=113%2C114%2C115%2C116",
        "&abatch=3", "&abatch=1%2C2",
    };
    for (int i = 1; i <= 6; ++i) {
        if (job.conditions[static_cast<size_t>(i)])
            query += kConditionPieces[i];
    }
    // Every piece starts with '&', so the address reads "?&..."; PageAddress keeps that empty
    // first piece, and mode=2 always comes last.
    search.address = AuctionSiteRoot() + stem + query + "&mode=2";
    return search;
}

std::string BuildSellerQuery(const SearchJob& job)
{
    // The seller query starts with "sid=" and has no leading '&', so it can follow the '?' as it
    // is. It fixes n=20 before the sort piece.
    std::string query = "sid=" + SellerIdInAddress(job) + "&n=20&mode=2";
    query += SortPiece(job.sortOrder);
    if (!job.keyword.empty())
        query += "&p=" + EncodeQueryValue(job.keyword);
    // The top category's code goes in only when a top category is chosen; topCategoryCode is never
    // read otherwise.
    if (job.topCategory > 0)
        query += "&auccat=" + job.topCategoryCode;
    AppendPriceAndStatus(job, query);

    // The same six boxes select other filters on the seller page.
    static constexpr const char* kConditionPieces[7] = {
        "", "&new=1", "&offer=1", "&thumb=1", "&pstagefree=1", "&shipping=113%2C114%2C115%2C116", "&point=1",
    };
    for (int i = 1; i <= 6; ++i) {
        if (job.conditions[static_cast<size_t>(i)])
            query += kConditionPieces[i];
    }
    return query;
}

std::string BuildSellerPageUrl(const SearchJob& job)
{
    // The encoded ID goes into both the path and the sid= piece.
    return AuctionSiteRoot() + "/seller/" + SellerIdInAddress(job) + "?" + BuildSellerQuery(job);
}

} // namespace engine
