// Reading an auction item's own page: table rows, condition, images, seller rating, payment methods,
// description, the shipping rows of the bid dialog and the shipments parameters, then the shipping
// cost and the numbered image files.
#include "engine/pages/line2020/ItemPageParser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "engine/pages/DetailText.h"
#include "engine/pages/shipments/ShippingCost.h"
#include "web/Fetch.h"
#include "web/Text.h"

namespace engine {

namespace {

using detail::Begins;
using detail::Contains;
using detail::SecondToFourth;
using detail::TrimConvert;
using detail::TrimView;

using Lines = web::LineSpan;

constexpr size_t kTableValueLines = 29;
constexpr size_t kConditionLines = 14;
constexpr size_t kRatingLines = 19;
constexpr size_t kPaymentLines = 49;
constexpr size_t kDescriptionLines = 299;
constexpr size_t kShipmentsParameterLines = 9;
constexpr int kImageFields = 10;

// Code page 932 forms of the Japanese texts the scan compares with converted text.
struct Texts
{
    std::string condition = web::Sjis("状態");
    std::string remarkOpen = web::Sjis("（");
    std::string easyPayment = web::Sjis("かんたん決済");
    std::string easyPaymentName = web::Sjis("Yahoo!かんたん決済");
    std::string listSeparator = web::Sjis("、");
    std::string shippingPayer = web::Sjis("送料負担");
    std::string freeShipping = web::Sjis("送料無料");
    std::string shipFrom = web::Sjis("発送元");
    std::string overseas = web::Sjis("海外発送");
    std::string shipStart = web::Sjis("発送開始");
    std::string blankRun = std::string(28, ' ');
};

const Texts& Jp()
{
    static const Texts texts;
    return texts;
}

class ItemPageScanner
{
  public:
    ItemPageScanner(Lines lines, ItemRecord& record, const std::atomic<bool>& stopFlag)
        : lines_(lines), record_(record), stopFlag_(stopFlag)
    {
    }

    ItemPageScan Run()
    {
        const size_t count = lines_.size();
        for (size_t f = 0; f < count; ++f) {
            if (ApplyRule(f))
                break;
            if (Stopped())
                break;
        }
        // Each description block overwrites the one before, so only the last one met is read: a
        // page of description openers costs one block, not 299 lines for every line.
        if (descriptionStart_)
            ReadDescription(*descriptionStart_);
        return std::move(scan_);
    }

  private:
    // The converted and the cleaned text of the lines read lately. The blocks that read ahead of
    // the scan (table values, condition, rating) overlap when their openers stand close together;
    // without these, a page of openers would convert each line up to 29 times.
    struct CachedLine
    {
        size_t index = SIZE_MAX;
        std::string text;
    };
    static constexpr size_t kCachedLines = 64;

    const std::string& ConvertedLine(size_t index)
    {
        CachedLine& entry = converted_[index % kCachedLines];
        if (entry.index != index) {
            entry.text = TrimConvert(lines_[index]);
            entry.index = index;
        }
        return entry.text;
    }

    const std::string& CleanedLine(size_t index)
    {
        CachedLine& entry = cleaned_[index % kCachedLines];
        if (entry.index != index) {
            entry.text = TrimView(web::StripTags(ConvertedLine(index)));
            entry.index = index;
        }
        return entry.text;
    }

    bool Stopped() const { return stopFlag_.load(std::memory_order_relaxed); }

    // Whether line f + i may still be read by a block that reads downward: the page's last line
    // never is.
    bool Readable(size_t f, size_t i) const { return !Stopped() && f + i < lines_.size() - 1; }

    // Applies the first rule that matches line f; true when the scan ends here. May move f on.
    bool ApplyRule(size_t& f)
    {
        const std::string_view raw = lines_[f];
        const std::string_view line = TrimView(raw);
        if (line.size() < 3)
            return false;
        if (line[0] == '<') {
            if (Begins(line, "</th")) {
                if (f > 0)
                    ReadLabelAbove(f);
            } else if (Begins(line, "<th")) {
                ReadLabelRow(f);
            } else if (Begins(line, "<ul")) {
                if (Contains(raw, "ProductImage__images"))
                    ReadImageList(f);
            } else if (Begins(line, "<di")) {
                ReadDivision(f);
            } else if (Begins(line, "<dt")) {
                if ((Contains(raw, "BidModal__subject") || Contains(raw, "BidModal__dataTitle")) &&
                    f + 1 < lines_.size())
                    return ReadBidModalRow(f);
            }
            return false;
        }
        if (Begins(line, "data-eappid=")) {
            ReadShipmentsParameters(f);
            return true;
        }
        return false;
    }

    // A "</th" line: the label stands on the line above.
    void ReadLabelAbove(size_t f)
    {
        std::string label = ConvertedLine(f - 1);
        label = web::ReplaceFirst(label, "</a>", "", true);
        label = web::ReplaceFirst(label, ">", "", true);
        const int column = LookupDetailLabel(label);
        if (column >= 0)
            ReadTableValue(f, column);
    }

