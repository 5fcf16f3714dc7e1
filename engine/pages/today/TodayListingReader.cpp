// Today's result pages. The page is located by plain byte scans (the card starts, the count span)
// and only those regions go to the HTML parser, so the page's bulk (head, scripts, navigation,
// footer) is never tokenized. Fields are gathered as UTF-8 and converted to code page 932 for the
// cards that are kept.
#include "engine/pages/today/TodayListingReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "engine/pages/LineText.h"
#include "engine/pages/Reading.h"
#include "engine/pages/today/CardAttributes.h"
#include "engine/pages/today/HtmlFragment.h"
#include "engine/pages/today/PageScan.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

using line::Contains;
using namespace pagescan;
using namespace cards;

// A promoted card may only be dropped once the whole page is known, so cards are held back until
// the page is read: at most this many, which is more than 20 results plus the site's promoted few.
constexpr size_t kMaxHeldCards = 60;
// No single field of a card is longer than this; a tag left open over a whole page cannot make one.
constexpr size_t kMaxFieldBytes = 4096;
// How much of the page after the count span's start goes to the parser.
constexpr size_t kCountSpanBytes = 2048;
// A card read for its ID and module alone is first given to the parser this far: both stand on its
// first link. The reading counts only when the parser stopped with at least kParserLookahead bytes
// of it still unread (it never looks that far ahead), so that nothing it read depended on the cut;
// otherwise the card is read again whole.
constexpr size_t kKeyPrefixBytes = 2048;
constexpr size_t kParserLookahead = 64;

// Runs of blanks (bytes of value 32 or less, and the no-break space) become one blank; none at
// the ends. A field never holds a line break.
std::string Tidy(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    bool blank = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool noBreakSpace = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (c <= ' ' || noBreakSpace) {
            blank = true;
            if (noBreakSpace)
                ++i;
            continue;
        }
        if (blank && !result.empty())
            result += ' ';
        blank = false;
        result += static_cast<char>(c);
    }
    return result;
}

void AppendCapped(std::string& target, std::string_view text)
{
    if (target.size() < kMaxFieldBytes)
        target.append(text.substr(0, kMaxFieldBytes - target.size()));
}

void SetOnce(std::optional<std::string>& target, std::string_view value)
{
    if (!target)
        target = Tidy(value.substr(0, kMaxFieldBytes));
}

void SetOnceIfNotEmpty(std::optional<std::string>& target, std::optional<std::string_view> value)
{
    if (target || !value)
        return;
    std::string tidy = Tidy(value->substr(0, kMaxFieldBytes));
    if (!tidy.empty())
        target = std::move(tidy);
}

// What one card says, in UTF-8; the first value met wins (a card with two IDs is read by its first).
struct RawCard
{
    std::optional<std::string> id, title, titleText, image, isFlea, aucSellerId, sellerId, categoryPath;
    std::optional<std::string> imageLink, titleLink, module, currentFee, buyNowFee;
    std::optional<std::string> currentPrice, buyNowPrice, bids, timeLeft;
    std::vector<std::string> icons;
};

// The events of one card's region: data attributes on any element, texts under the card's classes.
class CardReader : public html::FragmentHandler
{
  public:
    // keyOnly: the card is read only for its ID and module (a card past the page's results, which
    // still counts for the promoted repeats and the cards without ID); the parse stops once both
    // are known, since the first of each is the one kept.
    explicit CardReader(bool keyOnly = false) : keyOnly_(keyOnly) {}

    RawCard card;

    bool StartElement(std::string_view, const html::Attributes& attributes) override
    {
        ++depth_;
        const CardAttributes found = CollectCardAttributes(attributes);
        ReadDataAttributes(found);
        if (keyOnly_)
            return !(card.id && card.module);
        if (!found.classes || found.classes->empty())
            return true;
        const unsigned classes = CardClassesOf(*found.classes);
        if (classes == 0)
            return true;
        if ((classes & kImageLinkClass) != 0)
            SetOnceIfNotEmpty(card.imageLink, found.href);
        if ((classes & kTitleLinkClass) != 0) {
            SetOnceIfNotEmpty(card.titleLink, found.href);
            Open(Capture::TitleLink);
        }
        if ((classes & kPriceClass) != 0) {
            priceLabel_.clear();
            priceValue_.reset();
            Open(Capture::PriceGroup);
        }
        if ((classes & kLabelClass) != 0 && InPriceGroup())
            Open(Capture::PriceLabel);
        if ((classes & kPriceValueClass) != 0 && InPriceGroup())
            Open(Capture::PriceValue);
        if ((classes & kBidClass) != 0)
            Open(Capture::Bids);
        if ((classes & kTimeClass) != 0)
            Open(Capture::TimeLeft);
        if ((classes & kIconClass) != 0)
            Open(Capture::Icon);
        return true;
    }

