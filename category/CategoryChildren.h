// One category's children read on demand: one download of its listing page
// (https://auctions.yahoo.co.jp/category/list/CODE/), its side bar read, and the children kept in the
// category store with the date they were read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "category/CategoryStore.h"
#include "web/Fetch.h"

namespace category {

// The most children kept of one side bar; a longer list keeps its first ones.
inline constexpr size_t kMaxChildren = 1000;

struct CategoryChild
{
    std::string code;
    std::string name; // code page 932

    bool operator==(const CategoryChild&) const = default;
};

enum class ChildrenStatus
{
    Read,        // the side bar was read; children holds what it lists
    NoSideBar,   // the page has no category side bar (or, where children are required, lists none)
    Unreachable, // no page: no connection, refused address, stalled, cut or too large
    SiteError,   // the site answered 5xx or 429
    Stopped,     // the stop flag ended the download
};

struct ChildrenFetchSettings
{
    std::string pagePath; // the file the page is downloaded into; deleted afterwards
    web::FetchOptions fetch;
    int pauseMilliseconds = 300; // after the download, before the page is read
};

struct ChildrenFetch
{
    ChildrenStatus status = ChildrenStatus::Unreachable;
    std::vector<CategoryChild> children; // in the side bar's order, each code once
    std::string address;                 // the page asked for
    long httpStatus = 0;                 // SiteError: the status the site answered
};

// Downloads the listing of code once, on the auction site's host only, pauses, and reads its side
// bar. Children naming code itself or one of excluded (its ancestors) are left out, as is a code
// met again; at most kMaxChildren are kept. With childrenRequired (a top category: every one has
// children on the site), a side bar that lists none counts as NoSideBar.
ChildrenFetch FetchCategoryChildren(const std::string& code, const std::vector<std::string>& excluded,
                                    bool childrenRequired, const ChildrenFetchSettings& settings);

// The codes whose children were read, with the date they were read ("yyyy-MM-dd"); empty when the
// store has never read one. The table T04_ChildrenRead is made by the first store below; a store
// without it (the shipped one) has read nothing.
bool ChildrenReadDates(CategoryStore& store, std::map<std::string, std::string>& dates, std::string& error);

// Replaces the second-level rows of top category topId (whose code is topCode) with children,
// numbered 1, 2, … in order; the third-level rows of a child that stays follow it to its new number,
// those of a child that went are dropped. topCode is marked read on readDate. One transaction: on
// failure the store is as it was.
bool StoreSecondLevel(CategoryStore& store, int topId, const std::string& topCode,
                      const std::vector<CategoryChild>& children, const std::string& readDate, std::string& error);

// Replaces the third-level rows under the second-level category secondCode of top category topId
// with children, and marks secondCode read on readDate. One transaction; false when topId holds no
// such second-level row.
bool StoreThirdLevel(CategoryStore& store, int topId, const std::string& secondCode,
                     const std::vector<CategoryChild>& children, const std::string& readDate, std::string& error);

// The local date as "yyyy-MM-dd".
std::string LocalDate();

} // namespace category
