// Reading a 140 KB item page of today's layout: about 40 KB of markup (head, navigation, the
// element-id blocks) around a 100 KB __NEXT_DATA__ document that holds the item (ten images, a
// long description, payment and seller objects) beside the other state a Next.js page carries
// (recommendations, navigation, translations). Compared: the whole read into the record
// (simdjson DOM), and the document parse alone with simdjson and with nlohmann-json, each
// followed by the same walk to the item and a few values.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "engine/ItemRecord.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/pages/today/TodayPage.h"

namespace {

std::string ItemJson()
{
    // Ten image objects numbered 1 to 10, with a comma before each but the first.
    std::string images;
    for (int i = 1; i <= 10; ++i)
        images +=
            std::string(i > 1 ? "," : "") +
            R"({"image":"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/abc/i-img1200x900-17000000)" +
            std::to_string(i) + R"(.jpg","width":1200,"height":900})";
    std::string description;
    // 120 repetitions of text holding "&amp;" and "<BR>" make a long description string inside the
    // JSON.
    for (int i = 0; i < 120; ++i)
        description += "ご覧いただきありがとうございます。動作確認済みです。付属品 &amp; 元箱あり。<BR>行 " +
                       std::to_string(i) + "<BR>";
    return R"({"auctionId":"w1190000001","title":"Nikon D750 ボディ 美品 シャッター回数少なめ","quantity":1,)"
           R"("startTime":"2026-07-20T21:00:00+09:00","endTime":"2026-07-27T00:58:02+09:00",)"
           R"("isAutomaticExtension":true,"isEarlyClosing":false,"itemReturnable":{"allowed":false,"comment":""},)"
           R"("isBidderRestrictions":true,"isBidCreditRestrictions":false,"initPrice":1,"price":3440,)"
           R"("bidorbuy":30000,"bids":11,"descriptionHtml":")" +
           description +
           R"(","description":["ご覧いただきありがとうございます。"],"conditionName":"目立った傷や汚れなし",)"
           R"("payment":{"easyPayment":{"isCreditCard":true,"isPayPay":true,"isNetBank":true},)"
           R"("bankPaymentMethods":[],"otherPaymentMethods":[]},"chargeForShipping":"winner",)"
           R"("isWorldwideDelivery":false,"shipScheduleName":"支払い手続きから2～3日で発送",)"
           R"("seller":{"aucUserId":"13unCMsQyTixBUEkMisEyFbiSjw9t","listUrl":"https://auctions.yahoo.co.jp/seller/13unCMsQyTixBUEkMisEyFbiSjw9t",)"
           R"("location":{"prefecture":"東京都"},"rating":{"summary":346,"goodRating":"95.1%"}},"img":[)" +
           images +
           R"(],"category":{"path":[{"id":0,"name":"オークション"},{"id":23632,"name":"家電、AV、カメラ"},)"
           R"({"id":2084261685,"name":"デジタルカメラ"}]},"status":"open","leftTime":3600})";
}

std::string TodayItemPage(size_t targetBytes)
{
    // The item sits at props/pageProps/initialState/item/detail/item, the path that both
    // parse-only benchmarks look up.
    std::string state = R"({"props":{"pageProps":{"initialState":{"item":{"detail":{"item":)" + ItemJson() +
                        R"(}},"recommend":{"items":[)";
    // 470 recommended items with ids from r1000000000 and titles ending in their index;
    // DamagedPage finds the title ending in 100, which occurs once because no index here starts
    // with 100 except 100 itself.
    for (int i = 0; i < 470; ++i)
        state +=
            std::string(i ? "," : "") + R"({"auctionId":"r)" + std::to_string(1000000000 + i) +
            R"(","title":"おすすめ商品 )" + std::to_string(i) +
            R"(","price":1980,"imageUrl":"https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/r.jpg?w=300","bids":0,"isFreeShipping":false})";
    state +=
        R"(]}}}},"page":"/jp/auction/[auctionId]","query":{"auctionId":"w1190000001"},"buildId":"b","isFallback":false})";
    std::string page = "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">\n";
    for (int i = 0; i < 50; ++i)
        page += "<link rel=\"preload\" href=\"/_next/static/chunks/" + std::to_string(i) +
                "-a1b2c3d4e5f6.js\" as=\"script\"><meta property=\"og:x" + std::to_string(i) +
                "\" content=\"ヤフオク! Nikon D750\">\n";
    page += "</head><body><div id=\"__next\">";
    std::string tail = "</div><script id=\"__NEXT_DATA__\" type=\"application/json\">" + state +
                       "</script><script src=\"/_next/static/chunks/main.js\"></script></body></html>\n";
    // Filler rows bring markup plus tail up to targetBytes, so the page lands at or just over 140
    // KB.
    for (int i = 0; page.size() + tail.size() < targetBytes; ++i)
        page += "<div class=\"sc-a1b2c3-" + std::to_string(i) + " gHjKlm\"><span class=\"sc-x\">項目 " +
                std::to_string(i) + "</span><a href=\"https://auctions.yahoo.co.jp/category/list/" +
                std::to_string(2084000000 + i) + "/\">カテゴリ</a></div>\n";
    return page + tail;
}