    // A "<th" line: the label is the line itself.
    void ReadLabelRow(size_t f)
    {
        const std::string& label = CleanedLine(f);
        if (label == Jp().condition) {
            ReadCondition(f);
            return;
        }
        const int column = LookupDetailLabel(label);
        if (column >= 0)
            ReadTableValue(f, column);
    }

    void ReadTableValue(size_t f, int column)
    {
        std::string value;
        for (size_t i = 1; i <= kTableValueLines && Readable(f, i); ++i) {
            const std::string_view line = TrimView(lines_[f + i]);
            const std::string_view kind = SecondToFourth(line);
            if (kind == "/td" || kind == "/tr" || Begins(line, "<tr"))
                break;
            value += CleanedLine(f + i);
        }
        if (value.empty())
            return;
        // Only the first long run of blanks (the page's indentation inside the cell) is folded.
        value = web::ReplaceFirst(value, Jp().blankRun, " ", true);
        record_[column] = TrimView(value);
    }

    void ReadCondition(size_t f)
    {
        std::string value;
        for (size_t i = 1; i <= kConditionLines && Readable(f, i); ++i) {
            const std::string_view line = TrimView(lines_[f + i]);
            if (Begins(line, "</t") || Begins(line, "</d"))
                break;
            value += ConvertedLine(f + i);
        }
        if (value.empty())
            return;
        std::string condition(TrimView(web::StripTags(value)));
        const size_t remark = web::FindText(condition, Jp().remarkOpen);
        if (remark != std::string::npos)
            condition.resize(remark);
        record_[Condition] = TrimView(condition);
    }

    // The list reads from the line after f to its end (a "</u" line or the footer) or to the page's
    // last line, and takes the first quoted value of its first ten image lines. The ends and the
    // image lines of the page are found once, so that a page of many list openers stays linear.
    void ReadImageList(size_t f)
    {
        if (!imageIndexReady_)
            IndexImageLists();
        const size_t lastReadable = lines_.size() - 1;
        const auto listEnd = std::upper_bound(imageListEnds_.begin(), imageListEnds_.end(), f);
        const size_t end = listEnd == imageListEnds_.end() ? lastReadable : std::min(*listEnd, lastReadable);
        int stored = 0;
        for (auto image = std::upper_bound(imageLines_.begin(), imageLines_.end(), f);
             image != imageLines_.end() && *image < end && stored < kImageFields; ++image) {
            const std::string text = TrimConvert(lines_[*image]);
            const size_t open = text.find('"');
            const size_t close = text.find('"', open + 1);
            record_[Image1 + stored] = text.substr(open + 1, close - open - 1);
            ++stored;
        }
    }

    // The lines that end an image list, and the image lines that hold a quoted value (the
    // conversion keeps every double quote, so the raw line tells).
    void IndexImageLists()
    {
        imageIndexReady_ = true;
        for (size_t i = 0; i < lines_.size(); ++i) {
            const std::string_view raw = lines_[i];
            const std::string_view line = TrimView(raw);
            if (Begins(line, "</u") || (Begins(line, "<di") && Contains(raw, "ProductImage__footer"))) {
                imageListEnds_.push_back(i);
            } else if (Begins(line, "<im")) {
                const size_t open = line.find('"');
                if (open != std::string_view::npos && line.find('"', open + 1) != std::string_view::npos)
                    imageLines_.push_back(i);
            }
        }
    }

    void ReadDivision(size_t& f)
    {
        const std::string_view raw = lines_[f];
        if (Contains(raw, "Seller__ratingCount"))
            ReadRatingCount(f);
        else if (Contains(raw, "Seller__ratingRatio")) {
            if (f + 1 < lines_.size())
                record_[GoodRatingRatio] = web::CleanLine(lines_[f + 1]);
        } else if (Contains(raw, "ProductProcedure__items")) {
            if (!paymentsDone_)
                f += ReadPayments(f);
        } else if (Contains(raw, "__commentBody"))
            descriptionStart_ = f;
    }

    void ReadRatingCount(size_t f)
    {
        std::string value;
        for (size_t i = 1; i <= kRatingLines && Readable(f, i); ++i) {
            const std::string_view line = TrimView(lines_[f + i]);
            if (Begins(line, "</d") || Begins(line, "<di"))
                break;
            value += ConvertedLine(f + i);
        }
        if (!value.empty())
            record_[SellerRating] = TrimView(web::StripTags(value));
    }

