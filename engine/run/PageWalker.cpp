// Walking result pages and the seller page: the layout of each page, the count, the item scan,
// status and progress; and each item's own steps: item page, shipments answer, images, row.
#include "engine/run/PageWalker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "engine/output/OutputFile.h"
#include "engine/pages/LineText.h"
#include "engine/pages/line2020/FleaMarketParser.h"
#include "engine/pages/line2020/ItemPageParser.h"
#include "engine/pages/line2020/ListingParser.h"
#include "engine/pages/shipments/ShippingCost.h"
#include "engine/pages/today/TodayFleaReader.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/pages/today/TodayListingReader.h"
#include "engine/pages/today/TodayPage.h"
#include "engine/pages/today/TodaySellerReader.h"
#include "engine/run/SearchUrl.h"
#include "web/Fetch.h"
#include "web/Hosts.h"
#include "web/TempFile.h"
#include "web/Text.h"

namespace engine {

namespace {

// The first line of an item block.
bool IsItemStart(std::string_view rawLine)
{
    return line::IsKind(line::TrimView(rawLine), "<di") && line::Contains(rawLine, "Product__image");
}

bool IsCountLine(std::string_view rawLine, bool sellerMode)
{
    if (!line::IsKind(line::TrimView(rawLine), "<sp"))
        return false;
    if (line::Contains(rawLine, "Tab__subText"))
        return true;
    return !sellerMode && line::Contains(rawLine, "Info__subText");
}

// One downloaded page: its lines for the line readers, its text for today's readers.
struct LoadedPage
{
    web::PageLines lines;
    bool opened = false;
    long httpStatus = 0;

    // The page's bytes: today's readers read tags and documents whatever the line breaks.
    std::string_view Text() const { return lines.Text(); }