const std::string& Page()
{
    // Built once on first use and shared by every benchmark in this file, including DamagedPage's
    // copy.
    static const std::string page = TodayItemPage(140 * 1024);
    return page;
}

// Every benchmark reports bytes over the whole page, even the parse-only ones, so their rates can
// be set against each other directly.
void Report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Page().size()));
    state.counters["page_bytes"] = static_cast<double>(Page().size());
    state.counters["document_bytes"] = static_cast<double>(engine::FindNextData(Page()).size());
}

void BM_ReadTodayItemPage(benchmark::State& state)
{
    engine::ItemRecord record;
    for (auto _ : state) {
        // The record is cleared on each pass, so each read fills it from empty.
        record.Clear();
        engine::TodayItemPage read = engine::ReadTodayItemPage(Page(), record);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(record);
    }
    engine::ItemRecord check;
    // The check reads a fresh record after the loop and looks for the slot nine past Image1 (the
    // tenth image) and the description.
    if (!engine::ReadTodayItemPage(Page(), check).recognised || check[engine::Image1 + 9].empty() ||
        check[engine::Description].empty())
        state.SkipWithError("the page did not fill the expected fields");
    Report(state);
}
BENCHMARK(BM_ReadTodayItemPage)->Unit(benchmark::kMicrosecond);

// The same page with one bad value in a recommended item's title: a title cut inside an emoji (a
// lone surrogate escape). A strict parse fails; the reader repairs the document and reads it again.
const std::string& DamagedPage()
{
    static const std::string page = [] {
        std::string text = Page();
        const size_t title = text.find("おすすめ商品 100");
        text.insert(title, "\\ud83d");
        return text;
    }();
    return page;
}

void BM_ReadTodayItemPageOneBadValue(benchmark::State& state)
{
    engine::ItemRecord record;
    for (auto _ : state) {
        record.Clear();
        engine::TodayItemPage read = engine::ReadTodayItemPage(DamagedPage(), record);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(record);
    }
    engine::ItemRecord check;
    if (!engine::ReadTodayItemPage(DamagedPage(), check).recognised || check[engine::Description].empty())
        state.SkipWithError("the damaged page was not read");
    Report(state);
}
BENCHMARK(BM_ReadTodayItemPageOneBadValue)->Unit(benchmark::kMicrosecond);

void BM_ParseSimdjson(benchmark::State& state)
{
    // Finding the document and constructing the parser both happen inside the loop, so each pass
    // also pays for the search and the parser's allocation.
    for (auto _ : state) {
        const std::string_view json = engine::FindNextData(Page());
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // The third argument lets simdjson copy the input into a padded buffer, since a view into
        // the page carries no padding past its end.
        if (parser.parse(json.data(), json.size(), true).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("not parsed");
            break;
        }
        simdjson::dom::element item;
        std::string_view title;
        int64_t price = 0;
        // Looks up the item with a JSON Pointer, then its title as a string and its price as a
        // 64-bit integer; any failure ends the run as an error.
        if (root.at_pointer("/props/pageProps/initialState/item/detail/item").get(item) != simdjson::SUCCESS ||
            item["title"].get(title) != simdjson::SUCCESS || item["price"].get(price) != simdjson::SUCCESS) {
            state.SkipWithError("no item");
            break;
        }
        benchmark::DoNotOptimize(title);
        benchmark::DoNotOptimize(price);
    }
    Report(state);
}
BENCHMARK(BM_ParseSimdjson)->Unit(benchmark::kMicrosecond);

void BM_ParseNlohmann(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string_view json = engine::FindNextData(Page());
        // With no callback and exceptions turned off, a failed parse returns a discarded value
        // rather than throwing, which is checked next.
        const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
        if (root.is_discarded()) {
            state.SkipWithError("not parsed");
            break;
        }
        // Walks the same path by object keys as the simdjson variant, so both benchmarks finish
        // with the same small amount of work.
        const nlohmann::json& item = root["props"]["pageProps"]["initialState"]["item"]["detail"]["item"];
        // get_ref returns a reference to the stored string, so reading the title copies nothing.
        const std::string& title = item["title"].get_ref<const std::string&>();
        const int64_t price = item["price"].get<int64_t>();
        benchmark::DoNotOptimize(title);
        benchmark::DoNotOptimize(price);
    }
    Report(state);
}
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
