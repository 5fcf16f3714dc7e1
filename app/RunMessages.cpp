/*
 * Turns a run's end into the window's outcome and the outcome into its message box through two
 * tables that are searched in order. MessageOf then fills in the text's variable part from the run
 * result. An outcome with no message row (Cancelled, CloseRequested, CloseConfirmed) gets a
 * RunMessage whose icon is None, which means no box.
 */
#include "app/RunMessages.h"

#include <QFile>

namespace {

struct EndRow
{
    engine::RunEnd end;
    RunOutcome outcome;
};

// One row per engine end. OutcomeOf maps any end missing here to InternalError.
constexpr EndRow kEndRows[] = {
    {engine::RunEnd::Done, RunOutcome::Completed},
    {engine::RunEnd::NothingFound, RunOutcome::NothingFound},
    {engine::RunEnd::Cancelled, RunOutcome::Cancelled},
    {engine::RunEnd::SiteUnreachable, RunOutcome::SiteUnreachable},
    {engine::RunEnd::SiteError, RunOutcome::SiteError},
    {engine::RunEnd::OutputError, RunOutcome::OutputFileFailed},
    {engine::RunEnd::LayoutNotRecognised, RunOutcome::LayoutNotRecognised},
    {engine::RunEnd::InternalError, RunOutcome::InternalError},
};

struct MessageRow
{
    RunOutcome outcome;
    MessageIcon icon;
    const char16_t* caption;
    const char16_t* text; // %1: the HTTP status; empty for InternalError (the run's own text)
};

// Completed is the only Question row, asking whether to open the saved file. The SiteUnreachable
// text breaks its line with \r\n, the others with \n.
const MessageRow kMessageRows[] = {
    {RunOutcome::Completed, MessageIcon::Question, u"処理確認",
     u"商品情報の取得が完了しました。\n保存したファイルを開きますか？"},
    {RunOutcome::NothingFound, MessageIcon::Information, u"検索終了", u"該当する商品情報は見つかりませんでした。"},
    {RunOutcome::SiteUnreachable, MessageIcon::Information, u"Error",
     u"サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。"},
    {RunOutcome::OutputFileFailed, MessageIcon::Information, u"Error", u"保存先のファイルを作成できませんでした。"},
    {RunOutcome::SiteError, MessageIcon::Information, u"Error",
     u"サイトがエラーを返しました（HTTP %1）。\n時間をおいて再度お試しください。"},
    {RunOutcome::LayoutNotRecognised, MessageIcon::Information, u"Error",
     u"取得したページの形式を認識できませんでした。\nサイトの仕様が変更された可能性があります。"},
    {RunOutcome::InternalError, MessageIcon::Information, u"Error", u""},
};

} // namespace

RunOutcome OutcomeOf(engine::RunEnd end)
{
    for (const EndRow& row : kEndRows) {
        if (row.end == end)
            return row.outcome;
    }
    // An unlisted end is reported as an internal error, so MessageOf shows the run result's own
    // message for it.
    return RunOutcome::InternalError;
}

RunMessage MessageOf(RunOutcome outcome, const engine::RunResult& result)
{
    for (const MessageRow& row : kMessageRows) {
        if (row.outcome != outcome)
            continue;
        RunMessage message{row.icon, QString::fromUtf16(row.caption), QString::fromUtf16(row.text)};
        // Each outcome uses at most one part of result. For example, SiteError with httpStatus 503
        // turns "HTTP %1" into "HTTP 503". An unreachable site whose page was too large gets a
        // whole new text naming the address, not the standard one.
        if (outcome == RunOutcome::SiteError)
            message.text = message.text.arg(result.httpStatus);
        else if (outcome == RunOutcome::SiteUnreachable && result.pageTooLarge)
            message.text = QStringLiteral("ページが大きすぎます。\r\n%1").arg(QString::fromStdString(result.address));
        else if (outcome == RunOutcome::LayoutNotRecognised && !result.path.empty())
            // The page is kept for the user to send in: the box says where.
            message.text += QStringLiteral("\n取得したページは %1 に保存されました。")
                                .arg(QFile::decodeName(QByteArray::fromStdString(result.path)));
        else if (outcome == RunOutcome::InternalError)
            message.text = QString::fromStdString(result.message);
        return message;
    }
    // No row for the outcome: the default icon None means no box is shown.
    return RunMessage{};
}
