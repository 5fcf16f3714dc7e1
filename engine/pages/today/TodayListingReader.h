// Result pages of keyword and category searches as the site serves them today: which layout a page
// is in, and a pure reader of today's result cards (li.Product with data-auction-* attributes,
// whatever the line breaks). Pages in the older line-per-attribute markup stay with the walker's
// own line reader (PageWalker, ListingParser).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ItemRecord.h"

namespace engine {

enum class ResultLayout
{
    LineMarkup,  // the line-per-attribute markup the walker's line reader reads
    TodayCards,  // li.Product cards, read by ReadTodayResultPage
    EmptyResult, // the site's "nothing found" page (Empty__title)
    Unknown,     // none of these
};

// One card as read. record holds the listing columns in code page 932: オークションID, 商品名,
// 現在価格, 即決価格, 出品形態・落札条件等, 入札数, 残り日数, 出品者ID, 出品者ページURL, 画像URL1 and
// ページURL (the card's item link). カテゴリ stays empty: the run names categoryIds through the
// category store. 取得日時 stays empty: the run stamps the row.
struct TodayCard
{
    ItemRecord record;
    std::vector<std::string> categoryIds; // data-auction-categoryidpath without the root 0
    std::string currentShippingFee;       // cpsf of data-cl-params, as on the page ("230"), may be empty
    std::string buyNowShippingFee;        // bnpsf
    bool flea = false;                    // a PayPay flea-market item
    bool promoted = false;                // a promoted card (_cl_vmodule:sfdu) that repeats nothing on the page
};

struct ResultPageReading
{
    ResultLayout layout = ResultLayout::Unknown;
    // The following are read for TodayCards and EmptyResult pages only; a LineMarkup page is left to
    // the line reader.
    bool countFound = false;
    int announcedCount = 0;       // the current tab's Tab__subText, capped at 20
    int cardsFound = 0;           // li.Product cards on the page
    int cardsWithoutId = 0;       // cards without a usable data-auction-id
    int promotedRepeats = 0;      // promoted cards dropped because their item is listed again on the page
    std::vector<TodayCard> cards; // in page order, at most 20
};

// The layout of a downloaded result page (UTF-8 as served).
ResultLayout DetectResultLayout(std::string_view page);

// Detects the layout and, unless the page is in the line markup, reads the count and the cards.
ResultPageReading ReadResultPage(std::string_view page);

// Reads the count and the li.Product cards of any page, whatever its layout.
ResultPageReading ReadTodayResultPage(std::string_view page);

// The number a count text announces ("142件", "1,234件", "20件の検索結果"), capped at 20: 0 when
// the text is not a plain number after "件", "," and "の検索結果" are removed; the cap when the number
// is larger than any int. utf8Text is the span's text.
int ParseTodayCount(std::string_view utf8Text);

} // namespace engine
