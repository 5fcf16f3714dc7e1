// The checks of a job before a run that need no dialog.
#include "engine/run/JobCheck.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "web/Text.h"

namespace engine {

namespace {

// Every refusal carries ok false, the window's step number and the message.
JobCheckResult Refuse(int step, const char* message)
{
    JobCheckResult result;
    result.ok = false;
    result.failedStep = step;
    result.message = message;
    return result;
}

// A price bound as a number; a text that is not one counts as 0.
std::int64_t ReadBound(const std::string& text)
{
    // The caller passes trimmed text. Examples: "+1500" gives 1500, while "1,500" gives 0 because
    // parsing stops at ','. Empty text, a second '+', and a value beyond int64 also give 0.
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end)
        return 0;
    return value;
}

} // namespace

// In seller mode only the seller ID is checked, and the keyword and price checks are skipped. The
// exclusion and image-folder checks then run in both modes.
JobCheckResult CheckSearchJob(SearchJob& job, const std::function<bool(const std::string&)>& folderExists)
{
    if (job.sellerMode) {
        if (web::Trim(job.sellerId).empty())
            return Refuse(1, "出品者IDが入力がされていません。");
    } else {
        if (job.topCategory <= 0 && web::Trim(job.keyword).empty())
            return Refuse(2, "分類が未指定の場合は、キーワードを入力してください。");
        const std::string lower = web::Trim(job.priceMin);
        const std::string upper = web::Trim(job.priceMax);
        // A price kind greater than 0 needs at least one bound.
        if (job.priceKind > 0 && lower.empty() && upper.empty())
            return Refuse(3, "価格範囲の入力がされていません。");
        // The swap stays done even when a later check refuses the job.
        if (!lower.empty() && !upper.empty()) {
            const std::int64_t lowerValue = ReadBound(lower);
            const std::int64_t upperValue = ReadBound(upper);
            // Example: lower "5000" and upper "300" become priceMin "300" and priceMax "5000".
            // Equal bounds are left as they are.
            if (upperValue < lowerValue) {
                job.priceMin = std::to_string(upperValue);
                job.priceMax = std::to_string(lowerValue);
            }
        }
    }
    // Setting both condition flags 5 and 6 is refused as step 6.
    if (job.conditions[5] && job.conditions[6])
        return Refuse(6, "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。");
    if (job.saveImages) {
        const std::string folder = web::Trim(job.imageDir);
        if (folder.empty())
            return Refuse(7, "商品画像の保存先が指定されていません。");
        // An empty callback counts as the folder not being found.
        if (!folderExists || !folderExists(folder))
            return Refuse(7, "指定された商品画像保存フォルダが見つかりません。");
        // The slash is appended to the trimmed folder. When the folder already ends in '/',
        // imageDir keeps its text as typed.
        if (folder.back() != '/')
            job.imageDir = folder + "/";
    }
    JobCheckResult result;
    result.ok = true;
    return result;
}

// The seller ID is converted first, and only in seller mode. The keyword is converted next in
// every mode, then the shared checks run. Each job field is overwritten only when its conversion
// succeeds.
JobCheckResult CheckSearchJob(SearchJob& job, const TypedSearchText& typed,
                              const std::function<bool(const std::string&)>& folderExists)
{
    if (job.sellerMode) {
        const std::string_view sellerId = web::TrimView(typed.sellerId);
        if (sellerId.empty())
            return Refuse(1, "出品者IDが入力がされていません。");
        std::optional<std::string> converted = web::Utf8ToCp932Exact(sellerId);
        if (!converted)
            return Refuse(1, "出品者IDに使用できない文字が含まれています。");
        job.sellerId = std::move(*converted);
    }
    const std::string_view keyword = web::TrimView(typed.keyword);
    std::optional<std::string> converted = web::Utf8ToCp932Exact(keyword);
    if (!converted)
        return Refuse(2, "キーワードに使用できない文字が含まれています。");
    job.keyword = std::move(*converted);
    return CheckSearchJob(job, folderExists);
}

} // namespace engine
