// Throughput of the auction item page scan over a realistic item page of about 300 KB: a head of
// meta and link tags, inline scripts with long JSON lines, indented navigation markup, the image
// list, the item table, a long description, payment, seller and bid dialog blocks, recommendation
// lists, and the shipments parameters near the end (where the scan stops).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/pages/DetailText.h"
#include "engine/pages/line2020/ItemPageParser.h"

namespace {

// Two spaces per level: depth 3 gives six.
std::string Indent(int depth)
{
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}

// Recommendation items are added until the page plus the fixed tail reaches targetBytes, so the
// result exceeds targetBytes by less than one item; if the fixed part alone already reaches it,
// none are added.
std::string RealisticItemPage(size_t targetBytes)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n";
    // 60 pairs of meta and link lines, the meta content in multibyte text.
    for (int i = 0; i < 60; ++i)
        page += "  <meta property=\"og:tag" + std::to_string(i) +
                "\" content=\"ヤフオク! 中古カメラ Nikon D750 ボディ 美品 シャッター回数少なめ 付属品多数\">\n"
                "  <link rel=\"preload\" href=\"https://s.yimg.jp/images/auc/pc/item/css/" +
                std::to_string(i) + ".css\" as=\"style\">\n";
    // Inline state: a few very long lines.
    for (int s = 0; s < 4; ++s) {
        // Four script lines of 600 keys each, long single lines that a line-based scan must pass
        // whole.
        page += "<script>window.__PRELOADED_STATE__ = {";
        for (int k = 0; k < 600; ++k)
            page += "\"key" + std::to_string(k) + "\":\"値 " + std::to_string(k) + " text\",";
        page += "\"end\":1};</script>\n";
    }
    page += "</head>\n<body>\n";
    // 120 navigation entries of four lines each at depths 3 and 4, leading spaces included.
    for (int i = 0; i < 120; ++i)
        page += Indent(3) +
                "<li class=\"Nav__item\"><a class=\"Nav__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
                std::to_string(2084000000 + i) + "/\">カテゴリ " + std::to_string(i) + "</a></li>\n" + Indent(3) +
                "<div class=\"Nav__sub\">\n" + Indent(4) + "<span>サブ</span>\n" + Indent(3) + "</div>\n";
    page += "    <div class=\"ProductImage\">\n      <ul class=\"ProductImage__images\">\n";
    // Ten images numbered 1 to 10; the check below needs the tenth image field, Image1 + 9,
    // filled.
    for (int i = 1; i <= 10; ++i)
        page +=
            "        <li class=\"ProductImage__image\">\n          <img "
            "src=\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/x/i-img1200x900-" +
            std::to_string(i) + ".jpg\" alt=\"画像" + std::to_string(i) +
            "\" width=\"600\" height=\"450\">\n        </li>\n";
    page += "      </ul>\n      <div class=\"ProductImage__footer\">\n      </div>\n    </div>\n";
    // Each value sits on a line of its own between the cell's tags, followed by a run of spaces
    // and （補足）.
    const char* labels[] = {"個数", "開始日時",       "終了日時",       "自動延長", "早期終了",
                            "返品", "入札者評価制限", "入札者認証制限", "開始価格", "オークションID"};
    page += "    <table class=\"ProductDetail__table\">\n";
    for (const char* label : labels)
        page += "      <tr>\n        <th class=\"ProductDetail__head\">" + std::string(label) +
                "</th>\n        <td class=\"ProductDetail__body\">\n          値 " + label +
                "                             （補足）\n        </td>\n      </tr>\n";
    // The condition row's value carries a link followed by plain text on the same line.
    page +=
        "      <tr>\n        <th class=\"ProductDetail__head\">状態</th>\n        <td class=\"ProductDetail__body\">\n"
        "          <a href=\"/help\">目立った傷や汚れなし</a>（詳細）\n        </td>\n      </tr>\n    </table>\n";
    page += "    <div class=\"ProductExplanation__commentBody\">\n";
    // 180 description lines, each with &nbsp; and &amp; entities and a closing <br>.
    for (int i = 0; i < 180; ++i)
        page += "      <p>ご覧いただきありがとうございます。&nbsp;動作確認済みです &amp; 付属品あり。  行 " +
                std::to_string(i) + "</p><br>\n";
    // The description ends with an HTML comment before the closing div.
    page += "      <!-- /commentBody -->\n    </div>\n";
    page += "    <div class=\"ProductProcedure__items\">\n      <ul>\n"
            "        <li class=\"ProductProcedure__item\">\n          <span class=\"ProductProcedure__icon\"></span>\n"
            "          <span>\n            Yahoo!かんたん決済\n          </span>\n        </li>\n"
            "        <li class=\"ProductProcedure__subItem\">銀行振込</li>\n      </ul>\n    </div>\n";
    page += "    <div class=\"Seller__ratingCount\">\n      <a "
            "href=\"https://auctions.yahoo.co.jp/rating\">12,345</a>\n    </div>\n"
            "    <div class=\"Seller__ratingRatio\">\n      <span>99.8%</span>\n    </div>\n";
    // Four subject and value pairs of the bid dialog, written as dt and dd lines.
    const char* dialog[][2] = {{"送料負担", "落札者"},
                               {"発送元", "東京都"},
                               {"海外発送", "対応しません"},
                               {"発送開始", "支払い手続きから1～2日で発送"}};
    for (const auto& row : dialog)
        page += "      <dt class=\"BidModal__subject\">" + std::string(row[0]) +
                "</dt>\n      <dd class=\"BidModal__value\">" + row[1] + "</dd>\n";
    // Recommendations fill the rest of the page before the shipments parameters.
    std::string tail = "    <div id=\"shipping\"\n      data-eappid=\"dj00aiZpPWx0c2NvcGUmcz1jb25zdW1lcnNlY3JldA--\"\n"
                       "      data-prefCode=\"13\"\n    >\n    </div>\n  </body>\n</html>\n";
    // i numbers each item's link, image and title.
    for (int i = 0; page.size() + tail.size() < targetBytes; ++i)
        page += Indent(4) + "<li class=\"Recommend__item\">\n" + Indent(5) +
                "<a class=\"Recommend__link\" href=\"https://page.auctions.yahoo.co.jp/jp/auction/r" +
                std::to_string(i) +
                "\" data-cl-params=\"_cl_vmodule:rcmd;_cl_link:item;_cl_position:" + std::to_string(i) + "\">\n" +
                Indent(6) + "<img src=\"https://auctions.c.yimg.jp/thumb/r" + std::to_string(i) +
                ".jpg\" alt=\"おすすめ\">\n" + Indent(6) + "<span class=\"Recommend__title\">おすすめ商品 " +
                std::to_string(i) + "</span>\n" + Indent(6) + "<span class=\"Recommend__price\">1,980円</span>\n" +
                Indent(5) + "</a>\n" + Indent(4) + "</li>\n";
    return page + tail;
}

void BM_ScanItemPage(benchmark::State& state)
{
    const std::string page = RealisticItemPage(300 * 1024);
    // Split once outside the timed loop, so only the scan is measured.
    const web::PageLines lines = engine::detail::SplitLines(page);
    // Never set, so each scan runs to its own end.
    const std::atomic<bool> stop{false};
    engine::ItemRecord record;
    for (auto _ : state) {
        // Each pass starts from an empty record, so the check after the loop sees only what the
        // last scan filled.
        record.Clear();
        engine::ItemPageScan scan = engine::ScanItemPage(lines, record, stop);
        benchmark::DoNotOptimize(scan);
        benchmark::DoNotOptimize(record);
    }
    // Any of the three fields left empty marks the run as failed instead of reporting a time for a
    // scan that found nothing.
    if (record[engine::Quantity].empty() || record[engine::Description].empty() || record[engine::Image1 + 9].empty())
        state.SkipWithError("the page did not fill the expected fields");
    // Bytes are counted over the whole page.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
    // The number of lines SplitLines made of the page.
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ScanItemPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
