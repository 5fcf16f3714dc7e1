// Detailed runs through Execute against the loopback site: every address requested in order, every
// byte of the 41-column CSV file and the numbered image files.
#include <gtest/gtest.h>

#include <vector>

#include "DetailSiteSupport.h"
#include "engine/run/Worker.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace {

using namespace detailtest;

const std::string kSite = "auctions.yahoo.co.jp";

// Column titles in output order; AuctionRow and rowD write their values at these indices: 0 ID, 1
// title, 7 quantity, 15 start price, 17 description, 18 condition, 24 shipping cost, 28 seller
// page, 29 to 38 images, 39 page URL and 40 fetch stamp.
const char* const kDetailedHeader[41] = {
    "オークションID", "商品名",         "カテゴリ",       "現在価格",       "即決価格",        "出品形態・落札条件等",
    "入札数",         "個数",           "開始日時",       "終了日時",       "自動延長",        "早期終了",
    "返品有無",       "入札者評価制限", "入札者認証制限", "開始価格",       "残り日数",        "商品説明",
    "商品の状態",     "支払い方法",     "送料負担",       "発送元",         "海外発送",        "発送日までの日数",
    "送料",           "出品者ID",       "総合評価",       "良い評価の割合", "出品者ページURL", "画像URL1",
    "画像URL2",       "画像URL3",       "画像URL4",       "画像URL5",       "画像URL6",        "画像URL7",
    "画像URL8",       "画像URL9",       "画像URL10",      "ページURL",      "取得日時",
};

// One CSV line of 41 values (UTF-8), each quoted, CR LF at the end.
std::string CsvLine(const std::vector<std::string>& values)
{
    // A row of the wrong width still produces a line, so this check is what catches a miscounted
    // expected row.
    EXPECT_EQ(values.size(), 41u);
    std::string line;
    for (size_t i = 0; i < values.size(); ++i)
        line += (i > 0 ? ",\"" : "\"") + values[i] + "\"";
    return line + "\r\n";
}

std::string HeaderLine()
{
    // The header goes through the same CsvLine as the data rows, so it is quoted and ends in CR LF
    // as well.
    return CsvLine(std::vector<std::string>(std::begin(kDetailedHeader), std::end(kDetailedHeader)));
}

// One search result as the result page shows it; ResultBlock writes it into the page and the
// expected rows read it back.
struct Listed
{
    std::string id;
    std::string pageUrl;
    std::string thumbnail;
    std::string title;
};

// The row of an auction item whose page is ItemPage(id, images, "落札者").
std::vector<std::string> AuctionRow(const Listed& item, const std::vector<std::string>& images,
                                    const std::string& shippingCost, const std::string& sellerId = "",
                                    const std::string& sellerPage = "")
{
    // Columns that neither the result page nor the item page fills stay empty.
    std::vector<std::string> row(41);
    row[0] = item.id;
    row[1] = item.title;
    row[7] = "1";
    // The fixed values from 60 to 73 are the ones ItemPage always writes. The description shows
    // its &amp; and &nbsp; decoded, and the condition keeps only the link text, without "（説明欄参照）".
    row[15] = "1,000円（税 0 円）";
    row[17] = "説明 " + item.id + " & 付属品 あり";
    row[18] = "未使用";
    row[19] = "銀行振込";
    row[20] = "落札者";
    row[21] = "東京都";
    row[22] = "対応しません";
    row[23] = "支払い手続きから1～2日で発送";
    row[24] = shippingCost;
    row[25] = sellerId;
    row[26] = "150";
    row[27] = "100%";
    row[28] = sellerPage;
    // The thumbnail from the result page is the first image. It stays only when the item page
    // lists no images, as for c300; otherwise images[0] replaces it.
    row[29] = item.thumbnail;
    // Up to ten images land in columns 29 to 38; more than ten would run into the page URL column.
    for (size_t k = 0; k < images.size(); ++k)
        row[29 + k] = images[k];
    row[39] = item.pageUrl;
    // kStamp matches what settings.fetchedAtStamp returns in SiteTest::SetUp, so the stamp column
    // is fixed.
    row[40] = kStamp;
    return row;
}

std::string ResultBlock(const Listed& item)
{
    // The thumbnail is written with "?pri=l&amp;w=300" after it, while the expected row holds the
    // bare thumbnail, so the listing parser must drop that suffix.
    return "<li class=\"Product\">\n"
           "<div class=\"Product__image\">\n"
           "<a class=\"Product__imageLink\"\n"
           "href=\"" +
           item.pageUrl +
           "\"\n"
           "data-auction-img=\"" +
           item.thumbnail +
           "?pri=l&amp;w=300\"\n"
           "data-auction-title=\"" +
           item.title +
           "\"\n"
           ">\n"
           "</a>\n"
           "</div>\n"
           "</li>\n";
}

std::string ResultPage(const std::string& count, const std::vector<Listed>& items)
{
    // The Tab__subText span carries the result count text, for example "4件" for four items.
    std::string page = "<!DOCTYPE html>\n<html lang=\"ja\">\n<body>\n<div class=\"Tab\">\n"
                       "<span class=\"Tab__subText\">" +
                       count + "</span>\n</div>\n<ul class=\"Products__items\">\n";
    for (const Listed& item : items)
        page += ResultBlock(item);
    return page + "</ul>\n</body>\n</html>\n";
}

