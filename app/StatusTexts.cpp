// The window's short texts of a run's end and of the ticked categories.
#include "app/StatusTexts.h"

std::string RunEndStatusText(RunOutcome outcome, const engine::RunResult& result)
{
    const int rows = result.rows;
    // A negative row count is shown as 0, so rows -1 gives "0件を保存しました".
    const std::string saved = std::to_string(rows < 0 ? 0 : rows) + "件を保存しました";
    switch (outcome) {
    case RunOutcome::Completed:
        return "完了: " + saved;
    case RunOutcome::Cancelled:
        // A cancel that wrote nothing (rows 0) omits the count; 13 rows gives "中断しました:
        // 13件を保存しました".
        return rows > 0 ? "中断しました: " + saved : std::string("中断しました");
    case RunOutcome::NothingFound:
        return "該当なし";
    case RunOutcome::SiteUnreachable:
        // One outcome covers both an unreachable site and a page over the size limit, told apart
        // by pageTooLarge.
        return result.pageTooLarge ? "エラー: ページが大きすぎます" : "エラー: サイトにアクセスできませんでした";
    case RunOutcome::SiteError:
        return "エラー: サイトがエラーを返しました（HTTP " + std::to_string(result.httpStatus) + "）";
    case RunOutcome::OutputFileFailed:
        return "エラー: 保存先のファイルを作成できませんでした";
    case RunOutcome::LayoutNotRecognised:
        return "エラー: ページの形式を認識できませんでした";
    case RunOutcome::InternalError:
        return "エラー: 内部エラーが発生しました";
    // A run ended by closing the window gets no status text, because the application then ends.
    case RunOutcome::CloseRequested:
    case RunOutcome::CloseConfirmed:
        return {};
    }
    return {};
}

std::string TickCountText(int ticked, std::size_t maxSearches)
{
    // The negative test runs before the cast, so -1 never becomes a huge unsigned count; ticked 7
    // with maxSearches 5 gives the label, while 5 with 5 gives empty.
    if (ticked < 0 || static_cast<std::size_t>(ticked) <= maxSearches)
        return {};
    return "選択: " + std::to_string(ticked) + "（検索するのは最初の" + std::to_string(maxSearches) + "つ）";
}

std::string ChildrenLoadingStatusText()
{
    return "カテゴリ情報を取得中です…";
}

std::string ChildrenFailureStatusText(category::ChildrenStatus status, long httpStatus)
{
    switch (status) {
    case category::ChildrenStatus::Read:
    // A successful or stopped read leaves the status line empty.
    case category::ChildrenStatus::Stopped:
        return {};
    case category::ChildrenStatus::NoSideBar:
        return "カテゴリ情報を取得できませんでした（ページにカテゴリ一覧がありません）";
    case category::ChildrenStatus::Unreachable:
        return "カテゴリ情報を取得できませんでした（サイトにアクセスできません）";
    case category::ChildrenStatus::SiteError:
        return "カテゴリ情報を取得できませんでした（HTTP " + std::to_string(httpStatus) + "）";
    }
    return {};
}

std::string ChildrenStoreFailureText()
{
    return "カテゴリ情報を保存できませんでした";
}
