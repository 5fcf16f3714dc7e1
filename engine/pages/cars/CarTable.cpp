// The car categories' table. Blocks are located by the byte scans of CarBlockScan.h (the a__title
// class name, then the div.a that holds it) and only each block's own bytes go to the HTML parser,
// which stops at the block's end tag: the page's head, scripts, header row and footer are never
// tokenized.
#include "engine/pages/cars/CarTable.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/pages/Numbers.h"
#include "engine/pages/cars/CarBlockScan.h"
#include "engine/pages/today/HtmlFragment.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

constexpr size_t kItemCap = kAnnouncedCountCap;
// Featured blocks wait until the page is read (their item may come again below): at most this many.
constexpr size_t kMaxHeldBlocks = 60;
// No block is longer than this; a div left open over a whole page cannot make one.
constexpr size_t kMaxBlockBytes = 64 * 1024;
// No single field of a block is longer than this.
constexpr size_t kMaxFieldBytes = 4096;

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

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What one block says, in UTF-8; the first value met wins.
struct RawBlock
{
    std::optional<std::string> link, titleText, module, catId, image, otherImage;
    std::optional<std::string> currentPrice, buyNowPrice, bids, timeLeft;
    std::vector<std::string> labels;
};

// The events of one block's region, until the block's own element ends (or, for titleOnly, until
// its title ends: the link and its parameters are all the choice of the items needs).
class BlockReader : public html::FragmentHandler
{
  public:
    explicit BlockReader(bool titleOnly) : titleOnly_(titleOnly) {}
    RawBlock block;

    bool StartElement(std::string_view name, const html::Attributes& attributes) override
    {
        ++depth_;
        const std::string_view classes = attributes.Get("class").value_or(std::string_view());
        using html::HasClass;
        if (!classes.empty()) {
            if (titleDepth_ == 0 && HasClass(classes, "a__title"))
                titleDepth_ = depth_;
            if (imageDepth_ == 0 && HasClass(classes, "i"))
                imageDepth_ = depth_;
            if (listDepth_ == 0 && HasClass(classes, "pri1"))
                OpenList(List::Prices);
            else if (listDepth_ == 0 && HasClass(classes, "pri2"))
                OpenList(List::BidsAndTime);
            if (footDepth_ == 0 && HasClass(classes, "ft"))
                footDepth_ = depth_;
        }
        if (const std::optional<std::string_view> params = attributes.Get("data-cl-params"))
            ReadClParams(*params);
        if (name == "a") {
            if (titleDepth_ != 0 && !block.link) {
                const std::string link = Tidy(attributes.Get("href").value_or(std::string_view()));
                if (!link.empty()) {
                    block.link = link;
                    if (!titleOnly_)
                        Open(Capture::Title);
                }
            }
            if (footDepth_ != 0 && footLinkDepth_ == 0)
                footLinkDepth_ = depth_;
        } else if (name == "img") {
            std::optional<std::string>& target = imageDepth_ != 0 ? block.image : block.otherImage;
            const std::string source = Tidy(attributes.Get("src").value_or(std::string_view()));
            if (!target && !source.empty())
                target = source;
            const std::string_view alt = attributes.Get("alt").value_or(std::string_view());
            if (footDepth_ != 0 && footLinkDepth_ == 0)
                AddLabel(Tidy(alt));
            // A dt may name its value with an icon, as today's cards do.
            for (OpenCapture& capture : open_) {
                if (capture.kind == Capture::ListLabel)
                    AppendCapped(capture.text, alt);
            }
        } else if (listDepth_ != 0 && name == "dt") {
            label_.clear();
            labelKind_ = classes;
            Open(Capture::ListLabel);
        } else if (listDepth_ != 0 && name == "dd") {
            Open(Capture::ListValue);
        } else if (footDepth_ != 0 && footLinkDepth_ == 0 && depth_ == footDepth_ + 1) {
            Open(Capture::FootLabel);
        }
        return true;
    }

    bool EndElement(std::string_view) override
    {
        while (!open_.empty() && open_.back().depth >= depth_) {
            Close(open_.back());
            open_.pop_back();
        }
        const bool titleEnded = titleDepth_ != 0 && titleDepth_ >= depth_;
        for (int* region : {&titleDepth_, &imageDepth_, &listDepth_, &footDepth_, &footLinkDepth_}) {
            if (*region >= depth_)
                *region = 0;
        }
        --depth_;
        if (titleOnly_ && titleEnded)
            return false;
        // The block's own element has ended: the rest of the region is not the block's.
        return depth_ > 0;
    }

    void Text(std::string_view text) override
    {
        for (OpenCapture& capture : open_) {
            // The links of the foot are actions (ウォッチ and the like), not labels.
            if (capture.kind == Capture::FootLabel && footLinkDepth_ != 0)
                continue;
            AppendCapped(capture.text, text);
        }
    }

