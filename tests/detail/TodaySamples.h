// Hand-made documents of today's item page, seller list and flea-market page, and the HTML around
// an embedded __NEXT_DATA__ document, shared by the reader tests and the fuzz seeds.
#pragma once

#include <string>
#include <string_view>

namespace todaysample {

// Page wraps the JSON, unescaped, in a page that has a decoy heading and a later script without
// the id. A reader must therefore pick the id-tagged script and stop at its first closing tag.
inline std::string Page(std::string_view json)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>t</title></head><body>"
           "<div id=\"__next\"><h1 id=\"itemTitle\">x</h1></div>\n<script id=\"__NEXT_DATA__\" "
           "type=\"application/json\">" +
           std::string(json) + "</script>\n<script>self.__next_f=[]</script></body></html>\n";
}

// An open auction with a buy-it-now price, under props.pageProps.
inline const std::string kItem = R"({"auctionId":"w1190000001","title":"Nikon D750 ボディ \"美品\"","quantity":1,
"startTime":"2026-07-20T21:00:00+09:00","endTime":"2026-07-27T00:58:02+09:00",
"isAutomaticExtension":true,"isEarlyClosing":false,
"itemReturnable":{"allowed":false,"comment":"ノークレームで\nお願いします"},
"isBidderRestrictions":true,"isBidCreditRestrictions":false,
"initPrice":1,"price":3440,"bidorbuy":30000,"bids":11,
"descriptionHtml":"<p>ご覧いただき&nbsp;ありがとう</p>動作確認済み<BR>付属品 &amp; 元箱  あり<br/>\n<b>以上</b>",
"description":["ご覧いただき"],
"conditionName":"目立った傷や汚れなし（詳細は説明欄）",
"payment":{"easyPayment":{"isCreditCard":true,"isPayPay":true,"isNetBank":false},
 "bankPaymentMethods":[{"name":"銀行振込"}],"otherPaymentMethods":["現金書留"]},
"chargeForShipping":"winner","isWorldwideDelivery":false,"shipScheduleName":"支払い手続きから2～3日で発送",
"seller":{"aucUserId":"2mXqLotsCopeSellerToday01aB","listUrl":"https://auctions.yahoo.co.jp/seller/2mXqLotsCopeSellerToday01aB",
 "location":{"prefecture":"東京都"},"rating":{"summary":12346,"goodRating":"95.1%"}},
"img":[{"image":"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/t-1190000001-1.jpg"},
 {"image":"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/t-1190000001-2.jpg"}],
"category":{"path":[{"id":0,"name":"オークション"},{"id":23632,"name":"家電、AV、カメラ"},{"id":2084261685,"name":"デジタルカメラ"}]},
"status":"open","leftTime":3600})";

// ItemDocument nests an item under props.pageProps.initialState.item.detail.item, beside page and
// buildId, which is the first document path. The default is kItem, and tests pass edited copies of
// it through Replaced.
inline std::string ItemDocument(std::string_view item = kItem)
{
    return R"({"props":{"pageProps":{"initialState":{"item":{"detail":{"item":)" + std::string(item) +
           R"(}}}}},"page":"/jp/auction/[id]","buildId":"b1"})";
}

// The three items each differ from one another. Item 0 has every field, including buy-now,
// shipping and store flags. Item 1 has a null buyNowPrice and a shorter category path. Item 2
// lacks buyNowPrice and seller and has an empty path. totalResultsAvailable matches the number of
// items, and the tests rewrite it to check the cap. The user rating block sits beside search.
inline const std::string kSellerList = R"({"props":{"pageProps":{"initialState":{
"user":{"seller":{"rating":{"total":1234,"goodRatio":0.993}}},
"search":{"items":{"listing":{"totalResultsAvailable":3,"items":[
 {"auctionId":"w1190000011","title":"Canon AE-1 & 50mm","price":81000,"buyNowPrice":90000,"bidCount":4,
  "startTime":"2026-07-26T13:00:00+09:00","endTime":"2026-07-29T13:30:00+09:00","initPriceNoTax":1000,
  "imageUrl":"https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/s-11.jpg?pri=l&w=300&h=300",
  "categoryPath":[{"id":0,"name":"オークション"},{"id":23632,"name":"家電、AV、カメラ"},{"id":2084261685,"name":"フィルムカメラ"}],
  "itemCondition":"USED20","isFreeShipping":true,"currentPriceShippingFee":0,"prefectureCode":13,
  "isFleamarketItem":false,"isShoppingItem":false,"seller":{"userId":"x","goodRating":"99.3%","isStore":true}},
 {"auctionId":"w1190000012","title":"OLYMPUS PEN-F","price":5000,"buyNowPrice":null,"bidCount":0,
  "startTime":"2026-07-01T09:00:00+09:00","endTime":"2026-07-27T17:05:00+09:00",
  "imageUrl":"https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/s-12.jpg?pri=l",
  "categoryPath":[{"id":0,"name":"オークション"},{"id":2084261685,"name":"フィルムカメラ"}],
  "itemCondition":"NEW","isFreeShipping":false,"seller":{"isStore":false}},
 {"auctionId":"w1190000013","title":"Nikon FM2","price":12000,"bidCount":2,
  "startTime":"2026-07-10T09:00:00+09:00","endTime":"2026-07-27T12:10:30+09:00",
  "imageUrl":"https://auc-pctr.c.yimg.jp/i/auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/s-13.jpg",
  "categoryPath":[],"itemCondition":"USED10"}
]}}}}}}})";

// The item lies under props.initialState without pageProps. Its delivery schedule uses a wave
// dash, and the document has no description field.
inline const std::string kFleaDocument = R"({"props":{"initialState":{"itemDetail":{"item":{
"id":"z9190000001","title":"FUJIFILM X100V",
"images":[{"url":"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/ft-1.jpg"},
 {"url":"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/ft-2.jpg"}],
"condition":{"name":"未使用に近い"},"prefecture":{"name":"大阪府"},"deliverySchedule":{"name":"1〜2日で発送"}}}}}})";

} // namespace todaysample
