// Reading a flea-market item's page: the image gallery, the share image and the item table's
// condition, origin and days to shipping, then the numbered image files.
#include "engine/pages/line2020/FleaMarketParser.h"

#include "engine/pages/DetailText.h"
#include "engine/pages/line2020/ItemPageParser.h"
#include "web/Hosts.h"
#include "web/Text.h"

namespace engine {

namespace {

using detail::Begins;
using detail::Contains;
using detail::TrimConvert;
using detail::TrimView;

// Ten image fields, Image1 to Image10; gallery and share-image URLs share them and stop being
// stored once all ten are filled.
constexpr int kImageFields = 10;

// Wraps the record being filled. The single counter next_ is shared by the gallery and the share
// image, so their URLs fill consecutive image fields in the order their lines come on the page.
class FleaMarketScanner
{
  public:
    explicit FleaMarketScanner(ItemRecord& record) : record_(record) {}

    void ReadGallery(std::string_view rawLine)
    {
        static const std::string imageHost = web::hosts::kItemImage;
        std::vector<std::string> pieces;
        web::SplitText(TrimConvert(rawLine), "<div", pieces);
        for (const std::string& piece : pieces) {
            if (!web::ContainsText(piece, imageHost))
                continue;
            std::string text = web::Trim(piece);
            const size_t scheme = web::FindText(text, "http");
            if (scheme == std::string::npos)
                continue;
            text.erase(0, scheme);
            const size_t quote = text.find('"');
            if (quote == std::string::npos)
                continue;
            text.resize(quote);
            if (!web::ContainsText(text, ".jpg") || next_ > kImageFields)
                continue;
            text = web::Trim(text);
            // The gallery usually repeats the share image as its first picture.
            if (next_ == 2 && detail::SameTextIgnoreCase(text, record_[Image1]))
                continue;
            Store(std::move(text));
        }
    }

    void ReadShareImage(std::string_view rawLine)
    {
        static const std::string prefix = std::string("https://") + web::hosts::kItemImage + "/";
        std::string text = TrimConvert(rawLine);
        const size_t start = web::FindText(text, prefix);
        if (start == std::string::npos)
            return;
        text.erase(0, start);
        const size_t quote = text.find('"');
        if (quote == std::string::npos)
            return;
        text.resize(quote);
        if (web::ContainsText(text, ".jpg") && next_ <= kImageFields)
            Store(web::Trim(text));
    }

    // Each label is looked for on its own, so one line holding several cells fills each of their
    // fields. In the days value, every '?' becomes the code page 932 wide tilde.
    void ReadTable(std::string_view rawLine)
    {
        static const std::string conditionLabel = web::Sjis("商品の状態");
        static const std::string originLabel = web::Sjis("発送元の地域");
        static const std::string daysLabel = web::Sjis("発送までの日数");
        static const std::string wideTilde = web::Sjis("～");
        const std::string line = TrimConvert(rawLine);
        std::string value;
        if (ReadCell(line, conditionLabel, value))
            record_[Condition] = std::move(value);
        if (ReadCell(line, originLabel, value))
            record_[ShipFrom] = std::move(value);
        if (ReadCell(line, daysLabel, value))
            record_[DaysToShip] = web::Trim(web::ReplaceAll(value, "?", wideTilde, true));
    }

  private:
    // The cell text from label to the end of its row, label and tags removed.
    static bool ReadCell(const std::string& line, const std::string& label, std::string& value)
    {
        // Fails, leaving the field untouched, when the label is missing or no "</td></tr>" follows
        // it. Every copy of the label is removed, then tags are stripped and the result trimmed.
        const size_t start = web::FindText(line, label);
        if (start == std::string::npos)
            return false;
        std::string text = line.substr(start);
        const size_t end = web::FindText(text, "</td></tr>");
        if (end == std::string::npos)
            return false;
        text.resize(end);
        value = web::Trim(web::StripTags(web::ReplaceAll(text, label, "", true)));
        return true;
    }

    // Field number next_ goes to Image1 + next_ - 1, so next_ 1 fills Image1. Callers check the
    // count first.
    void Store(std::string url)
    {
        record_[Image1 + next_ - 1] = std::move(url);
        ++next_;
    }

    ItemRecord& record_;
    int next_ = 1; // the image field number the next image goes to
};

} // namespace

// Each line goes to at most one reader, tested in this order: lines starting "</st" for the
// gallery, then og:image, then table cells. The stop flag is polled after a line is fully handled.
void ScanFleaMarketPage(web::LineSpan lines, ItemRecord& record, const std::atomic<bool>& stopFlag)
{
    FleaMarketScanner scanner(record);
    for (const std::string_view raw : lines) {
        if (Begins(TrimView(raw), "</st"))
            scanner.ReadGallery(raw);
        else if (Contains(raw, "og:image"))
            scanner.ReadShareImage(raw);
        else if (Contains(raw, "</th>"))
            scanner.ReadTable(raw);
        if (stopFlag.load(std::memory_order_relaxed))
            break;
    }
}

} // namespace engine