class DetailRunTest : public SiteTest
{
  protected:
    // The checks right after this call read the CSV and the requests, so it must return only once
    // the run is over.
    void Execute() { engine::Execute(job, host, control, settings); }

    std::string Csv() const { return ReadFileBytes(job.outputPath); }

    // A clean end means the run is no longer marked running, ended as Done, removed its temporary
    // page file and reported its end to the host exactly once.
    void ExpectEndedCleanly()
    {
        EXPECT_FALSE(control.running.load());
        EXPECT_EQ(control.result.end, engine::RunEnd::Done);
        EXPECT_FALSE(web::FileExists(settings.tempPagePath));
        EXPECT_EQ(host.runEnds, 1);
    }
};

TEST_F(DetailRunTest, KeywordRunOverAuctionAndFleaMarketItems)
{
    auto auction = [](const std::string& id) {
        // Auction items live under kItemHost. Item d below uses kFleaHost, so the run sends it to
        // the flea-market page instead.
        return Listed{id, "https://" + kItemHost + "/jp/auction/" + id,
                      "https://" + kImageHost + "/thumb/" + id + ".jpg", "カメラ " + id};
    };
    const Listed a = auction("a100");
    const Listed b = auction("b200");
    const Listed c = auction("c300");
    const Listed d{"z400", "https://" + kFleaHost + "/item/z400", "https://" + kImageHost + "/thumb/z400.jpg",
                   "フリマ z400"};
    const std::string search = "/search/search?&va=x&s1=score2&mode=2";
    // The search target is the one the run builds from keyword "x" with detail on. Any other
    // target finds no page, and the request list below would differ.
    site.SetPage(kSite, search, {ResultPage("4件", {a, b, c, d})});

    const std::vector<std::string> imagesA = {"https://" + kImageHost + "/img/a100-1.jpg",
                                              "https://" + kImageHost + "/img/a100-2.jpg"};
    const std::vector<std::string> imagesB = {"https://" + kImageHost + "/img/b200-1.jpg"};
    site.SetPage(kItemHost, "/jp/auction/a100", {ItemPage("a100", imagesA, "落札者", "13", "appA")});
    site.SetPage(kItemHost, "/jp/auction/b200", {ItemPage("b200", imagesB, "落札者", "27", "appB")});
    site.SetPage(kItemHost, "/jp/auction/c300", {ItemPage("c300", {}, "落札者", "1", "appC")});
    // The three auction items cover three shipments outcomes: a price (1200), "null", and a
    // request redirected to an unreachable address. The last two both give "落札者負担", and the run
    // still goes on to c300's image and to d.
    site.SetPage(kApiHost, ShipmentsTarget("a100", 13, "appA"), ShipmentsAnswer("1200"));
    site.SetPage(kApiHost, ShipmentsTarget("b200", 27, "appB"), ShipmentsAnswer("null"));
    site.SetRedirect(kApiHost, ShipmentsTarget("c300", 1, "appC"), "https://127.0.0.1:1/dead");
    const std::string fleaImage1 = "https://" + kImageHost + "/flea/z400-1.jpg";
    const std::string fleaImage2 = "https://" + kImageHost + "/flea/z400-2.jpg";
    site.SetPage(kFleaHost, "/item/z400",
                 {"<html><head>\n<meta property=\"og:image\" content=\"" + fleaImage1 +
                  "\">\n</head><body>\n"
                  "</style><div class=\"slick\"><img src=\"" +
                  fleaImage1 +
                  "\"></div>"
                  "<div class=\"slick\"><img src=\"" +
                  fleaImage2 +
                  "\"></div>\n"
                  "<table><tr><th>商品の状態</th><td>目立った傷や汚れなし</td></tr>"
                  "<tr><th>発送元の地域</th><td>北海道</td></tr>"
                  "<tr><th>発送までの日数</th><td>4〜7日で発送</td></tr></table>\n</body></html>\n"});
    for (const std::string& url : {imagesA[0], imagesA[1], imagesB[0], c.thumbnail, fleaImage1, fleaImage2})
        site.SetPage(kImageHost, url.substr(8 + kImageHost.size()), Jpeg("JPEG " + url));
    job.keyword = "x";
    job.withDetail = true;
    job.saveImages = true;

    Execute();

    // Each item is handled in full before the next one, in page order: item page, shipments
    // answer, then images. The flea-market item d makes no shipments request, and its og:image,
    // which repeats fleaImage1, is not fetched a second time.
    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "https://" + kSite + search,
                              a.pageUrl,
                              "https://" + kApiHost + ShipmentsTarget("a100", 13, "appA"),
                              imagesA[0],
                              imagesA[1],
                              b.pageUrl,
                              "https://" + kApiHost + ShipmentsTarget("b200", 27, "appB"),
                              imagesB[0],
                              c.pageUrl,
                              "https://" + kApiHost + ShipmentsTarget("c300", 1, "appC"),
                              c.thumbnail,
                              d.pageUrl,
                              fleaImage1,
                              fleaImage2,
                          }));

    // The flea-market row has only the title, the id, condition, origin, days to ship, two images,
    // the URL and the stamp. The page's wave dash in "4〜7日" comes back as the fullwidth tilde
    // "4～7日" after the CP932 round trip.
    std::vector<std::string> rowD(41);
    rowD[0] = d.id;
    rowD[1] = d.title;
    rowD[18] = "目立った傷や汚れなし";
    rowD[21] = "北海道";
    rowD[23] = "4～7日で発送";
    rowD[29] = fleaImage1;
    rowD[30] = fleaImage2;
    rowD[39] = d.pageUrl;
    rowD[40] = kStamp;
    // Item a's prefCode 13 adds "（東京都）" to the formatted price; b's null and c's failed request
    // both fall back to "落札者負担".
    const std::string expected = HeaderLine() + CsvLine(AuctionRow(a, imagesA, "1,200円 （東京都）")) +
                                 CsvLine(AuctionRow(b, imagesB, "落札者負担")) +
                                 CsvLine(AuctionRow(c, {}, "落札者負担")) + CsvLine(rowD);
    // The file is CP932 bytes. The conversion is checked in both directions, so a value that CP932
    // cannot hold would fail one of the two.
    EXPECT_EQ(Csv(), web::Utf8ToCp932(expected));
    EXPECT_EQ(web::Cp932ToUtf8(Csv()), expected);

    // Images are saved as <id>_NN.jpg with a two-digit number counting from 01 in field order;
    // each file holds the body the site served for that address.
    EXPECT_EQ(ReadFileBytes(dir.File("a100_01.jpg")), "JPEG " + imagesA[0]);
    EXPECT_EQ(ReadFileBytes(dir.File("a100_02.jpg")), "JPEG " + imagesA[1]);
    EXPECT_EQ(ReadFileBytes(dir.File("b200_01.jpg")), "JPEG " + imagesB[0]);
    EXPECT_EQ(ReadFileBytes(dir.File("c300_01.jpg")), "JPEG " + c.thumbnail);
    EXPECT_EQ(ReadFileBytes(dir.File("z400_01.jpg")), "JPEG " + fleaImage1);
    EXPECT_EQ(ReadFileBytes(dir.File("z400_02.jpg")), "JPEG " + fleaImage2);
    // No numbers run past the images each item has, and no file is saved under the bare id.
    for (const char* absent : {"a100_03.jpg", "b200_02.jpg", "c300_02.jpg", "z400_03.jpg", "a100.jpg"})
        EXPECT_FALSE(web::FileExists(dir.File(absent))) << absent;
    ExpectEndedCleanly();
}