    bool EndElement(std::string_view) override
    {
        while (!open_.empty() && open_.back().depth >= depth_) {
            Close(open_.back());
            open_.pop_back();
        }
        --depth_;
        // The card's own element has ended: the rest of the region is not the card's.
        return depth_ > 0;
    }

    void Text(std::string_view text) override
    {
        for (OpenCapture& capture : open_)
            AppendCapped(capture.text, text);
    }

  private:
    enum class Capture
    {
        TitleLink,
        PriceGroup,
        PriceLabel,
        PriceValue,
        Bids,
        TimeLeft,
        Icon,
    };
    struct OpenCapture
    {
        Capture kind;
        int depth;
        std::string text;
    };

    void Open(Capture kind) { open_.push_back(OpenCapture{kind, depth_, {}}); }

    bool InPriceGroup() const
    {
        for (const OpenCapture& capture : open_) {
            if (capture.kind == Capture::PriceGroup)
                return true;
        }
        return false;
    }

    void Close(const OpenCapture& capture)
    {
        switch (capture.kind) {
        case Capture::TitleLink:
            SetOnceIfNotEmpty(card.titleText, capture.text);
            break;
        case Capture::PriceLabel:
            priceLabel_ = Tidy(capture.text);
            break;
        case Capture::PriceValue:
            priceValue_ = Tidy(capture.text);
            break;
        case Capture::PriceGroup:
            ClosePriceGroup(Tidy(capture.text));
            break;
        case Capture::Bids:
            SetOnce(card.bids, capture.text);
            break;
        case Capture::TimeLeft:
            SetOnce(card.timeLeft, capture.text);
            break;
        case Capture::Icon: {
            std::string icon = Tidy(capture.text);
            if (!icon.empty() && card.icons.size() < 32)
                card.icons.push_back(std::move(icon));
            break;
        }
        }
    }

    // A price is the value under its label: the priceValue element, else the group's text after the
    // label. "-" is how the site shows a buy-now price a card does not have.
    void ClosePriceGroup(const std::string& groupText)
    {
        std::string value;
        if (priceValue_) {
            value = *priceValue_;
        } else {
            value = groupText;
            if (!priceLabel_.empty() && value.compare(0, priceLabel_.size(), priceLabel_) == 0)
                value = Tidy(std::string_view(value).substr(priceLabel_.size()));
        }
        if (value == "-" || value == "－")
            value.clear();
        if (Contains(priceLabel_, "現在")) {
            if (!card.currentPrice)
                card.currentPrice = std::move(value);
        } else if (Contains(priceLabel_, "即決")) {
            if (!card.buyNowPrice)
                card.buyNowPrice = std::move(value);
        }
        priceLabel_.clear();
        priceValue_.reset();
    }

    void ReadDataAttributes(const CardAttributes& found)
    {
        SetOnceIfNotEmpty(card.id, found.id);
        SetOnceIfNotEmpty(card.title, found.title);
        SetOnceIfNotEmpty(card.image, found.image);
        SetOnceIfNotEmpty(card.isFlea, found.isFlea);
        SetOnceIfNotEmpty(card.aucSellerId, found.aucSellerId);
        SetOnceIfNotEmpty(card.sellerId, found.sellerId);
        SetOnceIfNotEmpty(card.categoryPath, found.categoryPath);
        if (found.clParams)
            ReadClParams(*found.clParams);
    }

    // "key:value;key:value;...": the module, and the shipping fees with the current and buy-now price.
    void ReadClParams(std::string_view params)
    {
        size_t begin = 0;
        while (begin < params.size()) {
            size_t end = params.find(';', begin);
            if (end == std::string_view::npos)
                end = params.size();
            const std::string_view pair = params.substr(begin, end - begin);
            const size_t colon = pair.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view key = line::TrimView(pair.substr(0, colon));
                const std::string_view value = pair.substr(colon + 1);
                if (key == "_cl_vmodule")
                    SetOnce(card.module, value);
                else if (key == "cpsf")
                    SetOnce(card.currentFee, value);
                else if (key == "bnpsf")
                    SetOnce(card.buyNowFee, value);
            }
            begin = end + 1;
        }
    }

    bool keyOnly_ = false;
    int depth_ = 0;
    std::vector<OpenCapture> open_;
    std::string priceLabel_;
    std::optional<std::string> priceValue_;
};

