// Reading the side bar of one category listing of about 800 KB in today's layout: a head with inline
// state, the filter blocks of the side bar (brands, prices, the category block with 13 children and
// 5 related categories), and 50 result cards with their attributes on lines of their own.
#include <benchmark/benchmark.h>

#include <string>

#include "category/CategorySideBar.h"

namespace {

// One result card of at least 15,500 bytes: the same block of data attributes appears three times
// (image link, bonus block, title link) and icon rows pad the rest, so 50 cards make up roughly
// 775 KB of the page.
std::string Card(int n)
{
    // n = 1 gives k1000000001, so each card's id and auction links differ.
    const std::string id = "k" + std::to_string(1000000000 + n);
    const std::string data =
        "\n    data-auction-id=\"" + id +
        "\"\n    data-auction-title=\"Nikon D750 ボディ 美品 シャッター回数少なめ &amp; 付属品多数 " +
        std::to_string(n) +
        "\"\n    data-auction-img=\"https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images/"
        "dr000/auc0101/users/x/i-img1200x900-" +
        std::to_string(n) + ".jpg?pri=l&amp;w=300&amp;h=300\"\n    data-auction-price=\"" + std::to_string(3000 + n) +
        "\"\n    data-auction-category=\"2084261685\"\n"
        "    data-auction-isflea=\"0\"\n    data-cl-params=\"_cl_vmodule:aal;_cl_link:img;"
        "_cl_position:" +
        std::to_string(n) + ";cpsf:230;bnpsf:0;grat:95.1;end:1785679082;\"\n";
    std::string card =
        "<li class=\"Product\">\n  <div class=\"Product__image\"> <a class=\"Product__imageLink\"" + data +
        "    href=\"https://auctions.yahoo.co.jp/jp/auction/" + id +
        "\">\n    <img class=\"Product__imageData\" src=\"x.jpg\">\n  </a></div>\n"
        "  <div class=\"Product__detail\">\n    <div class=\"Product__bonus\"" +
        data +
        "    data-auction-endtime=\"1785679082\" data-auction-categoryidpath=\"0,23632,23636,2084261685\">"
        "</div>\n    <h3 class=\"Product__title\"><a class=\"Product__titleLink\"" +
        data + "    href=\"https://auctions.yahoo.co.jp/jp/auction/" + id + "\">Nikon D750</a></h3>\n";
    // The rest of a card on today's pages: price, postage, bids, icons, and the hidden menus.
    while (card.size() < 15500)
        card += "    <div class=\"Product__icons\"><span class=\"Product__icon Product__icon--freeShipping\">送料無料"
                "</span><span class=\"Product__icon Product__icon--new\">NEW</span></div>\n";
    return card + "  </div>\n</li>\n";
}

// A child link of the category block; related adds the 関連カテゴリ mark inside the anchor.
std::string CategoryLink(int code, const std::string& name, int position, bool related)
{
    return "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
           std::to_string(code) +
           "/?p=x&amp;auccat=23336&amp;fr=auc_cat\"\n    data-cl-params=\"_cl_vmodule:arwc;"
           "_cl_link:c;_cl_position:" +
           std::to_string(position) + ";\">" + name +
           (related ? "<span class=\"Filter__related\">関連カテゴリ</span>" : "") + "</a></li>\n";
}

// The side bar before the result cards, or (sideBarLast) after them, where the scan for it reads the
// whole page first.
std::string ListingPage(bool sideBarLast)
{
    // The head carries one script line of 1500 keys, about 30 KB to pass before the body begins.
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<script>var pageData = {";
    for (int k = 0; k < 1500; ++k)
        page += "\"key" + std::to_string(k) + "\":\"値 " + std::to_string(k) + "\",";
    page += "\"end\":1};</script>\n</head>\n<body>\n<div id=\"wrapper\">\n";
    std::string cards = "<ul class=\"Products__items\">\n";
    for (int n = 1; n <= 50; ++n)
        cards += Card(n);
    cards += "</ul>\n";
    // With sideBarLast the 50 cards come before the side bar, so a reader must pass about 775 KB
    // before any filter block.
    if (sideBarLast)
        page += cards;
    page += "<aside class=\"Sidebar\">\n";
    // Three filter blocks of 30 search links each, using the same item and link classes as the
    // category block but another data-name.
    for (const char* filter : {"brand", "price", "condition"}) {
        page += "<div class=\"Filter js-expand\" data-name=\"" + std::string(filter) +
                "\">\n<ul class=\"Filter__items\">\n";
        for (int i = 0; i < 30; ++i)
            page += "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/search/"
                    "search?brand_id=" +
                    std::to_string(100000 + i) + "\">ブランド " + std::to_string(i) + "</a></li>\n";
        page += "</ul>\n</div>\n";
    }
    // The category block: the current category as a bold span with its count, then a nested list
    // of its child links.
    page +=
        "<div class=\"Filter js-expand\" data-name=\"category\">\n<header class=\"Filter__header\">カテゴリ</header>\n"
        "<ul class=\"Filter__items\"><li class=\"Filter__item\"><span class=\"Filter__link u-textBold\">コンピュータ"
        "<span class=\"Filter__count\">(687,447)</span></span>\n<ul class=\"Filter__items\">\n";
    // 18 links, where i % 4 == 0 marks positions 4, 8, 12 and 16 as related; the 14 checked for
    // below is the number of links without that mark.
    for (int i = 1; i <= 18; ++i)
        page += CategoryLink(2084039700 + i, "子カテゴリ " + std::to_string(i), i, i % 4 == 0);
    page += "</ul>\n</li></ul>\n</div>\n</aside>\n";
    if (!sideBarLast)
        page += cards;
    return page + "</div>\n</body>\n</html>\n";
}

void BM_ReadCategorySideBar(benchmark::State& state)
{
    const std::string page = ListingPage(state.range(0) != 0);
    size_t children = 0;
    for (auto _ : state) {
        auto sideBar = category::ReadCategorySideBar(page);
        // An empty result counts as no children, so a failed read trips the check after the loop.
        children = sideBar ? sideBar->size() : 0;
        benchmark::DoNotOptimize(sideBar);
    }
    // Only the last iteration's count is checked; every iteration reads the same page.
    if (children != 14)
        state.SkipWithError("the side bar was not read");
    state.counters["page_KB"] = static_cast<double>(page.size()) / 1024.0;
    // Throughput is counted over the whole page, whichever side the side bar is on.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
// Arg 0 puts the side bar before the cards, Arg 1 after them.
BENCHMARK(BM_ReadCategorySideBar)->ArgName("sideBarLast")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
