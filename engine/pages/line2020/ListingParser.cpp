// The listing readers of result pages and of the seller page: one item block in, the item's listing
// fields out. They read only; the run fetches item pages, saves images and writes the row.
//
// Lines stay raw UTF-8; every marker is tested on the raw bytes, and only the part a rule takes is
// converted to code page 932 (a quoted attribute value converts the same alone as inside its line,
// because a double quote is never part of a multi-byte sequence).
#include "engine/pages/line2020/ListingParser.h"

#include <algorithm>
#include <string_view>

#include "engine/pages/LineText.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

using line::Contains;
using line::ConvertTrimmed;
using line::IsKind;
using line::QuotedValue;
using line::TrimView;

// The category path looks at no more than this many lines below its "<ul" line.
constexpr size_t kCategoryLookahead = 79;
// The most lines one item block may span. A block of the site has some dozens; a page without the
// next item's opening line would otherwise make each of its items read to the page's end.
constexpr size_t kItemBlockLines = 2000;

// A link to an item page: the item-page host of the line markup, or today's item pages on the
// auction site's host.
bool IsItemPageLink(std::string_view rawLine)
{
    return Contains(rawLine, web::hosts::kItemPageFragment) || Contains(rawLine, web::hosts::kTodayItemPageFragment);
}

bool Stopped(const std::atomic<bool>& stopFlag)
{
    return stopFlag.load(std::memory_order_relaxed);
}

// A line that opens the next item's block: <li class="Product" ...>.
bool IsItemEnd(std::string_view rawLine, std::string_view trimmed)
{
    return IsKind(trimmed, "<li") && Contains(rawLine, "\"Product\"");
}

