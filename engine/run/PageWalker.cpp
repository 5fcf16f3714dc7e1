// One search: load the list page, ask the chooser for its reading, one loop over its items with
// status and progress; and one item: item page (read through the chooser), shipments answer,
// images, row.
#include "engine/run/PageWalker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "engine/output/ClosedCsv.h"
#include "engine/output/OutputFile.h"
#include "engine/pages/Chooser.h"
#include "engine/pages/line2020/Line2020Markup.h"
#include "engine/pages/shipments/ShippingCost.h"
#include "engine/pages/today/NextLink.h"
#include "engine/pages/today/TodayItemReader.h"
#include "engine/run/Paging.h"
#include "engine/run/SearchUrl.h"
#include "web/Fetch.h"
#include "web/Hosts.h"
#include "web/TempFile.h"
#include "web/Text.h"

namespace engine {

namespace {

// One downloaded page: its lines for the line readers, its text for today's readers.
struct LoadedPage
{
    web::PageLines lines;
    bool opened = false;
    long httpStatus = 0;

    // The page as the readers see it: its lines, and its bytes for the readers of tags and
    // documents whatever the line breaks.
    PageText Text() const { return PageText{lines, lines.Text()}; }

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
void StartItem(RunState& run, ItemRecord&& record, const std::string& stamp)
{
    run.record = std::move(record);
    run.record[FetchedAt] = stamp;
}

// The numbered image fields "画像URL1".."画像URL10".
constexpr int kImageFields = 10;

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

// The row of run.record in the run's layout.
void WriteRecord(RunState& run, bool detailed)
{
    if (run.job.closedSearch)
        run.outputFile.WriteLine(ClosedRow(run.record, detailed));
    else
        run.outputFile.WriteRow(run.record, detailed);
}

// The image the run saved of an item, for the 落札相場 window's thumbnail: the listing image of a
// simple run, else the first numbered image; empty when neither was saved.
std::string SavedImageOf(const RunState& run, const std::string& auctionId)
{
    if (!run.job.saveImages || !IsImageNameSafe(auctionId))
        return {};
    const std::string stem = web::Trim(run.job.imageDir) + web::Cp932ToUtf8(auctionId);
    for (const std::string& path : {stem + ".jpg", stem + "_01.jpg"}) {
        if (::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

// The one loop over a list page's items: at most run.itemTotal of them, the stop flag polled
// between items; progress steps on a seller's list. When fresh is given (a search that follows its
// pages), an item whose ID an earlier item of the search listed is passed over: items move between
// pages while the search walks them. Returns how many items had an ID (those passed over included).
// The records taken are moved out of items.
int TakeItems(RunState& run, std::vector<ListEntry>& items, PageKind kind, const std::vector<bool>* fresh = nullptr)
{
    const bool sellerList = kind == PageKind::SellerList;
    int withId = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        ListEntry& entry = items[i];
        if (run.itemCount >= run.itemTotal || run.StopRequested())
            break;
        if (fresh != nullptr && !(*fresh)[i]) {
            ++withId;
            continue;
        }
        if (entry.categoryIds)
            entry.record[CategoryPath] = CategoryNamesOf(run.job, *entry.categoryIds);
        StartItem(run, std::move(entry.record), run.FetchedAtStamp());
        const std::string id = run.record[AuctionId];
        if (!id.empty())
            ++withId;
        const bool newRow = !id.empty() && id != run.lastItemId;
        WriteItemRow(run, !sellerList, entry.shownShippingFee ? &*entry.shownShippingFee : nullptr);
        // A closed search keeps its rows for the 落札相場 window.
        if (kind == PageKind::ClosedList && newRow && !run.outputFile.Failed())
            run.closedRows.push_back(SummaryRowOf(run.record, entry.soldPrice, SavedImageOf(run, id)));
        ++run.itemCount;
        if (sellerList)
            run.host.StepProgress();
        ShowStatus(run);
    }
    return withId;
}

long long NowUnixSeconds()
{
    return static_cast<long long>(std::time(nullptr));
}

} // namespace

void ReadAnnouncedCount(RunState& run, web::LineSpan lines)
{
    if (const std::optional<int> count = ReadLineCount(lines, run.job.sellerMode, run.control.stopRequested))
        run.itemTotal = std::min(*count, kAnnouncedCountCap);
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
    const int wanted = run.itemTotal - run.itemCount;
    std::vector<ListEntry> items =
        ReadLineItems(lines, PageKind::ResultList, run.job.sellerId, wanted, run.control.stopRequested);
    return TakeItems(run, items, PageKind::ResultList);
}

int ScanSellerItems(RunState& run, web::LineSpan lines)
{
    const int wanted = run.itemTotal - run.itemCount;
    std::vector<ListEntry> items =
        ReadLineItems(lines, PageKind::SellerList, run.job.sellerId, wanted, run.control.stopRequested);
    return TakeItems(run, items, PageKind::SellerList);
}

namespace {

// One page of a search: downloads the page the search is at, asks the chooser for its reading and
// takes its items. False when the walk cannot go on from it (the page failed, nobody could read it,
// it found nothing, or it leaves nothing to take); hints receive what the page tells of the list
// beyond it.
bool WalkListPageAt(RunState& run, PagedSearch& search, PageKind kind, bool firstPage, NextPageHints& hints)
{
    const std::string address = search.PageAddressNow();
    const LoadedPage page = LoadResultPage(run, address);
    if (!page.opened || run.StopRequested()) {
        ShowStatus(run);
        return false;
    }
    ListRequest request;
    request.kind = kind;
    request.sellerId = run.job.sellerId;
    request.nowUnixSeconds = NowUnixSeconds();
    request.stop = &run.control.stopRequested;
    // A search that follows its pages takes every item of each page it reads.
    if (search.FollowsPages())
        request.countCap = kMaxItemsLimit;
    ListReading reading = ReadListPage(page.Text(), request);
    if (!reading.recognised || reading.nothingFound) {
        // The site's empty-result page, a 4xx answer without items, or a page no reader knows.
        if (!reading.recognised && !page.ClientError())
            NoteUnreadablePage(run, address);
        ShowStatus(run);
        return false;
    }
    if (reading.suspect)
        NoteUnreadablePage(run, address);
    // The count each page announces, capped at the items asked for; a later page announcing fewer
    // than the search has taken (items ended while it walked) leaves the count at what was taken.
    run.itemTotal = std::max(std::min(reading.announced.value_or(0), search.MaxItems()), run.itemCount);
    std::vector<std::string_view> ids;
    ids.reserve(reading.items.size());
    for (const ListEntry& entry : reading.items)
        ids.emplace_back(entry.record[AuctionId]);
    const std::vector<bool> fresh = search.NoteListed(ids);
    if (reading.announced)
        hints.announced = *reading.announced;
    hints.markupHasNextLinks = reading.markupNamesNextPage;
    hints.next = NextLink{reading.nextPageNamed, reading.nextPageStart};
    if (run.itemTotal <= run.itemCount || run.StopRequested()) {
        ShowStatus(run);
        return false;
    }
    if (kind == PageKind::SellerList && firstPage) {
        run.stepTotal = run.itemTotal;
        run.host.ResetProgress(run.stepTotal);
    }
    const int withId = TakeItems(run, reading.items, kind, search.FollowsPages() ? &fresh : nullptr);
    // Items announced, not one read with an ID.
    if (withId == 0 && !reading.suspect && !run.StopRequested() && !(reading.clientErrorExcuses && page.ClientError()))
        NoteUnreadablePage(run, address);
    return true;
}

} // namespace

void WalkListPage(RunState& run, const std::string& address, PageKind kind)
{
    run.itemTotal = 0;
    run.itemCount = 0;
    // Up to 20 items the walk ends after the first page, as a search always did; beyond, it goes on
    // from page to page while items are wanted and the list goes on (engine/run/Paging.h).
    PagedSearch search(address, run.job.maxItems);
    for (bool firstPage = true;; firstPage = false) {
        NextPageHints hints;
        if (!WalkListPageAt(run, search, kind, firstPage, hints))
            return;
        if (search.Next(hints, run.itemCount, run.StopRequested()) != PagingStop::None)
            return;
    }
}

void WalkResultPage(RunState& run, const std::string& address)
{
    WalkListPage(run, address, PageKind::ResultList);
}

void WalkClosedSearch(RunState& run, const std::string& address)
{
    WalkListPage(run, address, PageKind::ClosedList);
}

void WalkSellerPage(RunState& run)
{
    WalkListPage(run, BuildSellerPageUrl(run.job), PageKind::SellerList);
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

void ParseItemPage(RunState& run, const std::string& url, const std::string* shownShippingFee)
{
    ItemPageReading reading;
    {
        const LoadedPage page = LoadPage(run, url, web::AddressKind::ItemPage);
        reading = ReadItemPage(page.Text(), PageKind::ItemPage, run.record, run.control.stopRequested);
        run.record = reading.record;
        if (run.StopRequested())
            return;
        if (reading.shippingFromList && run.record[ShippingCost].empty() && shownShippingFee != nullptr) {
            static const std::string freeShipping = web::Sjis("送料無料");
            run.record[ShippingCost] =
                CardShippingCost(*shownShippingFee, web::ContainsText(run.record[ListingTerms], freeShipping));
        }
        // A row with the listing's columns is still written; the run reports the page.
        if (!reading.recognised && !page.ClientError() && !page.lines.empty())
            NoteUnreadablePage(run, url);
    }
    if (reading.recognised)
        LookupShippingCost(run, reading.prefCode, reading.appId);
    SaveNumberedImages(run);
}

void ParseFleaMarketItemPage(RunState& run, const std::string& url)
{
    {
        const LoadedPage page = LoadPage(run, url, web::AddressKind::ItemPage);
        const ItemPageReading reading =
            ReadItemPage(page.Text(), PageKind::FleaPage, run.record, run.control.stopRequested);
        run.record = reading.record;
        if (run.StopRequested())
            return;
        if (!reading.recognised && !page.ClientError() && !page.lines.empty())
            NoteUnreadablePage(run, url);
    }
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

void WriteItemRow(RunState& run, bool fleaMarketAware, const std::string* shownShippingFee)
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
                    ParseItemPage(run, url, shownShippingFee);
            }
            ClearNegativeAmounts(record);
            WriteRecord(run, true);
        } else {
            if (run.job.saveImages && !record[Image1].empty())
                SaveListingImage(run);
            ClearNegativeAmounts(record);
            WriteRecord(run, false);
        }
        ++run.rowCount;
        run.host.ItemWritten();
    }
    run.lastItemId = record[AuctionId];
    run.rowsWritten = true;
}

} // namespace engine
