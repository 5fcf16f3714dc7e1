// The run's end as the window tells it: the engine's end mapped to the window's outcome, and each
// outcome's box (icon, caption, text) as one row of a table.
#include <QTest>

#include "app/RunMessages.h"

// Declaring these enums as meta-types lets QTest data columns hold them, so addColumn and QFETCH
// below can store and read them by type.
Q_DECLARE_METATYPE(RunOutcome)
Q_DECLARE_METATYPE(MessageIcon)
Q_DECLARE_METATYPE(engine::RunEnd)

class TestRunMessages : public QObject
{
    Q_OBJECT

  private slots:
    // One row per engine end, pairing it with the outcome OutcomeOf must give. Most names carry
    // over, but OutputError becomes OutputFileFailed. CloseRequested and CloseConfirmed have no
    // engine end and appear only in the box table.
    void EndsBecomeOutcomes_data()
    {
        QTest::addColumn<engine::RunEnd>("end");
        QTest::addColumn<RunOutcome>("outcome");
        QTest::newRow("done") << engine::RunEnd::Done << RunOutcome::Completed;
        QTest::newRow("nothing found") << engine::RunEnd::NothingFound << RunOutcome::NothingFound;
        QTest::newRow("cancelled") << engine::RunEnd::Cancelled << RunOutcome::Cancelled;
        QTest::newRow("unreachable") << engine::RunEnd::SiteUnreachable << RunOutcome::SiteUnreachable;
        QTest::newRow("site error") << engine::RunEnd::SiteError << RunOutcome::SiteError;
        QTest::newRow("output error") << engine::RunEnd::OutputError << RunOutcome::OutputFileFailed;
        QTest::newRow("layout") << engine::RunEnd::LayoutNotRecognised << RunOutcome::LayoutNotRecognised;
        QTest::newRow("internal") << engine::RunEnd::InternalError << RunOutcome::InternalError;
    }
    // QTest runs this once for each row of EndsBecomeOutcomes_data, and QFETCH reads that row's
    // columns by their names.
    void EndsBecomeOutcomes()
    {
        QFETCH(engine::RunEnd, end);
        QFETCH(RunOutcome, outcome);
        QCOMPARE(OutcomeOf(end), outcome);
    }

    // The error rows share the caption "Error" and the Information icon; only Completed asks a
    // question. The unreachable text breaks its line with "\r\n" where the others use "\n", and
    // the row pins that exact form.
    void OutcomesShowTheirBox_data()
    {
        QTest::addColumn<RunOutcome>("outcome");
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        const QString error = QStringLiteral("Error");
        QTest::newRow("completed") << RunOutcome::Completed << MessageIcon::Question << QStringLiteral("処理確認")
                                   << QStringLiteral("商品情報の取得が完了しました。\n保存したファイルを開きますか？");
        QTest::newRow("nothing found") << RunOutcome::NothingFound << MessageIcon::Information
                                       << QStringLiteral("検索終了")
                                       << QStringLiteral("該当する商品情報は見つかりませんでした。");
        QTest::newRow("unreachable")
            << RunOutcome::SiteUnreachable << MessageIcon::Information << error
            << QStringLiteral(
                   "サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。");
        QTest::newRow("output") << RunOutcome::OutputFileFailed << MessageIcon::Information << error
                                << QStringLiteral("保存先のファイルを作成できませんでした。");
        // The text quotes HTTP 503 because OutcomesShowTheirBox sets the result's httpStatus to
        // 503 before asking for the message.
        QTest::newRow("site error")
            << RunOutcome::SiteError << MessageIcon::Information << error
            << QStringLiteral("サイトがエラーを返しました（HTTP 503）。\n時間をおいて再度お試しください。");
        QTest::newRow("layout")
            << RunOutcome::LayoutNotRecognised << MessageIcon::Information << error
            << QStringLiteral(
                   "取得したページの形式を認識できませんでした。\nサイトの仕様が変更された可能性があります。");
        // An internal error shows the result's own message as its text, here the "disk full" set
        // in the test function.
        QTest::newRow("internal") << RunOutcome::InternalError << MessageIcon::Information << error
                                  << QStringLiteral("disk full");
        // Outcomes that show no box expect the icon None and a null caption and text.
        QTest::newRow("cancelled") << RunOutcome::Cancelled << MessageIcon::None << QString() << QString();
        QTest::newRow("close requested") << RunOutcome::CloseRequested << MessageIcon::None << QString() << QString();
        QTest::newRow("close confirmed") << RunOutcome::CloseConfirmed << MessageIcon::None << QString() << QString();
    }
    void OutcomesShowTheirBox()
    {
        QFETCH(RunOutcome, outcome);
        QFETCH(MessageIcon, icon);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // Every row gets the same result. Only the site-error and internal rows quote its status
        // and message, so all other rows show that MessageOf ignores them.
        engine::RunResult result;
        result.httpStatus = 503;
        result.message = "disk full";
        const RunMessage message = MessageOf(outcome, result);
        QCOMPARE(message.icon, icon);
        QCOMPARE(message.caption, caption);
        QCOMPARE(message.text, text);
    }
};

// This is a GUI-less main: the message tables need no widgets, so no window system is required.
QTEST_GUILESS_MAIN(TestRunMessages)
#include "TestRunMessages.moc"
