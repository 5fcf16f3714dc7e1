// The paging rules of a search: the next page's address and start, and why a walk ends.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/run/Paging.h"

namespace {

using engine::AfterPage;
using engine::PageSeen;
using engine::PagingStop;
using engine::SearchSoFar;

// The site every address in this file is built on; only the path and query vary.
const std::string kSite = "https://auctions.yahoo.co.jp";

// PageAddress keeps the search's own address and appends &b=<start> at the very end. It first
// drops any b= already there, and in category listings every n= piece. An address with no query at
// all gets ?b= instead, as the last case shows.
TEST(PagingTest, PageAddressIsTheSearchsOwnAddressWithTheStartAdded)
{
    struct Case
    {
        const char* name;
        std::string search;
        long long start;
        std::string expected;
    };
    // The query starts with "?&", so appending "&b=51" leaves it well formed.
    const std::string keyword = kSite + "/search/search?&va=%E3%83%AC%E3%83%B3%E3%82%BA&fixed=2&price_type=currentprice"
                                        "&min=100&max=900&istatus=2&abatch=1&select=22&new=1&pstagefree=1&mode=2";
    const std::string category = kSite + "/category/list/23632/?&auccat=23632&s1=score2&mode=2";
    const std::string seller = kSite + "/seller/abc?sid=abc&n=20&mode=2&s1=score2&p=%E6%99%82&auccat=23632";
    const Case cases[] = {
        {"keyword, every filter kept", keyword, 51, keyword + "&b=51"},
        {"category listing", category, 101, category + "&b=101"},
        {"seller list keeps its page size", seller, 21, seller + "&b=21"},
        {"a category listing never carries n=",
         kSite + "/category/list/23632/?&auccat=23632&n=50&s1=score2&n=20&mode=2", 51, category + "&b=51"},
        {"a keyword search keeps an n= piece", kSite + "/search/search?&va=x&n=50&mode=2", 51,
         kSite + "/search/search?&va=x&n=50&mode=2&b=51"},
        {"only the key n is the page size", kSite + "/category/list/1/?&auccat=1&nn=5&sn=2&mode=2", 21,
         kSite + "/category/list/1/?&auccat=1&nn=5&sn=2&mode=2&b=21"},
        {"an offset already there is replaced", kSite + "/search/search?&va=x&b=1&mode=2", 41,
         kSite + "/search/search?&va=x&mode=2&b=41"},
        {"no query at all", kSite + "/category/list/1/", 21, kSite + "/category/list/1/?b=21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::PageAddress(c.search, c.start), c.expected);
    }
}

// The next start is the link's b= only when it lies beyond the current start. Otherwise it is the
// number listed plus one. Examples: link 51 from start 1 gives 51. A link of 1 from start 51 with
// 57 listed falls back to 58. No link with 0 listed gives 1.
TEST(PagingTest, NextStartComesFromTheNextLinkElseFromTheItemsListed)
{
    struct Case
    {
        const char* name;
        std::optional<long long> link;
        long long currentStart;
        int listed;
        long long expected;
    };
    const Case cases[] = {
        {"today's second page of 50", 51, 1, 50, 51},
        {"today's third page", 101, 51, 99, 101},
        {"the link wins over the count", 51, 1, 48, 51},
        {"2020 markup, 20 a page", std::nullopt, 1, 20, 21},
        {"seller list after two pages", std::nullopt, 21, 40, 41},
        {"a link back to the start is not followed", 1, 51, 57, 58},
        {"a link to the page itself is not followed", 51, 51, 60, 61},
        {"nothing listed", std::nullopt, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::NextPageStart(c.link, c.currentStart, c.listed), c.expected);
    }
}

// The four PageSeen numbers, going by the cases, are: items listed, items new, whether the page
// uses next links, and whether one was shown. SearchSoFar holds items taken, items asked, the
// announced count (absent for the car table) and a cancel flag. The last cases pin the order of
// the checks. FirstPageOnly wins even over a cancel, Enough comes before AnnouncedReached, and
// EmptyPage comes before NothingNew.
TEST(PagingTest, TheWalkEndsForTheFirstReasonThatHolds)
{
    // A page that lets the walk go on, changed one field at a time.
    const PageSeen full{50, 50, true, true};
    const SearchSoFar going{50, 1000, 4000, false};
    struct Case
    {
        const char* name;
        PageSeen page;
        SearchSoFar search;
        PagingStop expected;
    };
    const Case cases[] = {
        {"goes on", full, going, PagingStop::None},
        {"2020 markup without next links goes on", {20, 20, false, false}, {20, 100, 300, false}, PagingStop::None},
        {"no announced count (car table) goes on",
         {20, 20, false, false},
         {20, 100, std::nullopt, false},
         PagingStop::None},
        {"20 asked: first page only", full, {20, 20, 4000, false}, PagingStop::FirstPageOnly},
        {"1 asked: first page only", {0, 0, true, false}, {0, 1, 0, true}, PagingStop::FirstPageOnly},
        {"cancelled", full, {50, 1000, 4000, true}, PagingStop::Stopped},
        {"N reached", full, {100, 100, 4000, false}, PagingStop::Enough},
        {"announced reached", {25, 25, true, false}, {25, 100, 25, false}, PagingStop::AnnouncedReached},
        {"no count read", full, {0, 100, 0, false}, PagingStop::AnnouncedReached},
        {"empty page", {0, 0, true, true}, going, PagingStop::EmptyPage},
        {"page 1 served again", {50, 0, true, true}, going, PagingStop::NothingNew},
        {"next links, none shown", {50, 50, true, false}, going, PagingStop::LastPage},
        {"N before announced", full, {100, 100, 100, false}, PagingStop::Enough},
        {"empty before nothing new", {0, 0, true, false}, going, PagingStop::EmptyPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results are compared by their names, so a failure prints a readable reason instead of an
        // enum number.
        EXPECT_STREQ(engine::PagingStopName(AfterPage(c.page, c.search)), engine::PagingStopName(c.expected));
    }
}

// Returns prefix followed by each number from "from" up to from+count-1; Ids("s", 48, 2) gives s48
// and s49.
std::vector<std::string> Ids(const char* prefix, int from, int count)
{
    std::vector<std::string> ids;
    for (int n = from; n < from + count; ++n)
        ids.push_back(prefix + std::to_string(n));
    return ids;
}

// Whole walks page by page: the address each page is asked at, which items are new, and the end.
TEST(PagingTest, APagedSearchWalksFromPageToPage)
{
    // One page of a walk. It holds the IDs listed on it and the hints read from it, plus the
    // expected address, the count of new non-empty IDs and the stop reason. taken is an input
    // handed to Next, not an expectation.
    struct Page
    {
        std::vector<std::string> ids;
        engine::NextPageHints facts;
        int taken; // the search's items after the page
        std::string address;
        int fresh;
        PagingStop stop;
    };
    struct Case
    {
        const char* name;
        int maxItems;
        std::vector<Page> pages;
    };
    const std::string s = kSite + "/search/search?&va=x&mode=2";
    // A NextLink left default-constructed stands for a page without a next link.
    const engine::NextLink none;
    auto link = [](long long start) { return engine::NextLink{true, start}; };
    // Page two of the first case repeats s48 and s49 from page one before s50 to s97. It lists 50
    // IDs but only 48 are new.
    std::vector<std::string> moved = Ids("s", 48, 2);
    for (const std::string& id : Ids("s", 50, 48))
        moved.push_back(id);
    // k0, k1, k2, then k1 again and an empty ID. Only 3 distinct IDs are noted, so the next page
    // starts at b=4 even though taken is 4.
    std::vector<std::string> twice = Ids("k", 0, 3);
    twice.push_back("k1");
    twice.push_back("");
    const Case cases[] = {
        {"today's cards, three pages",
         200,
         {{Ids("s", 0, 50), {123, true, link(51)}, 50, s, 50, PagingStop::None},
          {moved, {122, true, link(101)}, 98, s + "&b=51", 48, PagingStop::None},
          {Ids("s", 98, 23), {130, true, none}, 121, s + "&b=101", 23, PagingStop::LastPage}}},
        {"2020 markup: the next start counts distinct items",
         100,
         {{Ids("k", 0, 20), {47, false, none}, 20, s, 20, PagingStop::None},
          {Ids("k", 18, 20), {47, false, none}, 38, s + "&b=21", 18, PagingStop::None},
          {Ids("k", 38, 9), {47, false, none}, 47, s + "&b=39", 9, PagingStop::AnnouncedReached}}},
        {"page 1 again for every b=",
         100,
         {{Ids("s", 0, 50), {500, true, link(51)}, 50, s, 50, PagingStop::None},
          {Ids("s", 0, 50), {500, true, link(51)}, 50, s + "&b=51", 0, PagingStop::NothingNew}}},
        {"repeats on one page, an item without ID",
         100,
         {{twice, {300, false, none}, 4, s, 3, PagingStop::None},
          {{}, {300, false, none}, 4, s + "&b=4", 0, PagingStop::EmptyPage}}},
        {"20 asked", 20, {{Ids("s", 0, 50), {123, true, link(51)}, 20, s, 50, PagingStop::FirstPageOnly}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A search follows pages only when more than 20 items are asked, so the "20 asked" case
        // stops after its first page.
        engine::PagedSearch search(s, c.maxItems);
        EXPECT_EQ(search.FollowsPages(), c.maxItems > 20);
        // Each page runs in the order a walk uses: the address to fetch, the IDs it listed, then
        // Next with that page's hints. The address of a later page depends on what the earlier
        // pages noted.
        for (const Page& page : c.pages) {
            EXPECT_EQ(search.PageAddressNow(), page.address);
            // The views point into page.ids, which outlives them for this iteration.
            const std::vector<std::string_view> views(page.ids.begin(), page.ids.end());
            const std::vector<bool> fresh = search.NoteListed(views);
            // Stops the case if the flags do not line up one to one with the IDs, because the loop
            // below indexes both with the same i.
            ASSERT_EQ(fresh.size(), page.ids.size());
            int freshIds = 0;
            for (size_t i = 0; i < fresh.size(); ++i)
                freshIds += fresh[i] && !page.ids[i].empty() ? 1 : 0;
            EXPECT_EQ(freshIds, page.fresh);
            EXPECT_STREQ(engine::PagingStopName(search.Next(page.facts, page.taken, false)),
                         engine::PagingStopName(page.stop));
        }
    }
}

} // namespace