// The text of the first element of a class, and no further.
class ClassTextReader : public html::FragmentHandler
{
  public:
    explicit ClassTextReader(std::string_view className) : className_(className) {}
    std::optional<std::string> text;

    bool StartElement(std::string_view, const html::Attributes& attributes) override
    {
        ++depth_;
        if (captureDepth_ == 0) {
            const std::optional<std::string_view> classes = attributes.Get("class");
            if (classes && html::HasClass(*classes, className_)) {
                captureDepth_ = depth_;
                text.emplace();
            }
        }
        return true;
    }
    bool EndElement(std::string_view) override
    {
        const bool ended = captureDepth_ != 0 && depth_ == captureDepth_;
        --depth_;
        return !ended;
    }
    void Text(std::string_view part) override
    {
        if (captureDepth_ != 0)
            AppendCapped(*text, part);
    }

  private:
    std::string_view className_;
    int depth_ = 0;
    int captureDepth_ = 0;
};

// The count span of the current tab (li.Tab__item--current), else the first count span of the page.
std::string_view CountSpan(std::string_view page)
{
    const size_t current = Find(page, "Tab__item--current");
    size_t marker = Find(page, "Tab__subText", current == std::string_view::npos ? 0 : current);
    if (marker == std::string_view::npos && current != std::string_view::npos)
        marker = Find(page, "Tab__subText");
    if (marker == std::string_view::npos)
        return {};
    const size_t tagStart = TagStartBefore(page, marker);
    if (tagStart == std::string_view::npos)
        return {};
    return page.substr(tagStart, kCountSpanBytes);
}

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string DigitsOrEmpty(const std::optional<std::string>& value)
{
    return value && AllDigits(*value) ? *value : std::string();
}

// The card's item link as an absolute address; a link that is not http(s) is no item link.
std::string AbsoluteLink(const std::optional<std::string>& link)
{
    if (!link)
        return {};
    if (link->rfind("https://", 0) == 0 || link->rfind("http://", 0) == 0)
        return *link;
    if (link->rfind("//", 0) == 0)
        return "https:" + *link;
    if (link->rfind("/", 0) == 0)
        return std::string("https://") + web::hosts::kAuctionSite + *link;
    return {};
}

std::string Cp932(const std::optional<std::string>& value)
{
    return value ? web::Utf8ToCp932(*value) : std::string();
}

TodayCard BuildCard(const RawCard& raw)
{
    TodayCard card;
    ItemRecord& record = card.record;
    record[AuctionId] = *raw.id;
    record[Title] = Cp932(raw.title ? raw.title : raw.titleText);
    record[CurrentPrice] = Cp932(raw.currentPrice);
    record[BuyNowPrice] = Cp932(raw.buyNowPrice);
    std::string icons;
    for (const std::string& icon : raw.icons) {
        if (!icons.empty())
            icons += "、";
        icons += icon;
    }
    record[ListingTerms] = web::Utf8ToCp932(icons);
    record[Bids] = Cp932(raw.bids);
    record[TimeLeft] = Cp932(raw.timeLeft);
    const std::optional<std::string>& seller = raw.aucSellerId ? raw.aucSellerId : raw.sellerId;
    if (seller) {
        record[SellerId] = web::Utf8ToCp932(*seller);
        record[SellerPageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/seller/" + record[SellerId];
    }
    if (raw.image) {
        std::string image = web::Utf8ToCp932(*raw.image);
        const size_t query = image.find('?'); // "?" is never the second byte of a double-byte character
        if (query != std::string::npos)
            image.resize(query);
        record[Image1] = std::move(image);
    }
    const std::string link = AbsoluteLink(raw.imageLink ? raw.imageLink : raw.titleLink);
    record[PageUrl] = web::Utf8ToCp932(link);

    if (raw.categoryPath) {
        std::string_view path = *raw.categoryPath;
        while (!path.empty()) {
            const size_t comma = path.find(',');
            const std::string_view piece = line::TrimView(path.substr(0, comma));
            if (AllDigits(piece) && piece != "0" && piece.size() <= 20 && card.categoryIds.size() < 16)
                card.categoryIds.emplace_back(piece);
            if (comma == std::string_view::npos)
                break;
            path.remove_prefix(comma + 1);
        }
    }
    card.currentShippingFee = DigitsOrEmpty(raw.currentFee);
    card.buyNowShippingFee = DigitsOrEmpty(raw.buyNowFee);
    card.flea = (raw.isFlea && *raw.isFlea == "1") || Contains(link, web::hosts::kFleaMarketFragment);
    card.promoted = raw.module && *raw.module == "sfdu";
    return card;
}

} // namespace