    // The site answers "not found" and the like with a 4xx status (429 is a refusal to serve, not an
    // answer): such a page that holds no items is nothing found, whatever its body shows.
    bool ClientError() const { return httpStatus >= 400 && httpStatus < 500 && httpStatus != 429; }
};

LoadedPage LoadPage(RunState& run, const std::string& address, web::AddressKind kind,
                    web::FetchResult* outcome = nullptr)
{
    LoadedPage page;
    web::FetchResult fetched;
    page.lines = FetchPageLines(run, address, kind, &fetched);
    page.opened = fetched.Stored();
    page.httpStatus = fetched.httpStatus;
    if (outcome)
        *outcome = std::move(fetched);
    return page;
}

// Downloads one result or seller page and counts it for the run's reachability.
LoadedPage LoadResultPage(RunState& run, const std::string& address)
{
    web::FetchResult fetched;
    ++run.resultPagesRequested;
    LoadedPage page = LoadPage(run, address, web::AddressKind::SearchPage, &fetched);
    if (fetched.Stored()) {
        ++run.resultPagesOpened;
    } else if (fetched.status == web::FetchStatus::HttpError) {
        run.siteErrorStatus = fetched.httpStatus;
        run.siteErrorAddress = address;
    } else if (fetched.status == web::FetchStatus::TooLarge) {
        run.tooLargeAddress = address;
    }
    return page;
}

// The part of an item that every reader shares: the record read, stamped as the item starts.
void StartItem(RunState& run, ItemRecord record, const std::string& stamp)
{
    run.record = std::move(record);
    run.record[FetchedAt] = stamp;
}

// The numbered image fields "画像URL1".."画像URL10".
constexpr int kImageFields = 10;

bool SameFields(const ItemRecord& a, const ItemRecord& b)
{
    return a.fields == b.fields;
}

// The page file's bytes as they arrived.
std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

void SaveListingImage(RunState& run)
{
    const ItemRecord& record = run.record;
    if (!IsImageNameSafe(record[AuctionId]))
        return; // no image; the row is still written
    // File names are UTF-8 here; the ID is record text in code page 932.
    const std::string path = web::Trim(run.job.imageDir) + web::Cp932ToUtf8(record[AuctionId]) + ".jpg";
    // A NUL byte taken from a broken page would cut the file name short.
    if (path.find('\0') != std::string::npos)
        return;
    // Like the numbered images of detailed runs, no pause follows: nothing reads the image back.
    web::DownloadImageToFile(record[Image1], path, run.settings.fetch);
}

// Today's result cards of one page, taken as the line reader takes item blocks: at most the
// announced count (itself at most 20), the stop flag polled between items.
void WalkTodayCards(RunState& run, const std::string& address, const ResultPageReading& reading)
{
    if (reading.cardsWithoutId > 0 || (reading.cardsFound > 0 && !reading.countFound))
        NoteUnreadablePage(run, address);
    run.itemTotal = std::min(reading.announcedCount, kAnnouncedCountCap);
    if (run.itemTotal <= 0 || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    if (reading.cards.empty() && reading.cardsWithoutId == 0)
        NoteUnreadablePage(run, address); // items announced, no card to read them from
    for (const TodayCard& card : reading.cards) {
        if (run.itemCount >= run.itemTotal || run.StopRequested())
            break;
        ItemRecord record = card.record;
        record[CategoryPath] = CategoryNamesOf(run.job, card.categoryIds);
        StartItem(run, std::move(record), run.FetchedAtStamp());
        WriteItemRow(run, true, &card);
        ++run.itemCount;
        ShowStatus(run);
    }
}

// A seller's list of today's layout, taken as the line reader takes the seller page.
void WalkTodaySellerList(RunState& run, const std::string& address, const TodaySellerList& list)
{
    run.itemTotal = std::min(list.announced, kAnnouncedCountCap);
    if (run.itemTotal <= 0 || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    if (list.items.empty())
        NoteUnreadablePage(run, address);
    run.stepTotal = run.itemTotal;
    run.host.ResetProgress(run.stepTotal);
    for (const ItemRecord& item : list.items) {
        if (run.itemCount >= run.itemTotal || run.StopRequested())
            break;
        StartItem(run, item, run.FetchedAtStamp());
        WriteItemRow(run, false);
        ++run.itemCount;
        run.host.StepProgress();
        ShowStatus(run);
    }
}

long long NowUnixSeconds()
{
    return static_cast<long long>(std::time(nullptr));
}

} // namespace

int ParseAnnouncedCount(std::string text, bool sellerMode)
{
    static const std::string searchResult = web::Sjis("の検索結果");
    static const std::string items = web::Sjis("件");
    if (sellerMode) {
        if (!web::ContainsText(text, items))
            return 0;
        text = web::ReplaceAll(text, ",", "");
        text = web::ReplaceAll(text, items, "");
    } else {
        text = web::ReplaceAll(text, searchResult, "");
        text = web::ReplaceAll(text, items, "");
        text = web::ReplaceAll(text, ",", "");
    }
    const std::string number = web::Trim(text);
    const char* begin = number.data();
    const char* end = number.data() + number.size();
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ptr != end)
        return 0;
    // A count too large for an int is still a count: it reaches the cap like any large one.
    if (ec == std::errc::result_out_of_range)
        return *begin == '-' ? 0 : INT_MAX;
    if (ec != std::errc())
        return 0;
    return value;
}

void ReadAnnouncedCount(RunState& run, web::LineSpan lines)
{
    const bool sellerMode = run.job.sellerMode;
    for (const std::string_view rawLine : lines) {
        if (IsCountLine(rawLine, sellerMode)) {
            const int announced = ParseAnnouncedCount(web::CleanLine(rawLine), sellerMode);
            run.itemTotal = std::min(announced, kAnnouncedCountCap);
            return;
        }
        if (run.StopRequested())
            return;
    }
}

std::string StatusText(const RunState& run)
{
    static const std::string sellerOpen = web::Sjis("「");
    static const std::string sellerClose = web::Sjis("」出品商品 - ");
    static const std::string category = web::Sjis("分類 : ");
    static const std::string about = web::Sjis("/約");
    static const std::string fetching = web::Sjis("件 取得中");
    std::string text;
    if (run.job.sellerMode)
        text = sellerOpen + run.job.sellerId + sellerClose;
    else
        text = category + run.categoryLabel + " - ";
    text += std::to_string(run.itemCount) + about + std::to_string(run.itemTotal) + fetching;
    return text;
}

void ShowStatus(RunState& run)
{
    run.host.ShowStatus(StatusText(run));
}

int ScanResultItems(RunState& run, web::LineSpan lines)
{
    constexpr int kMaxItemsPerPage = 50;
    int taken = 0;
    int withId = 0;
    // The last line is never examined: an item cannot start there.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (IsItemStart(lines[i])) {
            const std::string stamp = run.FetchedAtStamp();
            ItemRecord record = ParseListingItem(lines, i, run.control.stopRequested);
            // A cancelled item leaves no row.
            if (!run.StopRequested()) {
                StartItem(run, std::move(record), stamp);
                if (!run.record[AuctionId].empty())
                    ++withId;
                WriteItemRow(run, true);
            }
            ++taken;
            ++run.itemCount;
            ShowStatus(run);
        }
        if (taken >= kMaxItemsPerPage || run.itemCount >= run.itemTotal || run.StopRequested())
            break;
    }
    return withId;
}

