// Walking result pages and the seller page: the count line, the item scan, status and progress.
#include "engine/PageWalker.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "engine/LineText.h"
#include "engine/ListingParser.h"
#include "engine/SearchUrl.h"
#include "web/Text.h"

namespace engine {

namespace {

// The first line of an item block.
bool IsItemStart(const std::string& rawLine)
{
    // A block starts on a line whose trimmed text is of kind "<di" and whose raw text names
    // Product__image anywhere.
    return line::IsKind(line::TrimView(rawLine), "<di") && line::Contains(rawLine, "Product__image");
}

bool IsCountLine(const std::string& rawLine, bool sellerMode)
{
    // Only a "<sp" line can carry the count; Tab__subText serves both modes, Info__subText only
    // search pages.
    if (!line::IsKind(line::TrimView(rawLine), "<sp"))
        return false;
    if (line::Contains(rawLine, "Tab__subText"))
        return true;
    return !sellerMode && line::Contains(rawLine, "Info__subText");
}

// Downloads one result or seller page and counts it for the run's reachability.
std::vector<std::string> LoadResultPage(RunState& run, const std::string& address)
{
    web::FetchResult fetched;
    // Each request is counted before the download, so a failed fetch still weighs against
    // resultPagesOpened in RunSearch's unreachable test.
    ++run.resultPagesRequested;
    std::vector<std::string> lines = FetchPageLines(run, address, web::AddressKind::SearchPage, &fetched);
    if (fetched.Stored()) {
        ++run.resultPagesOpened;
    } else if (fetched.status == web::FetchStatus::HttpError) {
        // Only an HTTP error records its status and address; other failures leave what an earlier
        // page recorded.
        run.siteErrorStatus = fetched.httpStatus;
        run.siteErrorAddress = address;
    }
    return lines;
}

} // namespace

int ParseAnnouncedCount(std::string text, bool sellerMode)
{
    static const std::string searchResult = web::Sjis("の検索結果");
    static const std::string items = web::Sjis("件");
    // A seller count text must contain the count word; without it 0 is returned.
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
    // Example: the seller text "1,234件" loses its comma and count word, leaving "1234", which
    // gives 1234.
    const std::string number = web::Trim(text);
    const char* begin = number.data();
    const char* end = number.data() + number.size();
    // from_chars does not take a leading "+", so it is stepped over here; a "-" stays and is
    // parsed as a sign.
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Text left beside the digits, or no digits at all, gives 0; ptr is tested first because
    // from_chars moves it past the digits even when they overflow.
    if (begin == end || ptr != end)
        return 0;
    // A count too large for an int is still a count: it reaches the cap like any large one.
    if (ec == std::errc::result_out_of_range)
        return *begin == '-' ? 0 : INT_MAX;
    if (ec != std::errc())
        return 0;
    return value;
}

void ReadAnnouncedCount(RunState& run, const std::vector<std::string>& lines)
{
    const bool sellerMode = run.job.sellerMode;
    for (const std::string& rawLine : lines) {
        if (IsCountLine(rawLine, sellerMode)) {
            const int announced = ParseAnnouncedCount(line::Clean(rawLine), sellerMode);
            // The first count line met decides; a count above 20 is cut to kAnnouncedCountCap.
            run.itemTotal = std::min(announced, kAnnouncedCountCap);
            return;
        }
        // The stop flag is polled once per line, so a long page without a count line still gives
        // way quickly.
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
    // The tail holds the items taken so far, then the announced total, e.g. "3", the approximate
    // mark, "20" and the fetching word.
    text += std::to_string(run.itemCount) + about + std::to_string(run.itemTotal) + fetching;
    return text;
}

void ShowStatus(RunState& run)
{
    run.host.ShowStatus(StatusText(run));
}

void ScanResultItems(RunState& run, const std::vector<std::string>& lines)
{
    // At most 50 blocks are taken per page, but itemTotal never exceeds 20, so the itemCount test
    // normally ends the scan first.
    constexpr int kMaxItemsPerPage = 50;
    int taken = 0;
    // The last line is never examined: an item cannot start there.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (IsItemStart(lines[i])) {
            ParseListingItem(run, lines, i);
            ++taken;
            ++run.itemCount;
            ShowStatus(run);
        }
        // The limits are tested after every line, not only after a block, so a stop request ends
        // the scan between blocks.
        if (taken >= kMaxItemsPerPage || run.itemCount >= run.itemTotal || run.StopRequested())
            break;
    }
}

void ScanSellerItems(RunState& run, const std::vector<std::string>& lines)
{
    constexpr int kMaxSellerItems = 20;
    int taken = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (IsItemStart(lines[i])) {
            ParseSellerListingItem(run, lines, i);
            ++taken;
            ++run.itemCount;
            // Unlike the search scan, each seller item advances the progress bar, whose maximum
            // WalkSellerPage set to itemTotal.
            run.host.StepProgress();
            ShowStatus(run);
        }
        if (taken >= kMaxSellerItems || run.itemCount >= run.itemTotal || run.StopRequested())
            break;
    }
}

void WalkResultPage(RunState& run, const std::string& address)
{
    // Both counters start at 0 for each search; when the page has no count line, itemTotal stays 0
    // and no block is read.
    run.itemTotal = 0;
    run.itemCount = 0;
    const std::vector<std::string> lines = LoadResultPage(run, address);
    if (!lines.empty())
        ReadAnnouncedCount(run, lines);
    // A count of zero or below, or a stop, still refreshes the status line before the walk gives
    // up.
    if (run.itemTotal <= 0 || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    ScanResultItems(run, lines);
}

void WalkSellerPage(RunState& run)
{
    run.itemTotal = 0;
    run.itemCount = 0;
    const std::vector<std::string> lines = LoadResultPage(run, BuildSellerPageUrl(run));
    if (!lines.empty())
        ReadAnnouncedCount(run, lines);
    if (run.itemTotal <= 0 || run.StopRequested()) {
        ShowStatus(run);
        return;
    }
    // Here the progress bar counts items; in search mode RunSearches counts searches instead.
    run.stepTotal = run.itemTotal;
    run.host.ResetProgress(run.stepTotal);
    ScanSellerItems(run, lines);
}

} // namespace engine
