// Today's auction item page: the item object of the embedded document, read into the detail
// columns with the value forms of the 2020 item page, so that a column reads the same
// whatever layout the page had.
#include "engine/pages/today/TodayItemReader.h"

#include <cstdio>

#include "engine/pages/DetailText.h"
#include "engine/pages/shipments/ShippingCost.h"
#include "engine/pages/today/TodayJson.h"
#include "engine/pages/today/TodayPage.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

using todayjson::Element;

// ReadImages stops once this many URLs are stored, so they fill Image1 through Image1 + 9 at most.
constexpr int kImageFields = 10;
// Times outside years 0000-9999 are no dates the site shows.
constexpr long long kLatestTime = 253402300799;

// The fixed column values, each converted once by web::Sjis. They can then be copied straight into
// fields, next to the converted page text.
struct Texts
{
    std::string yes = web::Sjis("あり");
    std::string no = web::Sjis("なし");
    std::string returnable = web::Sjis("返品可");
    std::string notReturnable = web::Sjis("返品不可");
    std::string winner = web::Sjis("落札者");
    std::string seller = web::Sjis("出品者");
    std::string worldwide = web::Sjis("対応する");
    std::string domestic = web::Sjis("対応しない");
    std::string easyPayment = web::Sjis("Yahoo!かんたん決済");
    std::string listSeparator = web::Sjis("、");
    std::string freeShipping = web::Sjis("送料無料");
    std::string open = web::Sjis("（");
    std::string close = web::Sjis("）");
};

// A function-local static, built on the first call and shared by every later call. The language
// makes that first construction happen once even if several threads call at the same time.
const Texts& Jp()
{
    static const Texts texts;
    return texts;
}

// The pageProps path is tried first. A path whose end is missing or is not an object (a null item,
// say) falls through to the next path. When neither path gives an object, the page is not
// recognised.
std::optional<Element> FindItem(Element root)
{
    for (const auto& path :
         {std::initializer_list<std::string_view>{"props", "pageProps", "initialState", "item", "detail", "item"},
          std::initializer_list<std::string_view>{"props", "initialState", "item", "detail", "item"}}) {
        const std::optional<Element> item = todayjson::At(root, path);
        if (item && todayjson::IsObject(*item))
            return item;
    }
    return std::nullopt;
}

// A missing or non-boolean member arrives as nullopt and leaves the field as it was, so an earlier
// value survives.
void SetFlag(ItemRecord& record, int field, std::optional<bool> value, const std::string& yes, const std::string& no)
{
    if (value)
        record[field] = *value ? yes : no;
}

// The member may be ISO text, read by ParseIsoTime, or integer seconds. A failed parse, a negative
// time or one past kLatestTime gives nullopt, so SetTime writes nothing; for example -5 is absent.
std::optional<long long> TimeAt(Element item, std::string_view key)
{
    const std::optional<Element> element = todayjson::At(item, {key});
    if (!element)
        return std::nullopt;
    std::optional<long long> time;
    if (const auto text = todayjson::AsString(*element))
        time = ParseIsoTime(*text);
    else
        time = todayjson::AsInteger(*element); // Unix seconds
    if (!time || *time < 0 || *time > kLatestTime)
        return std::nullopt;
    return time;
}

void SetTime(ItemRecord& record, int field, Element item, std::string_view key)
{
    if (const auto time = TimeAt(item, key))
        record[field] = JapanDateText(*time);
}

// AsInteger cuts a fractional amount toward zero before YenText formats it, so 1500.9 is written
// as 1500.
void SetYen(ItemRecord& record, int field, Element item, std::string_view key)
{
    if (const auto amount = todayjson::IntegerAt(item, {key}))
        record[field] = YenText(*amount);
}

