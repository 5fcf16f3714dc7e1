// Hand-made result cards and pages in the layouts the site serves today (2022: one tag per line;
// 2026: one attribute per line, the image block's div and link on one line), for the reader's
// tests, fuzz seeds and benchmarks.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Builds result-list markup in two layouts from one set of card fields. Card2026 and Card2022 each
// assemble an item from the link, tracking-parameter, price-block and icon helpers. TodayPage
// wraps any number of finished cards in a page with count tabs and optional padding. The two forms
// differ in line breaks, link host, where the time, seller and first icon go, and whether a
// missing buy-now price shows as "-". All strings are placed into the markup as given, with no
// escaping.
struct TodayCardFields
{
    std::string id = "s1238539612";
    std::string titleAttribute = "ニコン Z6 &amp; 24-70mm キット"; // as written in the attribute
    std::string imageBase = "https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/"
                            "dr000/auc0107/users/lotscope/i-img1200x900-1.jpg";
    int price = 3440;
    int buyNow = 30000; // 0: none
    std::string categoryPath = "0,23632,2084005082,2084261685";
    std::string seller = "13unCMsQyTixBUEkMisEyFbiSjw9t"; // 2026: opaque ID; 2022: the Yahoo ID
    bool flea = false;
    std::string module = "aal";
    // currentFee is written both into the tracking parameters as cpsf and into the postage line;
    // buyNowFee goes only into the parameters.
    int currentFee = 230;
    int buyNowFee = 0;
    // bids is written only by Card2026, and only for non-flea cards.
    int bids = 11;
    std::string timeLeft = "1日";
    // Card2026 puts the first icon in the image link and the rest in the icons block; Card2022
    // puts all of them in the icons block.
    std::vector<std::pair<std::string, std::string>> icons = {{"freeShipping", "送料無料"}, {"new", "NEW"}};
};

inline std::string Yen(int value)
{
    // Groups digits in threes from the right. For 30000 the digits are "30000", and a comma goes
    // before index 2 because 5 - 2 = 3, giving "30,000円".
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped + "円";
}

inline std::string ItemLink(const TodayCardFields& card, bool form2022)
{
    // Flea items always link to the flea-market host, whichever form is asked for; otherwise the
    // form picks the auction host.
    if (card.flea)
        return "https://paypayfleamarket.yahoo.co.jp/item/" + card.id;
    return form2022 ? "https://page.auctions.yahoo.co.jp/jp/auction/" + card.id
                    : "https://auctions.yahoo.co.jp/jp/auction/" + card.id;
}

inline std::string ClParams(const TodayCardFields& card, const std::string& link)
{
    // Only the module, link name and the two fees vary; position, grat and end are fixed text.
    return "_cl_vmodule:" + card.module + ";_cl_link:" + link +
           ";_cl_position:1;cpsf:" + std::to_string(card.currentFee) + ";bnpsf:" + std::to_string(card.buyNowFee) +
           ";grat:95.1;end:1785679082;";
}

// 2022 shows "-" for a missing buy-now price; 2026 leaves the price out.
inline std::string PriceInfo(const TodayCardFields& card, const std::string& separator, bool showNoBuyNow)
{
    // For flea items the current price also serves as the buy-now price, so a flea card with a
    // positive price always shows one.
    const int buyNow = card.flea ? card.price : card.buyNow;
    return "<div class=\"Product__priceInfo\">" + separator +
           "<span class=\"Product__price\"><span class=\"Product__label\">現在</span><span "
           "class=\"Product__priceValue u-textRed\">" +
           Yen(card.price) + "</span></span>" + separator +
           (buyNow > 0 || showNoBuyNow
                ? "<span class=\"Product__price\"><span class=\"Product__label\">即決</span><span "
                  "class=\"Product__priceValue\">" +
                      (buyNow > 0 ? Yen(buyNow) : std::string("-")) + "</span></span>" + separator
                : std::string()) +
           "<p class=\"Product__postage\">＋送料" + std::to_string(card.currentFee) + "円</p>" + separator + "</div>";
}