int ScanSellerItems(RunState& run, web::LineSpan lines)
{
    constexpr int kMaxSellerItems = 20;
    int taken = 0;
    int withId = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (IsItemStart(lines[i])) {
            const std::string stamp = run.FetchedAtStamp();
            ItemRecord record = ParseSellerListingItem(lines, i, run.job.sellerId, run.control.stopRequested);
            if (!run.StopRequested()) {
                StartItem(run, std::move(record), stamp);
                if (!run.record[AuctionId].empty())
                    ++withId;
                WriteItemRow(run, false);
            }
            ++taken;
            ++run.itemCount;
            run.host.StepProgress();
            ShowStatus(run);
        }
        if (taken >= kMaxSellerItems || run.itemCount >= run.itemTotal || run.StopRequested())
            break;
    }
    return withId;
}

void WalkResultPage(RunState& run, const std::string& address)
{
    run.itemTotal = 0;
    run.itemCount = 0;
    const LoadedPage page = LoadResultPage(run, address);
    if (!page.opened || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    const std::string_view text = page.Text();
    const ResultLayout layout = DetectResultLayout(text);
    if (layout == ResultLayout::TodayCards) {
        WalkTodayCards(run, address, ReadTodayResultPage(text));
        return;
    }
    if (layout != ResultLayout::LineMarkup) {
        // The site's empty-result page, a 4xx answer without items, or a page no reader knows.
        if (layout == ResultLayout::Unknown && !page.ClientError())
            NoteUnreadablePage(run, address);
        ShowStatus(run);
        return;
    }
    web::LineSpan lines = page.lines;
    if (!lines.empty())
        ReadAnnouncedCount(run, lines);
    if (run.itemTotal <= 0 || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    if (ScanResultItems(run, lines) == 0 && !run.StopRequested() && !page.ClientError())
        NoteUnreadablePage(run, address); // items announced, not one read with an ID
}

void WalkSellerPage(RunState& run)
{
    run.itemTotal = 0;
    run.itemCount = 0;
    const std::string address = BuildSellerPageUrl(run.job);
    const LoadedPage page = LoadResultPage(run, address);
    if (!page.opened || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    const std::string_view text = page.Text();
    const ResultLayout layout = DetectResultLayout(text);
    if (layout != ResultLayout::LineMarkup) {
        // Today's seller lists carry their items in the embedded document.
        if (!FindNextData(text).empty()) {
            const TodaySellerList list = ReadTodaySellerList(text, web::Trim(run.job.sellerId), NowUnixSeconds());
            if (list.recognised) {
                WalkTodaySellerList(run, address, list);
                return;
            }
        }
        if (layout != ResultLayout::EmptyResult && !page.ClientError())
            NoteUnreadablePage(run, address);
        ShowStatus(run);
        return;
    }
    web::LineSpan lines = page.lines;
    if (!lines.empty())
        ReadAnnouncedCount(run, lines);
    if (run.itemTotal <= 0 || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    run.stepTotal = run.itemTotal;
    run.host.ResetProgress(run.stepTotal);
    if (ScanSellerItems(run, lines) == 0 && !run.StopRequested() && !page.ClientError())
        NoteUnreadablePage(run, address);
}

std::string CategoryNamesOf(const SearchJob& job, const std::vector<std::string>& categoryIds)
{
    static const std::string separator = web::Sjis(" ＞ ");
    std::string path;
    for (const std::string& id : categoryIds) {
        const auto name = job.categoryNames.find(id);
        if (name == job.categoryNames.end() || name->second.empty())
            continue;
        if (!path.empty())
            path += separator;
        path += name->second;
    }
    return path;
}

void NoteUnreadablePage(RunState& run, const std::string& address)
{
    ++run.unreadablePages;
    run.unreadableAddress = address;
    // The copy goes in place in one step: a new file beside it, renamed over the name (a link at
    // the name is replaced, never written through).
    std::string folder = run.settings.tempPagePath;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    const std::string target = folder + "unreadable.html";
    std::string error;
    if (!web::WriteFileReplacing(target, ReadWholeFile(run.pagePath), 0644, error))
        return;
    run.unreadableCopy = target;
}

std::string QueryShippingCost(RunState& run, const std::string& requestUrl)
{
    return ReadShipmentsPrice(FetchPageLines(run, requestUrl, web::AddressKind::Shipments), run.control.stopRequested);
}

void LookupShippingCost(RunState& run, int prefCode, const std::string& appId)
{
    if (run.StopRequested() || !run.record[ShippingCost].empty() || prefCode <= 0 || appId.empty())
        return;
    const std::string price = QueryShippingCost(run, ShipmentsRequestUrl(run.record[AuctionId], prefCode, appId));
    run.record[ShippingCost] = ShippingCostText(price, prefCode);
}

void ParseItemPage(RunState& run, const std::string& url, const TodayCard* card)
{
    ItemPageScan scan;
    bool recognised = false;
    {
        const LoadedPage page = LoadPage(run, url, web::AddressKind::ItemPage);
        const ItemRecord before = run.record;
        scan = ScanItemPage(page.lines, run.record, run.control.stopRequested);
        if (run.StopRequested())
            return;
        recognised = !scan.appId.empty() || !SameFields(before, run.record);
        if (!recognised && page.opened) {
            // Today's item pages carry their data in the embedded document.
            const TodayItemPage today = ReadTodayItemPage(page.Text(), run.record);
            if (today.recognised) {
                recognised = true;
                FillEmptyListingColumns(today, run.record);
                if (run.record[ShippingCost].empty() && card != nullptr) {
                    static const std::string freeShipping = web::Sjis("送料無料");
                    run.record[ShippingCost] = CardShippingCost(
                        card->currentShippingFee, web::ContainsText(run.record[ListingTerms], freeShipping));
                }
            } else if (!page.ClientError() && !page.lines.empty()) {
                // A row with the listing's columns is still written; the run reports the page.
                NoteUnreadablePage(run, url);
            }
        }
    }
    if (recognised)
        LookupShippingCost(run, scan.prefCode, scan.appId);
    SaveNumberedImages(run);
}

void ParseFleaMarketItemPage(RunState& run, const std::string& url)
{
    {
        const LoadedPage page = LoadPage(run, url, web::AddressKind::ItemPage);
        const std::string_view text = page.Text();
        if (page.opened && !FindNextData(text).empty()) {
            const TodayFleaPage today = ReadTodayFleaPage(text, run.record);
            if (!today.recognised && !page.ClientError())
                NoteUnreadablePage(run, url);
        } else {
            const ItemRecord before = run.record;
            ScanFleaMarketPage(page.lines, run.record, run.control.stopRequested);
            if (run.StopRequested())
                return;
            if (page.opened && SameFields(before, run.record) && !page.ClientError() && !page.lines.empty())
                NoteUnreadablePage(run, url);
        }
    }
    if (!run.StopRequested())
        SaveNumberedImages(run);
}

void SaveNumberedImages(RunState& run)
{
    const ItemRecord& record = run.record;
    if (!run.job.saveImages || !IsImageNameSafe(record[AuctionId]))
        return;
    const std::string& id = record[AuctionId];
    const std::string folder = web::Trim(run.job.imageDir);
    for (int k = 1; k <= kImageFields; ++k) {
        if (run.StopRequested())
            return;
        const std::string& url = record[Image1 + k - 1];
        if (url.empty())
            return;
        char number[8];
        std::snprintf(number, sizeof number, "%2.2d", k);
        const std::string path = folder + id + "_" + number + ".jpg";
        web::DownloadImageToFile(url, path, run.settings.fetch);
    }
}

void WriteItemRow(RunState& run, bool fleaMarketAware, const TodayCard* card)
{
    ItemRecord& record = run.record;
    // An item without an ID is no item: no row (no row has an empty ID), no item page, no image.
    if (record[AuctionId].empty())
        return;
    if (record[AuctionId] != run.lastItemId) {
        if (run.job.withDetail) {
            if (!record[PageUrl].empty()) {
                // A copy: the item-page readers write into the record.
                const std::string url = record[PageUrl];
                if (fleaMarketAware && web::ContainsText(url, web::hosts::kFleaMarketLabel))
                    ParseFleaMarketItemPage(run, url);
                else
                    ParseItemPage(run, url, card);
            }
            ClearNegativeAmounts(record);
            run.outputFile.WriteRow(record, true);
        } else {
            if (run.job.saveImages && !record[Image1].empty())
                SaveListingImage(run);
            ClearNegativeAmounts(record);
            run.outputFile.WriteRow(record, false);
        }
        ++run.rowCount;
        run.host.ItemWritten();
    }
    run.lastItemId = record[AuctionId];
    run.rowsWritten = true;
}

} // namespace engine