// Image, title and seller ID from the data attributes of a "dat" line.
void ApplyDataLine(ItemRecord& record, std::string_view rawLine, std::string_view trimmed)
{
    std::string_view quoted;
    if (Contains(rawLine, "-auction-img")) {
        if (!QuotedValue(trimmed, quoted))
            return;
        std::string image = ConvertTrimmed(quoted);
        // "?" (0x3F) is never the second byte of a double-byte character.
        const size_t query = image.find('?');
        if (query != std::string::npos)
            image.resize(query);
        record[Image1] = std::move(image);
    } else if (Contains(rawLine, "-auction-title")) {
        if (QuotedValue(trimmed, quoted))
            record[Title] = ConvertTrimmed(quoted);
    } else if (Contains(rawLine, "-auction-sellerid")) {
        if (!QuotedValue(trimmed, quoted))
            return;
        std::string seller = ConvertTrimmed(quoted);
        record[SellerPageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/seller/" + seller;
        record[SellerId] = std::move(seller);
    }
}

// The item's page address and its ID, the last path piece without its query.
void ApplyItemLink(ItemRecord& record, std::string_view trimmed)
{
    std::string_view quoted;
    if (!QuotedValue(trimmed, quoted))
        return;
    std::string url = web::Utf8ToCp932(quoted);
    // The last of the non-empty pieces between the "/" that web::SplitText finds. In ASCII text
    // every byte starts a character, so a plain byte search finds the same.
    const bool ascii = std::all_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    size_t lastBegin = std::string::npos;
    size_t lastEnd = 0;
    if (ascii) {
        const size_t last = url.find_last_not_of('/');
        if (last != std::string::npos) {
            const size_t slash = url.rfind('/', last);
            lastBegin = slash == std::string::npos ? 0 : slash + 1;
            lastEnd = last + 1;
        }
    }
    for (size_t position = ascii ? url.size() : 0; position < url.size();) {
        const size_t slash = web::FindText(url, "/", position);
        const size_t end = slash == std::string::npos ? url.size() : slash;
        if (end > position) {
            lastBegin = position;
            lastEnd = end;
        }
        if (slash == std::string::npos)
            break;
        position = slash + 1;
    }
    if (lastBegin != std::string::npos) {
        std::string id = url.substr(lastBegin, lastEnd - lastBegin);
        const size_t query = ascii ? id.find('?') : web::FindText(id, "?");
        if (query != std::string::npos)
            id.resize(query);
        record[AuctionId] = std::move(id);
    }
    record[PageUrl] = std::move(url);
}

// The seller link stands on the line after the "Product__sellerLink" line.
void ApplySellerLink(ItemRecord& record, std::string_view nextLine)
{
    std::string_view link = TrimView(nextLine);
    const size_t http = link.find("http");
    if (http != std::string_view::npos) {
        link = link.substr(http);
        const size_t quote = link.find('"');
        if (quote != std::string_view::npos)
            record[SellerPageUrl] = ConvertTrimmed(link.substr(0, quote));
    }
    const std::string& url = record[SellerPageUrl];
    const size_t user = web::FindText(url, "/user/");
    if (user != std::string::npos)
        record[SellerId] = web::Trim(web::ReplaceAll(std::string_view(url).substr(user), "/user/", ""));
}

void AppendCondition(std::string& conditionsText, const std::string& label)
{
    static const std::string separator = web::Sjis("、");
    if (!conditionsText.empty())
        conditionsText += separator;
    conditionsText += label;
}

// "現在" labels give the current price (from the next line when the label holds nothing else),
// "即決" labels the buy-it-now price.
void ApplyPriceLabel(ItemRecord& record, web::LineSpan lines, size_t index)
{
    static const std::string current = web::Sjis("現在");
    static const std::string buyNow = web::Sjis("即決");
    std::string text = line::CleanLine(lines[index]);
    if (web::ContainsText(text, current)) {
        text = web::ReplaceAll(text, current, "");
        if (web::Trim(text).empty() && index + 1 < lines.size())
            text = line::CleanLine(lines[index + 1]);
        record[CurrentPrice] = web::Trim(text);
    } else if (web::ContainsText(text, buyNow)) {
        text = web::ReplaceAll(text, buyNow, "");
        // The blank after the word stays: the value is not trimmed again.
        record[BuyNowPrice] = web::ReplaceAll(text, "-", "");
    }
}

void ApplyIcons(std::string& conditionsText, std::string_view trimmed)
{
    const std::string text = web::Utf8ToCp932(trimmed);
    constexpr std::string_view end = "</span>";
    size_t match = line::FindFrom(text, end, 0);
    if (match == std::string::npos)
        return;
    // The non-empty pieces between the matches, as web::SplitText gives them.
    for (size_t position = 0; position < text.size();) {
        const size_t pieceEnd = match == std::string::npos ? text.size() : match;
        if (pieceEnd > position) {
            const std::string label =
                web::Trim(web::StripTags(std::string_view(text).substr(position, pieceEnd - position)));
            if (!label.empty())
                AppendCondition(conditionsText, label);
        }
        if (match == std::string::npos)
            break;
        position = match + end.size();
        match = line::FindFrom(text, end, position);
    }
}

// Category names are the lines just above each list-item end below the "<ul" line.
std::string ReadCategoryPath(const std::atomic<bool>& stopFlag, web::LineSpan lines, size_t ulIndex, bool sellerPage)
{
    static const std::string separator = web::Sjis(" ＞ ");
    std::string path;
    for (size_t k = 1; k <= kCategoryLookahead; ++k) {
        const size_t j = ulIndex + k;
        if (Stopped(stopFlag) || j + 1 >= lines.size())
            break;
        const std::string_view trimmed = TrimView(lines[j]);
        if (trimmed == "</ul>" || trimmed == "</div>")
            break;
        if (line::HasInnerKind(trimmed, "/li")) {
            const std::string name = sellerPage ? line::CleanLine(lines[j - 1]) : line::LinkText(lines[j - 1]);
            if (!name.empty()) {
                if (!path.empty())
                    path += separator;
                path += name;
            }
        }
    }
    return path;
}

void ApplySellerLabel(ItemRecord& record, web::LineSpan lines, size_t index)
{
    static const std::string current = web::Sjis("現在");
    static const std::string buyNow = web::Sjis("即決");
    static const std::string remaining = web::Sjis("残り");
    const std::string label = line::CleanLine(lines[index]);
    std::string value = line::CleanLine(lines[index + 2]);
    if (web::ContainsText(label, current))
        record[CurrentPrice] = std::move(value);
    else if (web::ContainsText(label, buyNow))
        record[BuyNowPrice] = std::move(value);
    else if (web::ContainsText(label, remaining))
        record[TimeLeft] = std::move(value);
}

std::string LabelList(std::string_view trimmed)
{
    static const std::string separator = web::Sjis("、");
    std::string text = web::ReplaceAll(web::Utf8ToCp932(trimmed), "</li></ul>", "");
    text = web::ReplaceAll(text, "</li>", separator);
    return web::Trim(web::StripTags(text));
}

} // namespace