// Starting at from lets Card2026 skip the icon it has already placed in the image link.
inline std::string Icons(const TodayCardFields& card, size_t from)
{
    std::string icons;
    for (size_t i = from; i < card.icons.size(); ++i)
        icons += "<span class=\"Product__icon Product__icon--" + card.icons[i].first + "\">" + card.icons[i].second +
                 "</span>";
    return icons;
}

// The 2026 form: each attribute on its own line.
inline std::string Card2026(const TodayCardFields& card)
{
    const std::string link = ItemLink(card, false);
    // The same attribute block is repeated on the image link and the title link. Its image URL
    // carries the full size query with &amp; written into the text.
    std::string attributes = "      data-auction-id=\"" + card.id + "\"\n      data-auction-title=\"" +
                             card.titleAttribute + "\"\n      data-auction-img=\"" + card.imageBase +
                             "?pri=l&amp;w=300&amp;h=300&amp;up=0&amp;nf_src=sy\"\n      data-auction-price=\"" +
                             std::to_string(card.price) + "\"\n      data-auction-category=\"2084261685\"\n" +
                             "      data-auction-isflea=\"" + (card.flea ? "1" : "0") + "\"\n";
    std::string text = "<li class=\"Product\">\n  <div class=\"Product__image\"> <a class=\"Product__imageLink "
                       "js-browseHistory-add js-rapid-override\"\n" +
                       attributes + "      data-cl-params=\"" + ClParams(card, "img") + "\"\n      href=\"" + link +
                       "\">\n    <img class=\"Product__imageData\" src=\"" + card.imageBase +
                       "?pri=l&amp;w=300\" alt=\"\" width=\"150\" height=\"150\" loading=\"lazy\">";
    if (!card.icons.empty())
        text += "   <span class=\"Product__icon Product__icon--" + card.icons[0].first + "\">" + card.icons[0].second +
                "</span>";
    text += "\n  </a></div>\n  <div class=\"Product__detail\">\n";
    // Flea cards get an empty bonus block with no ID, end time, category path or seller.
    if (card.flea) {
        text += "    <div class=\"Product__bonus\"></div>\n";
    } else {
        text += "    <div class=\"Product__bonus\"\n      data-auction-id=\"" + card.id +
                "\"\n      data-auction-endtime=\"1785679082\"\n      data-auction-buynowprice=\"" +
                std::to_string(card.buyNow) + "\"\n      data-auction-categoryidpath=\"" + card.categoryPath +
                "\"\n      data-auction-auc-seller-id=\"" + card.seller +
                "\"\n      data-auction-startprice=\"1\"></div>\n";
    }
    // PriceInfo gets showNoBuyNow false here, so a card with buyNow 0 has no buy-now entry at all.
    text += "    <h3 class=\"Product__title\"><a class=\"Product__titleLink js-browseHistory-add\"\n" + attributes +
            "      data-cl-params=\"" + ClParams(card, "title") + "\"\n      href=\"" + link + "\">" +
            card.titleAttribute + "</a></h3>\n    " + PriceInfo(card, "\n      ", false) + "\n";
    if (!card.flea) {
        text += "    <dl class=\"Product__otherInfo\">\n      <div class=\"Product__bidWrap\"><dt "
                "class=\"Product__label\"><img src=\"https://s.yimg.jp/images/auct/bid.svg\" alt=\"入札\"></dt><dd "
                "class=\"Product__bid\">" +
                std::to_string(card.bids) +
                "</dd></div>\n      <div class=\"Product__timeWrap\"><dt class=\"Product__label\"><img "
                "src=\"https://s.yimg.jp/images/auct/time.svg\" alt=\"残り\"></dt><dd class=\"Product__time\">" +
                card.timeLeft + "</dd></div>\n    </dl>\n";
    }
    // Icons start at index 1, since the first one sits in the image link.
    text += "    <div class=\"Product__icons\">" + Icons(card, 1) + "</div>\n  </div>\n</li>\n";
    return text;
}

