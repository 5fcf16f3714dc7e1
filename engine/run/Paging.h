// The rules of a search that follows its pages: where the next page is, and when the walk ends.
// Pure functions; the run's search loop asks them after each page it has read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/pages/today/NextLink.h"
#include "engine/run/SearchJob.h"

namespace engine {

// A search that takes 20 items or fewer reads its first page only, as a search always did (every
// list the site serves holds at least 20 on a page).
inline constexpr int kFirstPageOnlyItems = 20;

// The position (counted from 1) of the first item of the next page: the b= value of the page's own
// next link when it has one that moves on (greater than currentStart, the position the page just
// read started at), else 1 + the distinct items the pages read so far listed.
long long NextPageStart(std::optional<long long> nextLinkStart, long long currentStart, int distinctItemsListed);

// The address of a search's page that starts at item start: the search's own address with every
// filter kept and "&b=start" added. A b= piece already there is replaced; a category listing's
// address never carries n= (the site's robots rules forbid it there), so one is dropped. The next
// link's own address is never used: it is the short form and drops the filters (and may name any
// host), so only its b= value is taken.
std::string PageAddress(std::string_view searchAddress, long long start);

// Why a search's walk ends after a page, or that it goes on.
enum class PagingStop
{
    None,             // the next page is wanted
    FirstPageOnly,    // the search asked for 20 items or fewer: one page, as always
    Stopped,          // the user cancelled
    Enough,           // the items asked for are taken
    AnnouncedReached, // as many items taken as the page announced
    EmptyPage,        // the page listed no item
    NothingNew,       // the page listed only items earlier pages listed (the site repeats its last page)
    LastPage,         // a markup that names its next page named none
};

// What one page of a search gave, as the walk saw it.
struct PageSeen
{
    int itemsListed = 0;             // items the page listed (with an ID)
    int newItems = 0;                // of them, IDs no earlier page of this search listed
    bool markupHasNextLinks = false; // the page's markup names its successor (today's result cards)
    bool nextLinkShown = false;      // and this page did
};

// The state of the search after the page: items taken so far (rows written or handled), the items
// asked for and the count the latest page announced (none for a markup that announces none).
struct SearchSoFar
{
    int itemsTaken = 0;
    int maxItems = kDefaultMaxItems;
    std::optional<long long> announced;
    bool stopRequested = false;
};

// The first reason that ends the walk, in the order of the enum, or None.
PagingStop AfterPage(const PageSeen& page, const SearchSoFar& search);

// The stop reason's name, for messages and test traces.
const char* PagingStopName(PagingStop stop);

// What a page's reading tells of the list beyond it.
struct NextPageHints
{
    std::optional<long long> announced; // the count the page announces; none for a markup without one
    bool markupHasNextLinks = false;    // the markup names its successor in its head
    NextLink next;                      // what this page named
};

// One search's walk over its pages, as state without any download: the address of the page to
// read, the IDs the search's pages listed so far, and the decision after each page. The run's
// search loop reads the page at PageAddressNow(), hands the IDs of its items to NoteListed (taking
// an item only where the answer is true, when the search follows pages), and asks Next.
class PagedSearch
{
  public:
    PagedSearch(std::string searchAddress, int maxItems);

    const std::string& PageAddressNow() const { return address_; }
    // Beyond 20 items the search follows its pages, and an ID is taken once per search.
    bool FollowsPages() const { return maxItems_ > kFirstPageOnlyItems; }
    int MaxItems() const { return maxItems_; }

    // The IDs of the current page's items in page order: for each, whether no earlier item of this
    // search (on this page or an earlier one) listed it. An empty ID (an item without one) is never
    // a repeat and is not counted as listed.
    std::vector<bool> NoteListed(const std::vector<std::string_view>& ids);

    // After the page's items were taken (itemsTaken: the search's items so far): why the walk ends,
    // or None, and then PageAddressNow() is the next page's.
    PagingStop Next(const NextPageHints& facts, int itemsTaken, bool stopRequested);

  private:
    std::string searchAddress_;
    std::string address_;
    int maxItems_;
    long long pageStart_ = 1;
    std::unordered_set<std::string> listed_;
    int pageListed_ = 0;
    int pageNew_ = 0;
};

} // namespace engine