    // Reads the payment block once; returns how far the scan moves on (the index of the line that
    // ended the block).
    size_t ReadPayments(size_t f)
    {
        std::string value;
        size_t i = 1;
        for (; i <= kPaymentLines && Readable(f, i); ++i) {
            const std::string_view raw = lines_[f + i];
            const std::string_view line = TrimView(raw);
            if (Begins(line, "</d"))
                break;
            if (!Begins(line, "<li"))
                continue;
            std::string name;
            if (Contains(raw, "ProductProcedure__item")) {
                // An item whose own text is empty names its method three lines further down,
                // or, when that line is markup, on the next line.
                if (web::CleanLine(raw).empty() && f + i + 3 < lines_.size()) {
                    name = TrimConvert(lines_[f + i + 3]);
                    if (web::ContainsText(name, Jp().easyPayment))
                        name = Jp().easyPaymentName;
                    if (name.find('<') != std::string::npos)
                        name = web::CleanLine(lines_[f + i + 1]);
                }
            } else if (Contains(raw, "ProductProcedure__subItem")) {
                name = web::CleanLine(raw);
            }
            if (name.empty())
                continue;
            if (!value.empty())
                value += Jp().listSeparator;
            value += name;
        }
        record_[PaymentMethods] = std::move(value);
        paymentsDone_ = true;
        return i;
    }

    void ReadDescription(size_t f)
    {
        std::string value;
        for (size_t i = 1; i <= kDescriptionLines && Readable(f, i); ++i) {
            if (Begins(TrimView(lines_[f + i]), "<!-"))
                break;
            const std::string piece = web::CleanLine(lines_[f + i]);
            if (piece.empty())
                continue;
            if (!value.empty())
                value += ' ';
            value += piece;
        }
        value = web::ReplaceAll(value, "&nbsp;", " ", true);
        value = web::ReplaceAll(value, "&amp;", "&", true);
        value = web::ReplaceAll(value, "  ", " ", true);
        record_[Description] = TrimView(value);
    }

    // A shipping row of the bid dialog; true when the scan ends here.
    bool ReadBidModalRow(size_t f)
    {
        const std::string label = web::CleanLine(lines_[f]);
        std::string value = web::CleanLine(lines_[f + 1]);
        const Texts& jp = Jp();
        if (label == jp.shippingPayer) {
            if (web::ContainsText(value, jp.freeShipping)) {
                record_[ShippingCost] = jp.freeShipping;
                value = web::ReplaceAll(value, jp.freeShipping, "", true);
            }
            record_[ShippingPayer] = TrimView(value);
        } else if (label == jp.shipFrom) {
            record_[ShipFrom] = std::move(value);
        } else if (label == jp.overseas) {
            record_[OverseasShipping] = std::move(value);
        } else if (label == jp.shipStart) {
            record_[DaysToShip] = std::move(value);
            return !record_[ShippingCost].empty();
        }
        return false;
    }

    void ReadShipmentsParameters(size_t f)
    {
        std::string appId = TrimConvert(lines_[f]);
        appId = web::ReplaceAll(appId, "data-eappid=", "", true);
        scan_.appId = web::ReplaceAll(appId, "\"", "", true);
        for (size_t i = 1; i <= kShipmentsParameterLines && Readable(f, i); ++i) {
            const std::string_view raw = lines_[f + i];
            const std::string_view line = TrimView(raw);
            if (Begins(line, "</s") || Begins(line, "$(f"))
                break;
            if (!Contains(raw, "data-prefCode"))
                continue;
            std::string code = TrimConvert(raw);
            code = web::ReplaceAll(code, "data-prefCode=", "", true);
            code = web::ReplaceAll(code, "\"", "", true);
            scan_.prefCode = detail::DecimalOrZero(code);
            break;
        }
    }

    const Lines lines_;
    ItemRecord& record_;
    const std::atomic<bool>& stopFlag_;
    ItemPageScan scan_;
    bool paymentsDone_ = false;
    std::optional<size_t> descriptionStart_;
    std::array<CachedLine, kCachedLines> converted_;
    std::array<CachedLine, kCachedLines> cleaned_;
    bool imageIndexReady_ = false;
    std::vector<size_t> imageListEnds_;
    std::vector<size_t> imageLines_;
};

} // namespace

int LookupDetailLabel(std::string_view label)
{
    static const std::array<std::string, 9> detailLabels = {
        web::Sjis("個数"),           web::Sjis("開始日時"),       web::Sjis("終了日時"),
        web::Sjis("自動延長"),       web::Sjis("早期終了"),       web::Sjis("返品"),
        web::Sjis("入札者評価制限"), web::Sjis("入札者認証制限"), web::Sjis("開始価格"),
    };
    for (size_t row = 0; row < detailLabels.size(); ++row) {
        if (detail::SameTextIgnoreCase(label, detailLabels[row]))
            return Quantity + static_cast<int>(row);
    }
    return -1;
}

ItemPageScan ScanItemPage(web::LineSpan lines, ItemRecord& record, const std::atomic<bool>& stopFlag)
{
    return ItemPageScanner(lines, record, stopFlag).Run();
}

} // namespace engine