// The 2022 form: every tag on one line, the time in the image block, the seller's Yahoo ID on the bonus.
inline std::string Card2022(const TodayCardFields& card)
{
    // 2022 auction links use the page host, and the attributes carry no category and a shorter
    // image query.
    const std::string link = ItemLink(card, true);
    const std::string attributes = " data-auction-id=\"" + card.id + "\" data-auction-title=\"" + card.titleAttribute +
                                   "\" data-auction-img=\"" + card.imageBase +
                                   "?pri=l&amp;w=300&amp;h=300\" data-auction-price=\"" + std::to_string(card.price) +
                                   "\" data-auction-isflea=\"" + (card.flea ? "1" : "0") + "\"";
    std::string text = "<li class=\"Product\">\n<div class=\"Product__image\">\n<a class=\"Product__imageLink\"" +
                       attributes + " data-cl-params=\"" + ClParams(card, "img") + "\" href=\"" + link +
                       "\">\n<img class=\"Product__imageData\" src=\"" + card.imageBase + "?pri=l&amp;w=300\">\n</a>\n";
    // The remaining time sits in the image block in this form, and only for auctions.
    if (!card.flea)
        text += "<span class=\"Product__time\">" + card.timeLeft + "</span>\n";
    text += "</div>\n<div class=\"Product__detail\">\n";
    if (card.flea)
        text += "<div class=\"Product__bonus\"></div>\n";
    else
        text += "<div class=\"Product__bonus\" data-auction-id=\"" + card.id + "\" data-auction-buynowprice=\"" +
                std::to_string(card.buyNow) + "\" data-auction-categoryidpath=\"" + card.categoryPath +
                "\" data-auction-sellerid=\"" + card.seller + "\"></div>\n";
    // showNoBuyNow true makes a missing buy-now price appear as "-". The title link carries no
    // tracking parameters in this form.
    text += "<h3 class=\"Product__title\"><a class=\"Product__titleLink\"" + attributes + " href=\"" + link + "\">" +
            card.titleAttribute + "</a></h3>\n" + PriceInfo(card, "\n", true) + "\n<div class=\"Product__icons\">" +
            Icons(card, 0) + "</div>\n</div>\n</li>\n";
    return text;
}

// A result page around the cards: head with styles and scripts, the tabs with the count, the
// cards, a footer. bulkBytes pads head and footer with script and navigation markup.
inline std::string TodayPage(const std::string& countText, const std::vector<std::string>& cards, size_t bulkBytes = 0)
{
    // One padding unit holds a script and a navigation item. It is repeated whole, so the padding
    // overshoots to the next multiple of its length.
    const std::string script =
        "<script>window.YAHOO=window.YAHOO||{};YAHOO.JP=YAHOO.JP||{};(function(){var a=document."
        "getElementsByTagName('script'),b=a.length;for(var i=0;i<b;i++){if(a[i].src){}}})();</script>\n"
        "<li class=\"Nav__item\"><a href=\"https://auctions.yahoo.co.jp/category/list/2084005082/\" "
        "data-cl-params=\"_cl_vmodule:nav;_cl_link:cat;_cl_position:1;\">カメラ、光学機器</a></li>\n";
    std::string bulk;
    // The padding is built to at least half of bulkBytes and inserted twice, in the head and
    // before the end of the body, so the page grows by about bulkBytes; 0 adds nothing.
    while (bulk.size() < bulkBytes / 2)
        bulk += script;
    // The first tab always shows a fixed count; countText goes only into the current tab.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>ヤフオク!</title>\n" + bulk +
        "</head>\n<body>\n<div class=\"Tab\"><ul class=\"Tab__items\">\n"
        "<li class=\"Tab__item\"><a href=\"#\">すべて<span class=\"Tab__subText\">9,999件</span></a></li>\n"
        "<li class=\"Tab__item Tab__item--current\"><a href=\"#\">オークション<span "
        "class=\"Tab__subText\">" +
        countText + "</span></a></li>\n</ul></div>\n<div class=\"Products\"><ul class=\"Products__items\">\n";
    // Cards are joined without separators, so each card must end with its own newline, as both
    // builders do.
    for (const std::string& card : cards)
        page += card;
    page += "</ul></div>\n" + bulk + "</body>\n</html>\n";
    return page;
}

} // namespace testsupport
