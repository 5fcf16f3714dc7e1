// The status line's end texts and the label of too many ticks.
#include <gtest/gtest.h>

#include "app/StatusTexts.h"

namespace {

TEST(RunEndStatusText, SaysHowTheRunEnded)
{
    const struct
    {
        RunOutcome outcome;
        int rows;
        long httpStatus;
        const char* text;
        // Defaults to false, so only the row that sets it expects the too-large text instead of
        // the unreachable one for the same outcome.
        bool pageTooLarge = false;
    } cases[] = {
        {RunOutcome::Completed, 20, 0, "完了: 20件を保存しました"},
        {RunOutcome::Completed, 1, 0, "完了: 1件を保存しました"},
        {RunOutcome::Cancelled, 13, 0, "中断しました: 13件を保存しました"},
        {RunOutcome::Cancelled, 0, 0, "中断しました"},
        {RunOutcome::NothingFound, 0, 0, "該当なし"},
        {RunOutcome::SiteUnreachable, 0, 0, "エラー: サイトにアクセスできませんでした"},
        {RunOutcome::SiteUnreachable, 0, 0, "エラー: ページが大きすぎます", true},
        {RunOutcome::SiteError, 0, 503, "エラー: サイトがエラーを返しました（HTTP 503）"},
        {RunOutcome::OutputFileFailed, 4, 0, "エラー: 保存先のファイルを作成できませんでした"},
        {RunOutcome::LayoutNotRecognised, 2, 0, "エラー: ページの形式を認識できませんでした"},
        {RunOutcome::InternalError, 0, 0, "エラー: 内部エラーが発生しました"},
        {RunOutcome::CloseRequested, 5, 0, ""},
        {RunOutcome::CloseConfirmed, 5, 0, ""},
    };
    // The two close outcomes share an empty expected text, whatever their row count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine::RunResult result;
        result.rows = c.rows;
        result.httpStatus = c.httpStatus;
        result.pageTooLarge = c.pageTooLarge;
        // The row count shows only in the Completed and Cancelled texts, and a Cancelled run with
        // 0 rows gives the bare cancel text; the HTTP status shows only for SiteError.
        EXPECT_EQ(RunEndStatusText(c.outcome, result), c.text);
    }
}

TEST(TickCountText, ShownOnlyWhileMoreAreTickedThanSearched)
{
    const struct
    {
        int ticked;
        const char* text;
    } cases[] = {
        {0, ""},
        {5, ""},
        {6, "選択: 6（検索するのは最初の5つ）"},
        {7, "選択: 7（検索するのは最初の5つ）"},
        {13, "選択: 13（検索するのは最初の5つ）"},
        {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticked);
        // With a limit of 5, a count at or below it, or a negative one, gives an empty text; from
        // 6 up the text names both the count and the limit.
        EXPECT_EQ(TickCountText(c.ticked, 5), c.text);
    }
}

TEST(ChildrenStatusText, SaysWhyTheTreeStayedAsItWas)
{
    const struct
    {
        category::ChildrenStatus status;
        long httpStatus;
        const char* text;
    } cases[] = {
        {category::ChildrenStatus::NoSideBar, 0,
         "カテゴリ情報を取得できませんでした（ページにカテゴリ一覧がありません）"},
        {category::ChildrenStatus::Unreachable, 0, "カテゴリ情報を取得できませんでした（サイトにアクセスできません）"},
        {category::ChildrenStatus::SiteError, 503, "カテゴリ情報を取得できませんでした（HTTP 503）"},
        {category::ChildrenStatus::Stopped, 0, ""},
        {category::ChildrenStatus::Read, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Stopped and Read expect an empty text; the HTTP status appears only in the SiteError
        // text.
        EXPECT_EQ(ChildrenFailureStatusText(c.status, c.httpStatus), c.text);
    }
    // The loading text takes no arguments and is the text the window tests wait to see go away.
    EXPECT_EQ(ChildrenLoadingStatusText(), "カテゴリ情報を取得中です…");
}

} // namespace
