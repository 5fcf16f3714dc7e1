// The paging rules of a search: the next page's address and start, and why a walk ends.
#include <gtest/gtest.h>

#include <string>

#include "engine/run/Paging.h"

namespace {

using engine::AfterPage;
using engine::PageSeen;
using engine::PagingStop;
using engine::SearchSoFar;

const std::string kSite = "https://auctions.yahoo.co.jp";

TEST(PagingTest, PageAddressIsTheSearchsOwnAddressWithTheStartAdded)
{
    struct Case
    {
        const char* name;
        std::string search;
        long long start;
        std::string expected;
    };
    const std::string keyword = kSite + "/search/search?&va=%E3%83%AC%E3%83%B3%E3%82%BA&fixed=2&price_type=currentprice"
                                        "&min=100&max=900&istatus=2&abatch=1&select=22&new=1&pstagefree=1&mode=2";
    const std::string category = kSite + "/category/list/23632/?&auccat=23632&s1=score2&mode=2";
    const std::string seller = kSite + "/seller/abc?sid=abc&n=20&mode=2&s1=score2&p=%E6%99%82&auccat=23632";
    const Case cases[] = {
        {"keyword, every filter kept", keyword, 51, keyword + "&b=51"},
        {"category listing", category, 101, category + "&b=101"},
        {"seller list keeps its page size", seller, 21, seller + "&b=21"},
        {"a category listing never carries n=", kSite + "/category/list/23632/?&auccat=23632&n=50&s1=score2&n=20&mode=2",
         51, category + "&b=51"},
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
        {"no announced count (car table) goes on", {20, 20, false, false}, {20, 100, std::nullopt, false},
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
        EXPECT_STREQ(engine::PagingStopName(AfterPage(c.page, c.search)), engine::PagingStopName(c.expected));
    }
}

} // namespace
