// Hand-made closed search pages (落札相場): a Next.js page whose embedded document lists sold items
// in the shape of a seller's list, for the reader's tests, fuzz seeds and benchmarks.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ClosedItemFields
{
    std::string id = "k1190000101";
    std::string title = "Nikon F3 アイレベル \"美品\"";
    std::string price = "12000"; // raw JSON text; empty: no "price" key at all
    std::string buyNow = "null"; // raw JSON text
    std::string bids = "5";      // raw JSON text
    std::string start = "2026-07-25T20:00:00+09:00";
    std::string end = "2026-08-01T22:17:22+09:00";
    std::string image = "https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/"
                        "auc0101/users/lotscope/c-101.jpg?pri=l&w=300&h=300&up=0";
    bool flea = false;
    std::string seller = "camera_seller";
};

inline std::string JsonText(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

inline std::string ClosedItemJson(const ClosedItemFields& f)
{
    std::string json = "{\"auctionId\":" + JsonText(f.id) + ",\"title\":" + JsonText(f.title);
    if (!f.price.empty())
        json += ",\"price\":" + f.price;
    json += ",\"buyNowPrice\":" + f.buyNow + ",\"bidCount\":" + f.bids + ",\"startTime\":" + JsonText(f.start) +
            ",\"endTime\":" + JsonText(f.end) + ",\"imageUrl\":" + JsonText(f.image) +
            ",\"categoryPath\":[{\"id\":0,\"name\":\"オークション\"},{\"id\":23632,\"name\":\"家電、AV、カメラ\"},"
            "{\"id\":2084261686,\"name\":\"フィルムカメラ\"}],\"itemCondition\":\"USED20\",\"isFleamarketItem\":" +
            std::string(f.flea ? "true" : "false") +
            ",\"isFreeShipping\":false,\"seller\":{\"userId\":" + JsonText(f.seller) + ",\"goodRating\":\"99.3%\"}}";
    return json;
}

// The document around the items; total is the raw totalResultsAvailable (empty: the items' count).
inline std::string ClosedDocument(const std::vector<std::string>& items, std::string total = {})
{
    if (total.empty())
        total = std::to_string(items.size());
    std::string list;
    for (const std::string& item : items) {
        if (!list.empty())
            list += ',';
        list += item;
    }
    return "{\"props\":{\"pageProps\":{\"initialState\":{\"search\":{\"items\":{\"listing\":{"
           "\"totalResultsAvailable\":" +
           total + ",\"items\":[" + list +
           "]}}}}}},\"page\":\"/closedsearch/closedsearch\",\"query\":{\"p\":\"F3\",\"va\":\"F3\",\"b\":\"1\","
           "\"n\":\"50\"},\"buildId\":\"b1\"}";
}

inline std::string ClosedPage(const std::string& document)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>落札相場</title></head><body>"
           "<div id=\"__next\"><h1>「F3」の落札相場</h1></div>\n<script id=\"__NEXT_DATA__\" "
           "type=\"application/json\">" +
           document + "</script>\n</body></html>\n";
}

} // namespace testsupport
