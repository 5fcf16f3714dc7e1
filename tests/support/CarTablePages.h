// Hand-made result pages of the car categories' table (div.a blocks with an a__title link, pri1
// prices, pri2 bids and time left, no announced count), for the reader's tests, fuzz seeds and
// benchmarks. Written from the layout's description, one attribute group per line as the site's
// older templates write them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TodayPages.h"

namespace testsupport {

struct CarBlockFields
{
    std::string id = "v1216426850";
    std::string title = "スープラ 2.5 GTツインターボ 5速MT 車検R8年6月";
    std::string link; // empty: the item page address of id on the auction site's host
    bool withLink = true;
    std::string module = "aal"; // sfdu: a featured block at the top of the page
    std::string catId = "2084016664";
    std::string image = "https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/"
                        "dr000/auc0302/users/lotscope/i-car-1.jpg";
    std::string current = "3,080,000円"; // as the page shows it; empty: no pri1 list at all
    std::string buyNow;                  // empty: none shown
    std::string bids = "－";
    std::string timeLeft = "23時間";
    std::vector<std::string> labels; // spans in the block's foot beside the watch link
    // The table's other columns (諸費用, 走行距離, 年式, 出品地域, 修復歴) as the block shows them.
    std::string costs = "185,000円";
    std::string mileage = "8.6万km";
    std::string year = "1996(H8)";
    std::string region = "愛知県";
    std::string repairs = "なし";
};

inline std::string CarBlock(const CarBlockFields& car)
{
    const std::string link = car.link.empty() ? "https://auctions.yahoo.co.jp/jp/auction/" + car.id : car.link;
    const std::string params = "_cl_vmodule:" + car.module + ";_cl_link:title;_cl_position:1;catid:" + car.catId +
                               ";cid:" + car.id + ";st:1771191554;end:1771772618;";
    std::string block = "<div class=\"a cf\">\n";
    if (car.module == "sfdu")
        block += "  <div class=\"a__rank\">注目度 No.1</div>\n";
    block += "  <div class=\"a__title\"><h3>";
    if (car.withLink)
        block += "<a href=\"" + link + "\"\n      data-cl-params=\"" + params + "\">\n      " + car.title + "</a>";
    else
        block += car.title;
    block += "</h3></div>\n  <div class=\"i\"><table class=\"th\"><tbody><tr><td><a href=\"" + link +
             "\" data-cl-params=\"_cl_vmodule:" + car.module + ";_cl_link:img;\"><img src=\"" + car.image +
             "?pri=l&amp;w=300&amp;h=300&amp;up=0&amp;nf_src=sy\" alt=\"" + car.title +
             "\" width=\"134\" height=\"100\"></a></td></tr></tbody></table></div>\n";
    if (!car.current.empty()) {
        block += "  <dl class=\"pri1\"><dt class=\"pr\">現在</dt><dd>" + car.current + "</dd>";
        if (!car.buyNow.empty())
            block += "<dt class=\"bn\">即決</dt><dd>" + car.buyNow + "</dd>";
        block += "</dl>\n";
    }
    block += "  <dl class=\"pri2\"><dt class=\"bi\">入札</dt><dd>" + car.bids + "</dd><dt class=\"rem\">残り</dt><dd>" +
             car.timeLeft + "</dd></dl>\n";
    block += "  <ul class=\"s\"><li class=\"s__cost\">" + car.costs + "</li><li class=\"s__km\">" + car.mileage +
             "</li><li class=\"s__year\">" + car.year + "</li><li class=\"s__area\">" + car.region +
             "</li><li class=\"s__repair\">" + car.repairs + "</li></ul>\n";
    block += "  <p class=\"ft\"><a class=\"wl\" href=\"https://auctions.yahoo.co.jp/watchlist/add?aID=" + car.id +
             "&amp;.crumb=abc123\" data-cl-params=\"_cl_vmodule:" + car.module + ";_cl_link:watch;\">ウォッチ</a>";
    for (const std::string& label : car.labels)
        block += " <span class=\"ic\">" + label + "</span>";
    block += "</p>\n</div>\n";
    return block;
}

// A car table page: head, the header row of the sort columns, the blocks, a footer. bulkBytes pads
// head and footer with script and navigation markup.
inline std::string CarTablePage(const std::vector<std::string>& blocks, size_t bulkBytes = 0)
{
    const std::string script =
        "<script>window.YAHOO=window.YAHOO||{};YAHOO.JP=YAHOO.JP||{};(function(){var a=document."
        "getElementsByTagName('script'),b=a.length;for(var i=0;i<b;i++){if(a[i].src){}}})();</script>\n"
        "<li class=\"Nav__item\"><a href=\"https://auctions.yahoo.co.jp/category/list/26360/\" "
        "data-cl-params=\"_cl_vmodule:nav;_cl_link:cat;_cl_position:1;\">中古車・新車</a></li>\n";
    std::string bulk;
    while (bulk.size() < bulkBytes / 2)
        bulk += script;
    std::string page = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n"
                       "<title>「スープラ」の検索結果 - ヤフオク!</title>\n"
                       "<style>.a{padding:8px}.a__title h3{font-size:14px}.pri1 dd{color:#c00}</style>\n" +
                       bulk +
                       "</head>\n<body>\n<div id=\"wrapper\">\n"
                       "<div class=\"ListHeadline\"><ul class=\"ListHeadline__items\">"
                       "<li class=\"ListHeadline__item\">現在価格</li><li class=\"ListHeadline__item\">即決価格</li>"
                       "<li class=\"ListHeadline__item\">諸費用</li><li class=\"ListHeadline__item\">走行距離</li>"
                       "<li class=\"ListHeadline__item\">年式</li><li class=\"ListHeadline__item\">出品地域</li>"
                       "<li class=\"ListHeadline__item\">修復歴</li><li class=\"ListHeadline__item\">入札</li>"
                       "<li class=\"ListHeadline__item\">残り</li></ul></div>\n<div id=\"list01\">\n";
    for (const std::string& block : blocks)
        page += block;
    page +=
        "</div>\n<div id=\"footer\"><ul>\n" + bulk + "</ul><p>© LY Corporation</p></div>\n</div>\n</body>\n</html>\n";
    return page;
}

} // namespace testsupport
