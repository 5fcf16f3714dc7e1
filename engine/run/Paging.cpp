// The next page's address and the end of a search's walk over its pages.
#include "engine/run/Paging.h"

#include <utility>

namespace engine {

namespace {

// The key of one query piece is the text before its first '='; a piece with no '=' is its own key
// (find gives npos, and substr(0, npos) takes it whole), so "b=21" gives "b" and "va" gives "va".
std::string_view PieceKey(std::string_view piece)
{
    return piece.substr(0, piece.find('='));
}

} // namespace

// A missing next link, or one that does not move past currentStart, falls back to counting: with
// 50 distinct IDs seen so far the next start is 51; with a count of zero or less it is 1.
long long NextPageStart(std::optional<long long> nextLinkStart, long long currentStart, int distinctItemsListed)
{
    if (nextLinkStart && *nextLinkStart > currentStart)
        return *nextLinkStart;
    return 1LL + (distinctItemsListed > 0 ? distinctItemsListed : 0);
}

std::string PageAddress(std::string_view searchAddress, long long start)
{
    const size_t question = searchAddress.find('?');
    const std::string_view path = searchAddress.substr(0, question);
    const std::string piece = "b=" + std::to_string(start);
    // An address without a query just gains one: ".../search/search" with start 51 becomes
    // ".../search/search?b=51".
    if (question == std::string_view::npos)
        return std::string(searchAddress) + "?" + piece;

    // The n= piece is dropped only when the path names a category listing; a keyword search keeps
    // its n=.
    const bool categoryListing = path.find("/category/list/") != std::string_view::npos;
    std::string address(searchAddress.substr(0, question + 1));
    std::string_view query = searchAddress.substr(question + 1);
    // The query's pieces are kept byte for byte (the empty first piece of "?&va=" included) but for
    // the page offset and, on a category listing, the page size.
    bool first = true;
    // Trace: query "&va=x&b=1&n=50" on a search path keeps "" and then "&va=x", drops "b=1", keeps
    // "&n=50", and the page piece is added after, giving "?&va=x&n=50&b=51".
    while (true) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const std::string_view key = PieceKey(item);
        if (key != "b" && !(categoryListing && key == "n")) {
            if (!first)
                address += '&';
            address += item;
            first = false;
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    // When every piece was dropped ("?b=1"), the page piece follows the '?' directly, with no '&'
    // before it.
    if (!first)
        address += '&';
    address += piece;
    return address;
}

// The checks run in order, so the first that matches wins: a search of 20 items or fewer reports
// FirstPageOnly even when the user also cancelled.
PagingStop AfterPage(const PageSeen& page, const SearchSoFar& search)
{
    if (search.maxItems <= kFirstPageOnlyItems)
        return PagingStop::FirstPageOnly;
    if (search.stopRequested)
        return PagingStop::Stopped;
    if (search.itemsTaken >= search.maxItems)
        return PagingStop::Enough;
    if (search.announced && search.itemsTaken >= *search.announced)
        return PagingStop::AnnouncedReached;
    if (page.itemsListed <= 0)
        return PagingStop::EmptyPage;
    if (page.newItems <= 0)
        return PagingStop::NothingNew;
    // Only a markup that names its successor can end the walk by naming none; on any other markup
    // a missing next link says nothing.
    if (page.markupHasNextLinks && !page.nextLinkShown)
        return PagingStop::LastPage;
    return PagingStop::None;
}

PagedSearch::PagedSearch(std::string searchAddress, int maxItems)
    : searchAddress_(std::move(searchAddress)), address_(searchAddress_), maxItems_(maxItems)
{
}

// The counts build up over the page until Next resets them. A second copy of an ID on the same
// page gets false. An empty ID gets true but does not count toward pageListed_ or pageNew_.
std::vector<bool> PagedSearch::NoteListed(const std::vector<std::string_view>& ids)
{
    std::vector<bool> fresh;
    fresh.reserve(ids.size());
    for (const std::string_view id : ids) {
        if (id.empty()) {
            fresh.push_back(true);
            continue;
        }
        ++pageListed_;
        const bool added = listed_.emplace(id).second;
        if (added)
            ++pageNew_;
        fresh.push_back(added);
    }
    return fresh;
}

// The page counts are reset before the reason is returned, so the next page starts from zero even
// after a stop. pageStart_ and address_ move on only for None, and the distinct count covers every
// page of the search.
PagingStop PagedSearch::Next(const NextPageHints& facts, int itemsTaken, bool stopRequested)
{
    PageSeen page;
    page.itemsListed = pageListed_;
    page.newItems = pageNew_;
    page.markupHasNextLinks = facts.markupHasNextLinks;
    page.nextLinkShown = facts.next.shown;
    SearchSoFar search;
    search.itemsTaken = itemsTaken;
    search.maxItems = maxItems_;
    search.announced = facts.announced;
    search.stopRequested = stopRequested;
    const PagingStop stop = AfterPage(page, search);
    pageListed_ = 0;
    pageNew_ = 0;
    if (stop != PagingStop::None)
        return stop;
    pageStart_ = NextPageStart(facts.next.start, pageStart_, static_cast<int>(listed_.size()));
    address_ = PageAddress(searchAddress_, pageStart_);
    return stop;
}

// A value outside the enum gets "?".
const char* PagingStopName(PagingStop stop)
{
    switch (stop) {
    case PagingStop::None:
        return "next page";
    case PagingStop::FirstPageOnly:
        return "first page only";
    case PagingStop::Stopped:
        return "stopped";
    case PagingStop::Enough:
        return "enough items";
    case PagingStop::AnnouncedReached:
        return "announced count reached";
    case PagingStop::EmptyPage:
        return "empty page";
    case PagingStop::NothingNew:
        return "nothing new";
    case PagingStop::LastPage:
        return "last page";
    }
    return "?";
}

} // namespace engine