ItemRecord ParseListingItem(web::LineSpan lines, size_t start, const std::atomic<bool>& stopFlag)
{
    ItemRecord record;
    ReadListingItem(lines, start, stopFlag, record);
    return record;
}

void ReadListingItem(web::LineSpan lines, size_t start, const std::atomic<bool>& stopFlag, ItemRecord& record)
{
    std::string conditionsText;
    const size_t count = lines.size();
    const size_t blockEnd = std::min(count, start + kItemBlockLines);
    for (size_t i = start; i < blockEnd; ++i) {
        const std::string_view rawLine = lines[i];
        const std::string_view trimmed = TrimView(rawLine);
        if (IsItemEnd(rawLine, trimmed))
            break;
        const std::string_view kind = trimmed.substr(0, 3);
        if (kind == "dat") {
            ApplyDataLine(record, rawLine, trimmed);
        } else if (kind == "cla") {
            if (Contains(rawLine, "Product__sellerLink\"") && i + 1 < count)
                ApplySellerLink(record, lines[i + 1]);
        } else if (kind == "hre") {
            if ((IsItemPageLink(rawLine) || Contains(rawLine, web::hosts::kFleaMarketFragment)) &&
                !Contains(rawLine, "/user/") && !Contains(rawLine, "/seller/"))
                ApplyItemLink(record, trimmed);
        } else if (kind == "<sp") {
            static const std::string newItem = web::Sjis("新着商品");
            if (Contains(rawLine, "Product__icon--new"))
                AppendCondition(conditionsText, newItem);
            else if (Contains(rawLine, "Product__label"))
                ApplyPriceLabel(record, lines, i);
            else if (Contains(rawLine, "Product__time"))
                record[TimeLeft] = line::CleanLine(rawLine);
        } else if (kind == "<dt") {
            if (i > 2 && Contains(lines[i - 2], "</a>"))
                record[Bids] = line::LinkText(lines[i - 2]);
        } else if (kind == "<di") {
            if (Contains(rawLine, "Product__icons"))
                ApplyIcons(conditionsText, trimmed);
        } else if (kind == "<ul") {
            if (Contains(rawLine, "Product__categoryItems"))
                record[CategoryPath] = ReadCategoryPath(stopFlag, lines, i, false);
        }
        if (Stopped(stopFlag))
            break;
    }
    record[ListingTerms] = std::move(conditionsText);
}

ItemRecord ParseSellerListingItem(web::LineSpan lines, size_t start, const std::string& runSellerId,
                                  const std::atomic<bool>& stopFlag)
{
    ItemRecord record;
    ReadSellerListingItem(lines, start, runSellerId, stopFlag, record);
    return record;
}

void ReadSellerListingItem(web::LineSpan lines, size_t start, const std::string& runSellerId,
                           const std::atomic<bool>& stopFlag, ItemRecord& record)
{
    const std::string sellerId = web::Trim(runSellerId);
    record[SellerId] = sellerId;
    record[SellerPageUrl] = std::string("http://") + web::hosts::kSellerList + "/user/" + sellerId;
    const size_t count = lines.size();
    const size_t blockEnd = std::min(count, start + kItemBlockLines);
    for (size_t i = start; i < blockEnd; ++i) {
        const std::string_view rawLine = lines[i];
        const std::string_view trimmed = TrimView(rawLine);
        if (IsItemEnd(rawLine, trimmed))
            break;
        const std::string_view kind = trimmed.substr(0, 3);
        if (kind == "dat") {
            ApplyDataLine(record, rawLine, trimmed);
        } else if (kind == "hre") {
            if (IsItemPageLink(rawLine))
                ApplyItemLink(record, trimmed);
        } else if (kind == "<dt") {
            if (Contains(rawLine, "Product__label") && i + 2 < count)
                ApplySellerLabel(record, lines, i);
        } else if (line::HasInnerKind(trimmed, "/dd")) {
            if (i >= 2 && Contains(lines[i - 1], "</a>"))
                record[Bids] = line::LinkText(lines[i - 1]);
        } else if (kind == "<ul") {
            if (Contains(rawLine, "Product__categoryItems"))
                record[CategoryPath] = ReadCategoryPath(stopFlag, lines, i, true);
            else if (Contains(rawLine, "Product__labelList"))
                record[ListingTerms] = LabelList(trimmed);
        }
        if (Stopped(stopFlag))
            break;
    }
}

} // namespace engine