  private:
    enum class Capture
    {
        Title,
        ListLabel,
        ListValue,
        FootLabel,
    };
    enum class List
    {
        Prices,
        BidsAndTime,
    };
    struct OpenCapture
    {
        Capture kind;
        int depth;
        std::string text;
    };

    void Open(Capture kind) { open_.push_back(OpenCapture{kind, depth_, {}}); }

    void OpenList(List list)
    {
        listDepth_ = depth_;
        list_ = list;
        label_.clear();
        labelKind_.clear();
    }

    void AddLabel(std::string label)
    {
        if (!label.empty() && block.labels.size() < 32)
            block.labels.push_back(std::move(label));
    }

    void Close(const OpenCapture& capture)
    {
        switch (capture.kind) {
        case Capture::Title:
            if (!block.titleText)
                block.titleText = Tidy(capture.text);
            break;
        case Capture::ListLabel:
            label_ = Tidy(capture.text);
            break;
        case Capture::ListValue:
            TakeValue(Tidy(capture.text));
            label_.clear();
            labelKind_.clear();
            break;
        case Capture::FootLabel:
            AddLabel(Tidy(capture.text));
            break;
        }
    }

    // A value is named by the dt before it: 現在 or 即決 in pri1 (a value without a label is the
    // current price), 入札 or 残り in pri2 (or the dt's class, bi and rem).
    void TakeValue(std::string value)
    {
        std::optional<std::string>* target = nullptr;
        if (list_ == List::Prices) {
            if (Contains(label_, "即決"))
                target = &block.buyNowPrice;
            else if (Contains(label_, "現在") || (label_.empty() && labelKind_.empty()))
                target = &block.currentPrice;
        } else {
            if (Contains(label_, "入札") || html::HasClass(labelKind_, "bi"))
                target = &block.bids;
            else if (Contains(label_, "残り") || html::HasClass(labelKind_, "rem"))
                target = &block.timeLeft;
        }
        if (target != nullptr && !*target)
            *target = std::move(value);
    }

    // "key:value;key:value;...": the module (sfdu for a featured block) and the leaf category.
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
                const std::string_view key = web::TrimView(pair.substr(0, colon));
                const std::string_view value = web::TrimView(pair.substr(colon + 1));
                if (key == "_cl_vmodule" && !block.module)
                    block.module = std::string(value.substr(0, kMaxFieldBytes));
                else if (key == "catid" && !block.catId)
                    block.catId = std::string(value.substr(0, kMaxFieldBytes));
            }
            begin = end + 1;
        }
    }

    bool titleOnly_ = false;
    int depth_ = 0;
    int titleDepth_ = 0;
    int imageDepth_ = 0;
    int listDepth_ = 0;
    int footDepth_ = 0;
    int footLinkDepth_ = 0;
    List list_ = List::Prices;
    std::string label_;
    std::string labelKind_; // the dt's class names
    std::vector<OpenCapture> open_;
};

// The ID an item link ends in (".../auction/ID", query and fragment aside); nullopt when the link
// is not an item link. The ID may still be of characters the run cannot use.
std::optional<std::string_view> ItemIdOfLink(std::string_view link)
{
    link = link.substr(0, link.find_first_of("?#"));
    constexpr std::string_view marker = "/auction/";
    const size_t at = link.rfind(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view id = link.substr(at + marker.size());
    if (!id.empty() && id.back() == '/')
        id.remove_suffix(1);
    return id;
}

// A price as today's cards show it ("3,080,000円"): the digits of the text before 円, grouped by
// three. A text that is no price (letters, "－", nothing) gives an empty field.
std::string PriceText(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    std::string_view number = *text;
    const size_t yen = number.find("円");
    if (yen != std::string_view::npos)
        number = number.substr(0, yen);
    number = web::TrimView(number);
    std::string digits;
    for (size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != ',' || i == 0 || i + 1 == number.size())
            return {};
    }
    long long value = 0;
    if (digits.empty() || digits.size() > 15 || !web::ParseDecimal(digits, value))
        return {};
    return web::Utf8ToCp932(GroupedNumber(value) + "円");
}

// The bid count: "－" (or "-") is none, 0; other texts that are no count give an empty field.
std::string BidsText(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    if (*text == "－" || *text == "-" || *text == "ー")
        return "0";
    std::string digits;
    for (const char c : *text) {
        if (c != ',')
            digits += c;
    }
    long long value = 0;
    if (!AllDigits(digits) || digits.size() > 15 || !web::ParseDecimal(digits, value))
        return {};
    return std::to_string(value);
}

