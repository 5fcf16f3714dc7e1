// The one face of every markup's reader: what a list page (a search's result page, a seller's
// list) and an item page (an auction's or a flea-market item's) give, whatever markup the site
// served them in. Readers only read: page text in, these values out; the run acts on them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ItemRecord.h"
#include "engine/pages/Numbers.h"
#include "web/PageFile.h"

namespace engine {

// The most items taken from one list page, whatever the page announces.
inline constexpr int kAnnouncedCountCap = 20;

enum class PageKind
{
    ResultList, // a keyword or category search's result page
    SellerList, // a seller's item list
    ItemPage,   // an auction item's own page
    FleaPage,   // a flea-market item's own page
};

// One downloaded page as the readers see it: its lines (line markup) and its bytes (tags and
// documents, whatever the line breaks).
struct PageText
{
    web::LineSpan lines;
    std::string_view text;
};

// One item of a list page.
struct ListEntry
{
    // The listing columns in code page 932; 取得日時 is left to the run. An entry without an ID
    // still counts as an item of the page but gives no row.
    ItemRecord record;
    // The category IDs the run names through its category store into カテゴリ; nothing when the
    // markup gives カテゴリ itself.
    std::optional<std::vector<std::string>> categoryIds;
    // The shipping fee the list showed for the item (today's cards), for an item page that shows none.
    std::optional<std::string> shownShippingFee;
};

// What a list page gives.
struct ListReading
{
    bool recognised = false;   // a markup knew the page
    bool nothingFound = false; // the site's "nothing found" page: no items, nothing to report
    // The count the page announces, capped at kAnnouncedCountCap; nothing when the page shows none.
    std::optional<int> announced;
    std::vector<ListEntry> items; // in page order
    // Recognised, but something on the page could not be read (the run keeps a copy of the page).
    bool suspect = false;
    // Whether a 4xx answer excuses a page that announced items but gave none with an ID.
    bool clientErrorExcuses = true;
    // The address of the next list page when the page links one (empty: none). Filled by readers
    // that know it; the run reads one page per search.
    std::string nextPage;
};

// What the run asks of a list reader.
struct ListRequest
{
    PageKind kind = PageKind::ResultList;
    std::string sellerId;                    // the run's seller ID (code page 932) on a seller's list
    long long nowUnixSeconds = 0;            // the moment of reading, for 残り日数
    int maxItems = 0;                        // read at most this many items; 0: as many as announced
    const std::atomic<bool>* stop = nullptr; // polled while reading; a stop returns what was read
};

// What an item page gives: the item's record with the page's fields filled in.
struct ItemPageReading
{
    bool recognised = false;
    ItemRecord record;
    // The shipments request the page asks for (the 2020 item pages); empty / 0 when none.
    std::string appId;
    int prefCode = 0;
    // The page shows no shipping fee: the list's shown fee gives 送料.
    bool shippingFromList = false;
};

// One markup: one class in one folder under engine/pages/, asked by the chooser only.
class Markup
{
  public:
    virtual ~Markup() = default;
    // A list page (ResultList or SellerList) read whole.
    virtual ListReading ReadList(const PageText& page, const ListRequest& request) const = 0;
    // An item page (ItemPage or FleaPage) read into a copy of listing.
    virtual ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                                         const std::atomic<bool>& stop) const = 0;
};

} // namespace engine