// The description as the line reader of 2020 pages leaves one: every line (a line break of the text, or a
// <br>, paragraph, division, list-item or table-row tag) without its tags and trimmed, the
// non-empty lines joined by one blank; then "&nbsp;" and "&amp;" decoded and double blanks halved.
std::string DescriptionText(std::string_view html)
{
    std::string value;
    std::string piece;
    // Each finished piece is trimmed and converted from UTF-8 to code page 932. An empty piece is
    // dropped, so blank lines and runs of break tags add no extra blanks: "a<br><br>b" gives "a
    // b".
    auto endPiece = [&] {
        const std::string converted = web::Utf8ToCp932(web::TrimView(piece));
        piece.clear();
        if (converted.empty())
            return;
        if (!value.empty())
            value += ' ';
        value += converted;
    };
    size_t pos = 0;
    while (pos < html.size()) {
        const char c = html[pos];
        if (c == '\n' || c == '\r') {
            endPiece();
            ++pos;
            continue;
        }
        if (c == '<') {
            // A '>' inside a quoted attribute value also ends the tag here; the scan looks for the
            // first '>' only.
            const size_t close = html.find('>', pos + 1);
            if (close == std::string_view::npos) {
                // No tag closes: the rest is text, as tag stripping leaves it.
                for (; pos < html.size(); ++pos)
                    piece += static_cast<unsigned char>(html[pos]) < 0x20 ? ' ' : html[pos];
                break;
            }
            // The leading '/' is skipped so that a closing tag such as </p> ends a piece just as
            // <p> does.
            size_t nameStart = pos + 1;
            if (nameStart < close && html[nameStart] == '/')
                ++nameStart;
            // The name is read as ASCII letters only: "<br/>" and "<div class=x>" give "br" and
            // "div", while "<h1>" gives "h" and ends no piece.
            size_t nameEnd = nameStart;
            while (nameEnd < close &&
                   ((html[nameEnd] >= 'a' && html[nameEnd] <= 'z') || (html[nameEnd] >= 'A' && html[nameEnd] <= 'Z')))
                ++nameEnd;
            std::string name(html.substr(nameStart, nameEnd - nameStart));
            for (char& letter : name)
                letter = web::FoldAscii(letter);
            // Any other tag, such as <span> or <b>, vanishes without ending the piece, so
            // "a<b>c</b>" stays "ac".
            if (name == "br" || name == "p" || name == "div" || name == "li" || name == "tr")
                endPiece();
            pos = close + 1;
            continue;
        }
        // Control bytes other than line breaks, tabs included, become blanks inside a piece and
        // are later trimmed at its ends.
        piece += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        ++pos;
    }
    endPiece();
    // Entities are decoded after joining and in this order. So "&amp;nbsp;" is not seen by the
    // first replacement and ends as the literal text "&nbsp;".
    value = web::ReplaceAll(value, "&nbsp;", " ", true);
    value = web::ReplaceAll(value, "&amp;", "&", true);
    value = web::ReplaceAll(value, "  ", " ", true);
    return web::Trim(value);
}

std::string ConditionText(std::string_view name)
{
    std::string condition = FieldText(name);
    // Everything from the first full-width opening parenthesis on is cut off. So "目立った傷や汚れなし（説明）"
    // becomes "目立った傷や汚れなし".
    const size_t remark = web::FindText(condition, Jp().open);
    if (remark != std::string::npos)
        condition.resize(remark);
    return web::Trim(condition);
}

// A payment method's name: a text, or an object's name.
std::optional<std::string_view> MethodName(Element method)
{
    // A plain string is taken first. Otherwise the first of name, methodName and bankName that
    // holds a string is used; an element that gives none of these is skipped by ReadPayments.
    if (const auto text = todayjson::AsString(method))
        return text;
    for (std::string_view key : {"name", "methodName", "bankName"}) {
        if (const auto text = todayjson::StringAt(method, {key}))
            return text;
    }
    return std::nullopt;
}

// When payment is an object, PaymentMethods is overwritten even if no name is found, leaving it
// empty. The easy-payment label comes first, then bank methods, then other methods, joined by the
// list separator; empty names are skipped.
void ReadPayments(Element item, ItemRecord& record)
{
    const std::optional<Element> payment = todayjson::At(item, {"payment"});
    if (!payment || !todayjson::IsObject(*payment))
        return;
    std::string value;
    auto add = [&value](const std::string& name) {
        if (name.empty())
            return;
        if (!value.empty())
            value += Jp().listSeparator;
        value += name;
    };
    bool easy = false;
    // Missing flags count as false; any one true flag adds the single easy-payment label.
    for (std::string_view key : {"isCreditCard", "isPayPay", "isNetBank"})
        easy = easy || todayjson::BoolAt(*payment, {"easyPayment", key}).value_or(false);
    if (easy)
        add(Jp().easyPayment);
    for (std::string_view list : {"bankPaymentMethods", "otherPaymentMethods"}) {
        const auto methods = todayjson::ArrayAt(*payment, {list});
        if (!methods)
            continue;
        for (Element method : *methods) {
            if (const auto name = MethodName(method))
                add(FieldText(*name));
        }
    }
    record[PaymentMethods] = std::move(value);
}