TEST_F(DetailRunTest, SellerRunReadsEveryItemPageAsAnAuctionPage)
{
    // In seller mode even a link naming the flea market goes to the auction item page parser.
    const Listed s1{"s100", "https://" + kItemHost + "/jp/auction/s100?from=paypayfleamarket",
                    "https://" + kImageHost + "/thumb/s100.jpg", "出品 s100"};
    // s2 is a plain auction link. Its page says "送料無料", so no shipments request is made for it.
    const Listed s2{"s200", "https://" + kItemHost + "/jp/auction/s200", "https://" + kImageHost + "/thumb/s200.jpg",
                    "出品 s200"};
    const std::string seller = "/seller/abc?sid=abc&n=20&mode=2&s1=score2";
    site.SetPage(kSite, seller, {ResultPage("2件", {s1, s2})});
    // ItemPage gives s100 prefCode 47, which the expected cost below turns into "（沖縄県）".
    site.SetPage(kItemHost, "/jp/auction/s100?from=paypayfleamarket", {ItemPage("s100", {}, "落札者", "47", "appS")});
    site.SetPage(kItemHost, "/jp/auction/s200", {ItemPage("s200", {}, "送料無料")});
    site.SetPage(kApiHost, ShipmentsTarget("s100", 47, "appS"), ShipmentsAnswer("2500"));
    job.sellerMode = true;
    job.sellerId = "abc";
    job.withDetail = true;

    Execute();

    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "https://" + kSite + seller,
                              s1.pageUrl,
                              "https://" + kApiHost + ShipmentsTarget("s100", 47, "appS"),
                              s2.pageUrl,
                          }));
    // In seller mode the seller-page column holds this address built from the seller id "abc", and
    // the seller-id column holds "abc".
    const std::string sellerPage = "http://sellinglist.auctions.yahoo.co.jp/user/abc";
    std::vector<std::string> row2 = AuctionRow(s2, {}, "送料無料", "abc", sellerPage);
    // With "送料無料" as the whole shipping-payer text, the cost column takes "送料無料" and the payer
    // column is left empty.
    row2[20] = "";
    EXPECT_EQ(web::Cp932ToUtf8(Csv()),
              HeaderLine() + CsvLine(AuctionRow(s1, {}, "2,500円 （沖縄県）", "abc", sellerPage)) + CsvLine(row2));
    ExpectEndedCleanly();
}

} // namespace