// The thumbnail's address without its query (the size and crop parameters of the list view).
std::string ImageText(const std::optional<std::string>& image)
{
    if (!image)
        return {};
    std::string address = *image;
    if (address.rfind("//", 0) == 0)
        address = "https:" + address;
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0)
        return {};
    address.resize(std::min(address.find_first_of("?#"), address.size()));
    return web::Utf8ToCp932(address);
}

std::string Cp932(const std::optional<std::string>& value)
{
    return value ? web::Utf8ToCp932(*value) : std::string();
}

ListEntry BuildItem(const RawBlock& raw, const std::string& id)
{
    ListEntry item;
    ItemRecord& record = item.record;
    record[AuctionId] = id;
    record[Title] = Cp932(raw.titleText);
    record[CurrentPrice] = PriceText(raw.currentPrice);
    record[BuyNowPrice] = PriceText(raw.buyNowPrice);
    std::string labels;
    for (const std::string& label : raw.labels) {
        if (!labels.empty())
            labels += "、";
        labels += label;
    }
    record[ListingTerms] = web::Utf8ToCp932(labels);
    record[Bids] = BidsText(raw.bids);
    record[TimeLeft] = Cp932(raw.timeLeft);
    record[Image1] = ImageText(raw.image ? raw.image : raw.otherImage);
    record[PageUrl] = std::string("https://") + web::hosts::kAuctionSite + "/jp/auction/" + id;
    item.categoryIds.emplace();
    if (raw.catId && AllDigits(*raw.catId) && *raw.catId != "0" && raw.catId->size() <= 20)
        item.categoryIds->push_back(*raw.catId);
    return item;
}

struct HeldBlock
{
    std::string_view region;
    std::string id;
    bool dropped = false;
};

} // namespace

bool IsCarTable(std::string_view page)
{
    return !FindBlockStarts(page, 1).empty();
}

CarTableReading ReadCarTablePage(std::string_view page)
{
    CarTableReading reading;
    const std::vector<size_t> starts = FindBlockStarts(page);
    reading.blocksFound = static_cast<int>(std::min<size_t>(starts.size(), INT_MAX));

    html::FragmentParser parser;
    std::vector<HeldBlock> held;
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, size_t> pendingFeatured; // featured blocks no plain block repeated yet
    size_t plainHeld = 0;
    // First each block's title only, to choose the items; then the whole block of each item chosen.
    for (size_t i = 0; i < starts.size(); ++i) {
        // Once the plain list has given its items and no featured block waits for its repeat, the
        // rest of the page changes nothing.
        if (plainHeld >= kItemCap && pendingFeatured.empty())
            break;
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : page.size();
        const std::string_view region = page.substr(starts[i], std::min(end - starts[i], kMaxBlockBytes));
        BlockReader reader(true);
        parser.Parse(region, reader);
        const RawBlock& block = reader.block;
        const std::optional<std::string_view> linkId =
            block.link ? ItemIdOfLink(*block.link) : std::optional<std::string_view>();
        if (!linkId) {
            ++reading.blocksWithoutLink;
            continue;
        }
        if (!IsUsableItemId(*linkId)) {
            ++reading.blocksWithOddId;
            continue;
        }
        std::string id(*linkId);
        const bool featured = block.module && *block.module == "sfdu";
        if (!featured) {
            if (const auto waiting = pendingFeatured.find(id); waiting != pendingFeatured.end()) {
                // The featured block repeats this item: the item stands at its place in the plain list.
                held[waiting->second].dropped = true;
                pendingFeatured.erase(waiting);
                taken.erase(id);
                ++reading.repeats;
            }
        }
        if (taken.count(id) != 0) {
            ++reading.repeats;
            continue;
        }
        if (held.size() >= kMaxHeldBlocks || (!featured && plainHeld >= kItemCap))
            continue;
        taken.insert(id);
        if (featured)
            pendingFeatured.emplace(id, held.size());
        else
            ++plainHeld;
        held.push_back(HeldBlock{region, std::move(id)});
    }
    for (const HeldBlock& block : held) {
        if (block.dropped || reading.items.size() >= kItemCap)
            continue;
        BlockReader reader(false);
        parser.Parse(block.region, reader);
        reading.items.push_back(BuildItem(reader.block, block.id));
    }
    reading.announcedCount = static_cast<int>(reading.items.size());
    return reading;
}

ListReading CarTableMarkup::ReadList(const PageText& page, const ListRequest& /*request*/) const
{
    CarTableReading table = ReadCarTablePage(page.text);
    ListReading reading;
    reading.recognised = !table.items.empty();
    reading.announced = table.announcedCount;
    reading.items = std::move(table.items);
    return reading;
}

ItemPageReading CarTableMarkup::ReadItemPage(const PageText& /*page*/, PageKind /*kind*/, const ItemRecord& listing,
                                             const std::atomic<bool>& /*stop*/) const
{
    ItemPageReading reading;
    reading.record = listing;
    return reading;
}

} // namespace engine