int ParseTodayCount(std::string_view utf8Text, int cap)
{
    // Exact conversion: a text that is not clean UTF-8 is no number (nothing dropped or replaced).
    const std::optional<std::string> text = web::Utf8ToCp932Exact(utf8Text);
    if (!text)
        return 0;
    return std::clamp(ParseAnnouncedCount(*text, false), 0, cap);
}

ResultLayout DetectResultLayout(std::string_view page)
{
    if (HasLineMarkupItems(page))
        return ResultLayout::LineMarkup;
    // The site's "nothing found" page may show other items below its notice: they are no results.
    if (Find(page, "Empty__title") != std::string_view::npos)
        return ResultLayout::EmptyResult;
    if (!FindCardStarts(page, 1).empty())
        return ResultLayout::TodayCards;
    // A result page of the line markup without items (its count line is all it holds).
    if (HasLineMarkupCountLine(page))
        return ResultLayout::LineMarkup;
    return ResultLayout::Unknown;
}

ResultPageReading ReadTodayResultPage(std::string_view page, int cap)
{
    ResultPageReading reading;
    reading.layout = ResultLayout::TodayCards;
    html::FragmentParser parser;

    if (const std::string_view span = CountSpan(page); !span.empty()) {
        ClassTextReader count("Tab__subText");
        parser.Parse(span, count);
        if (count.text) {
            reading.countFound = true;
            reading.announcedCount = ParseTodayCount(*count.text, cap);
        }
    }

    const std::vector<size_t> starts = FindCardStarts(page);
    reading.cardsFound = static_cast<int>(std::min<size_t>(starts.size(), INT_MAX));
    std::vector<RawCard> held;
    size_t heldResults = 0;
    std::unordered_set<std::string> resultIds;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : page.size();
        // Once the results are all held, a card is read for its ID and module alone.
        const bool keyOnly = heldResults >= static_cast<size_t>(cap) || held.size() >= kMaxHeldCards;
        const std::string_view region = page.substr(starts[i], end - starts[i]);
        CardReader reader(keyOnly);
        if (!keyOnly || region.size() <= kKeyPrefixBytes ||
            parser.Parse(region.substr(0, kKeyPrefixBytes), reader) < kParserLookahead) {
            reader = CardReader(keyOnly);
            parser.Parse(region, reader);
        }
        RawCard& card = reader.card;
        if (!card.id || !IsUsableItemId(*card.id)) {
            ++reading.cardsWithoutId;
            continue;
        }
        const bool promoted = card.module && *card.module == "sfdu";
        if (!promoted)
            resultIds.insert(*card.id);
        if (heldResults < static_cast<size_t>(cap) && held.size() < kMaxHeldCards) {
            if (!promoted)
                ++heldResults;
            held.push_back(std::move(card));
        }
    }
    for (const RawCard& card : held) {
        const bool promoted = card.module && *card.module == "sfdu";
        if (promoted && resultIds.count(*card.id) != 0) {
            ++reading.promotedRepeats;
            continue;
        }
        if (reading.cards.size() < static_cast<size_t>(cap))
            reading.cards.push_back(BuildCard(card));
    }
    return reading;
}

ResultPageReading ReadResultPage(std::string_view page)
{
    const ResultLayout layout = DetectResultLayout(page);
    if (layout == ResultLayout::LineMarkup || layout == ResultLayout::Unknown) {
        ResultPageReading reading;
        reading.layout = layout;
        return reading;
    }
    ResultPageReading reading = ReadTodayResultPage(page);
    reading.layout = layout;
    if (layout == ResultLayout::EmptyResult)
        reading.cards.clear();
    return reading;
}

} // namespace engine