void ReadSeller(Element item, ItemRecord& record, ItemRecord& listing)
{
    // Only the presence of seller is checked. Its sub-paths go through At, so a seller that is not
    // an object writes nothing.
    const std::optional<Element> seller = todayjson::At(item, {"seller"});
    if (!seller)
        return;
    if (const auto prefecture = todayjson::At(*seller, {"location", "prefecture"})) {
        if (const auto name = todayjson::AsString(*prefecture))
            record[ShipFrom] = FieldText(*name);
        else if (const auto code = todayjson::AsInteger(*prefecture))
            record[ShipFrom] = PrefectureName(*code > 0 && *code < 100 ? static_cast<int>(*code) : 0);
    }
    if (const auto summary = todayjson::At(*seller, {"rating", "summary"})) {
        if (const auto count = todayjson::AsInteger(*summary))
            record[SellerRating] = GroupedNumber(*count);
        else if (const auto text = todayjson::AsString(*summary))
            record[SellerRating] = FieldText(*text);
    }
    if (const auto good = todayjson::StringAt(*seller, {"rating", "goodRating"})) {
        record[GoodRatingRatio] = FieldText(*good);
    } else if (const auto ratio = todayjson::NumberAt(*seller, {"rating", "goodRating"})) {
        // A ratio (0.951) or a percentage (95.1): shown as the page shows it, "95.1%".
        const double percent = *ratio <= 1.0 ? *ratio * 100.0 : *ratio;
        if (percent >= 0.0 && percent <= 100.0) {
            // The longest text within range, "100.0%" with its terminator, fits easily in 16
            // bytes.
            char text[16];
            std::snprintf(text, sizeof text, "%.1f%%", percent);
            record[GoodRatingRatio] = text;
        }
    }
    // The seller's ID and page URL go to listing, not record. FillEmptyListingColumns copies them
    // later.
    if (const auto id = todayjson::StringAt(*seller, {"aucUserId"}))
        listing[SellerId] = FieldText(*id);
    if (const auto url = todayjson::StringAt(*seller, {"listUrl"}))
        listing[SellerPageUrl] = FieldText(*url);
    else if (!listing[SellerId].empty())
        listing[SellerPageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/seller/" + listing[SellerId];
}

std::string CategoryNames(Element item)
{
    return todayjson::CategoryNamesAt(item, {"category", "path"});
}

void ReadImages(Element item, ItemRecord& record)
{
    // Entries are either objects with an "image" string or plain strings; entries that are
    // neither, or empty after FieldText, take no slot. Columns past the stored count are not
    // cleared. With three URLs, Image4 onward keep their earlier values.
    const auto images = todayjson::ArrayAt(item, {"img"});
    if (!images)
        return;
    int stored = 0;
    for (Element image : *images) {
        if (stored == kImageFields)
            break;
        std::optional<std::string_view> url = todayjson::StringAt(image, {"image"});
        if (!url)
            url = todayjson::AsString(image);
        if (!url)
            continue;
        std::string text = FieldText(*url);
        if (text.empty())
            continue;
        record[Image1 + stored] = std::move(text);
        ++stored;
    }
}

void ReadListing(Element item, ItemRecord& listing)
{
    // PageUrl is built only when the ID is non-empty after conversion.
    if (const auto id = todayjson::StringAt(item, {"auctionId"})) {
        listing[AuctionId] = FieldText(*id);
        if (!listing[AuctionId].empty())
            listing[PageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/jp/auction/" + listing[AuctionId];
    }
    if (const auto title = todayjson::StringAt(item, {"title"}))
        listing[Title] = FieldText(*title);
    // CategoryPath is always written, empty when the page has no category path.
    listing[CategoryPath] = CategoryNames(item);
    SetYen(listing, CurrentPrice, item, "price");
    SetYen(listing, BuyNowPrice, item, "bidorbuy");
    if (const auto bids = todayjson::IntegerAt(item, {"bids"}))
        listing[Bids] = std::to_string(*bids);
}

} // namespace

// item and every string_view taken from it point into document, which dies when this function
// returns. That is why each value is copied into a std::string field before then. Every early
// return leaves recognised false and record untouched.
TodayItemPage ReadTodayItemPage(std::string_view page, ItemRecord& record)
{
    TodayItemPage result;
    const std::string_view json = FindNextData(page);
    if (json.empty())
        return result;
    todayjson::Document document;
    if (!document.Parse(json))
        return result;
    const std::optional<Element> found = FindItem(document.Root());
    if (!found)
        return result;
    const Element item = *found;
    const Texts& jp = Jp();
    result.recognised = true;

    if (const auto quantity = todayjson::IntegerAt(item, {"quantity"}))
        record[Quantity] = std::to_string(*quantity);
    SetTime(record, StartTime, item, "startTime");
    SetTime(record, EndTime, item, "endTime");
    SetFlag(record, AutoExtension, todayjson::BoolAt(item, {"isAutomaticExtension"}), jp.yes, jp.no);
    SetFlag(record, EarlyEnd, todayjson::BoolAt(item, {"isEarlyClosing"}), jp.yes, jp.no);
    // The returns comment is appended after a blank. An allowed return with the comment "初期不良のみ"
    // gives "返品可 初期不良のみ".
    if (const auto allowed = todayjson::BoolAt(item, {"itemReturnable", "allowed"})) {
        std::string returns = *allowed ? jp.returnable : jp.notReturnable;
        if (const auto comment = todayjson::StringAt(item, {"itemReturnable", "comment"})) {
            const std::string text = FieldText(*comment);
            if (!text.empty())
                returns += ' ' + text;
        }
        record[Returns] = std::move(returns);
    }
    SetFlag(record, BidderRatingLimit, todayjson::BoolAt(item, {"isBidderRestrictions"}), jp.yes, jp.no);
    SetFlag(record, BidderVerifyLimit, todayjson::BoolAt(item, {"isBidCreditRestrictions"}), jp.yes, jp.no);
    SetYen(record, StartPrice, item, "initPrice");
    if (const auto html = todayjson::StringAt(item, {"descriptionHtml"}))
        record[Description] = DescriptionText(*html);
    if (const auto condition = todayjson::StringAt(item, {"conditionName"}))
        record[Condition] = ConditionText(*condition);
    ReadPayments(item, record);
    if (const auto payer = todayjson::StringAt(item, {"chargeForShipping"})) {
        // Both "winner" and "buyer" map to the winning bidder. Any other value leaves the field as
        // it was.
        if (*payer == "winner" || *payer == "buyer")
            record[ShippingPayer] = jp.winner;
        else if (*payer == "seller")
            record[ShippingPayer] = jp.seller;
    }
    SetFlag(record, OverseasShipping, todayjson::BoolAt(item, {"isWorldwideDelivery"}), jp.worldwide, jp.domestic);
    if (const auto schedule = todayjson::StringAt(item, {"shipScheduleName"}))
        record[DaysToShip] = FieldText(*schedule);
    ReadSeller(item, record, result.listing);
    ReadImages(item, record);
    ReadListing(item, result.listing);

    const auto status = todayjson::StringAt(item, {"status"});
    const auto leftTime = todayjson::IntegerAt(item, {"leftTime"});
    // With neither status nor leftTime present, the auction counts as not ended.
    result.ended = (status && *status == "closed") || (leftTime && *leftTime <= 0);
    return result;
}

void FillEmptyListingColumns(const TodayItemPage& page, ItemRecord& record)
{
    // Only these nine columns are touched, and a non-empty value already in record always wins
    // over the page's value.
    for (int field :
         {AuctionId, Title, CategoryPath, CurrentPrice, BuyNowPrice, Bids, SellerId, SellerPageUrl, PageUrl}) {
        if (record[field].empty())
            record[field] = page.listing[field];
    }
}

// The free-shipping mark wins over any fee text. Text that is not a decimal number, or a negative
// fee, gives an empty result. A fee of 0 counts as free. Otherwise the prefecture name is added in
// full-width parentheses when PrefectureName gives one.
std::string CardShippingCost(std::string_view feeText, bool freeShipping, int prefCode)
{
    const Texts& jp = Jp();
    if (freeShipping)
        return jp.freeShipping;
    long long fee = 0;
    if (!detail::ParseDecimal(web::TrimView(feeText), fee) || fee < 0)
        return {};
    if (fee == 0)
        return jp.freeShipping;
    std::string text = YenText(fee);
    const std::string prefecture = PrefectureName(prefCode);
    if (!prefecture.empty())
        text += jp.open + prefecture + jp.close;
    return text;
}

} // namespace engine
