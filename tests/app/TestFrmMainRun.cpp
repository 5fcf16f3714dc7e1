// Window tests of whole runs against the loopback test site: each outcome's message and the form
// restored afterwards, Cancel and closing during a run.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <QTableWidget>

#include "WindowFixture.h"
#include "app/ClosedPricesWindow.h"
#include "app/TMyEdit.h"
#include "settings/FormSettings.h"
#include "tests/testsite/TestSite.h"

using namespace apptest;

namespace {

const std::string kSearchHost = "auctions.yahoo.co.jp";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The acquisition time, the last field of a row, is the one value that changes from run to run:
// "2024/05/01 09:07" before a line end becomes "TIME".
std::string MaskTimestamps(const QByteArray& csv)
{
    static const std::string shape = "\"dddd/dd/dd dd:dd\"\r\n";
    std::string text = csv.toStdString();
    std::string masked;
    size_t from = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 2)) {
        const size_t start = end + 2 >= shape.size() ? end + 2 - shape.size() : std::string::npos;
        bool stamp = start != std::string::npos && start >= from;
        for (size_t i = 0; stamp && i < shape.size(); ++i) {
            const char c = text[start + i];
            stamp = shape[i] == 'd' ? (c >= '0' && c <= '9') : c == shape[i];
        }
        if (stamp) {
            masked += text.substr(from, start - from) + "\"TIME\"\r\n";
            from = end + 2;
        }
    }
    return masked + text.substr(from);
}

struct RunWindow
{
    RunWindow()
    {
        frame = std::make_unique<TFrmMain>(dialogs, folder.Base());
        engine::EngineSettings settings;
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 5;
        frame->SetEngineSettings(settings);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            qWarning("window not exposed");
        QCoreApplication::processEvents();
    }
    ~RunWindow()
    {
        if (frame && frame->WorkerAlive())
            QTRY_VERIFY_WITH_TIMEOUT(!frame->WorkerAlive(), 20000);
    }

    template <typename Control> Control* C(const char* name) { return Find<Control>(*frame, name); }
    bool Idle() { return C<QPushButton>("btnAction")->isEnabled() && !C<QPushButton>("btnCancel")->isEnabled(); }
    // A keyword search saved to out.csv.
    void StartKeywordRun(const QString& keyword)
    {
        C<QLineEdit>("txtWord")->setText(keyword);
        dialogs.choices = {Output()};
        C<QPushButton>("btnAction")->click();
    }
    QString Output() const { return folder.File(QStringLiteral("out.csv")); }
    void WaitUntilIdle() { QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000); }

    // The form back, the status line telling how the run ended.
    void VerifyRestoredForm(const QString& endText)
    {
        QVERIFY(Idle());
        QCOMPARE(C<QLabel>("lblStatus")->text(), endText);
        QCOMPARE(C<QProgressBar>("prgBar")->value(), 0);
        QVERIFY(C<QComboBox>("cmbCtgr")->isEnabled());
        QVERIFY(C<QLineEdit>("txtWord")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    BaseFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmMain> frame;
};

} // namespace

class TestFrmMainRun : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        site = std::make_unique<testsite::TestSite>(LOTSCOPE_SITE_ROOT);
        QVERIFY(site->Start());
        site->ExportEnvironment();
    }

    void init() { site->ClearRequests(); }

    void cleanupTestCase()
    {
        site->Stop();
        site.reset();
    }

    void completedRunOffersToOpenTheFile()
    {
        RunWindow w;
        w.StartKeywordRun(QStringLiteral("カメラ"));
        QVERIFY(QApplication::overrideCursor());
        w.WaitUntilIdle();
        w.VerifyRestoredForm(QStringLiteral("完了: 20件を保存しました"));

        QCOMPARE(w.dialogs.shown.size(), size_t(2)); // the save dialog, then the question
        const ShownDialog& question = w.dialogs.shown.back();
        QCOMPARE(question.kind, QStringLiteral("question"));
        QCOMPARE(question.caption, QStringLiteral("処理確認"));
        QCOMPARE(question.text, QStringLiteral("商品情報の取得が完了しました。\n保存したファイルを開きますか？"));
        QVERIFY(question.noIsDefault);
        QVERIFY(w.dialogs.opened.isEmpty()); // answered No
        QCOMPARE(w.frame->Outcome(), RunOutcome::Completed);

        const QByteArray expected = ReadAll(QStringLiteral(LOTSCOPE_EXPECTED_DIR "/keyword-simple.csv"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(MaskTimestamps(ReadAll(w.Output())), expected.toStdString());
        const std::vector<testsite::RecordedRequest> requests = site->Requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].host, kSearchHost);
        QCOMPARE(requests[0].target, std::string("/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2"));
    }

    void completedRunOpensTheFileOnYes()
    {
        RunWindow w;
        w.dialogs.SetNextAnswer(true);
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.opened, QStringList{w.Output()});
    }

    // A closed search (落札相場) with rows: the 落札相場 window in place of the question, its figures
    // those of the rows written; the filters set in the form do not reach the address.
    void closedRunShowsThePricesWindowInsteadOfTheQuestion()
    {
        RunWindow w;
        Choose(w.C<QComboBox>("cmbOrder"), 3);
        w.C<QCheckBox>("chkCondition1")->setChecked(true);
        w.C<QCheckBox>("chkClosed")->setChecked(true);
        w.StartKeywordRun(QStringLiteral("ニコン F3"));
        w.WaitUntilIdle();
        w.VerifyRestoredForm(QStringLiteral("完了: 20件を保存しました"));
        QCOMPARE(w.dialogs.Count(QStringLiteral("question")), 0);
        QCOMPARE(w.dialogs.shown.size(), size_t(1)); // the save dialog alone
        QCOMPARE(w.dialogs.shown.front().text, QStringLiteral("ヤフオク落札相場.csv"));
        auto* prices = w.frame->findChild<ClosedPricesWindow*>(QStringLiteral("ClosedPricesWindow"));
        QVERIFY(prices != nullptr);
        QVERIFY(prices->isVisible());
        QCOMPARE(
            prices->findChild<QLabel*>(QStringLiteral("lblFigures"))->text(),
            QStringLiteral("落札相場: 19件 最低 3,000円 / 第1四分位 17,825.5円 / 中央値 25,947円 / 平均 24,952円 / "
                           "第3四分位 34,068.5円 / 最高 42,595円"));
        QCOMPARE(prices->findChild<QTableWidget*>(QStringLiteral("tblRows"))->rowCount(), 20);
        // LOTSCOPE_SCREENSHOT=FILE keeps a picture of the window (the README's, taken under Xvfb).
        if (const QByteArray shot = qgetenv("LOTSCOPE_SCREENSHOT"); !shot.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(prices));
            QTest::qWait(500);
            QVERIFY(prices->grab().save(QString::fromLocal8Bit(shot)));
        }

        const QByteArray expected = ReadAll(QStringLiteral(LOTSCOPE_EXPECTED_DIR "/closed-keyword.csv"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(MaskTimestamps(ReadAll(w.Output())), expected.toStdString());
        const std::vector<testsite::RecordedRequest> requests = site->Requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].target,
                 std::string("/closedsearch/closedsearch?p=%E3%83%8B%E3%82%B3%E3%83%B3+F3&va=%E3%83%"
                             "8B%E3%82%B3%E3%83%B3+F3&b=1&n=50"));
        prices->close();
    }

    // A closed search without sales: nothing found, as any run; no 落札相場 window.
    void closedRunWithoutSalesIsNothingFound()
    {
        RunWindow w;
        w.C<QCheckBox>("chkClosed")->setChecked(true);
        w.StartKeywordRun(QStringLiteral("存在しない商品"));
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("該当する商品情報は見つかりませんでした。"));
        QVERIFY(w.frame->findChild<ClosedPricesWindow*>() == nullptr);
    }

    void vanishedFileIsReportedOnYes()
    {
        RunWindow w;
        w.dialogs.SetNextAnswer(true);
        w.dialogs.duringNextQuestion = [&w] { QFile::remove(w.Output()); };
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.WaitUntilIdle();
        QVERIFY(w.dialogs.opened.isEmpty());
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("該当するファイルが見つかりませんでした。"));
        w.VerifyRestoredForm(QStringLiteral("完了: 20件を保存しました"));
    }

    void subCategoryRunReadsTheTree()
    {
        RunWindow w;
        Choose(w.C<QComboBox>("cmbCtgr"), 1);
        QTreeWidget* tree = w.C<QTreeWidget>("TreeView");
        ClickBox(tree, w.frame->NodeAt(0)); // パソコン with its children
        ClickBox(tree, w.frame->NodeAt(6)); // ソフトウエア
        w.dialogs.choices = {w.Output()};
        w.C<QPushButton>("btnAction")->click();
        QCOMPARE(w.frame->SubCategories(), std::string("0,6,"));
        w.WaitUntilIdle();

        std::vector<std::string> targets;
        for (const testsite::RecordedRequest& request : site->Requests())
            targets.push_back(request.host + request.target);
        const std::vector<std::string> expected{
            kSearchHost + "/category/list/2084039759/?&auccat=2084039759&s1=score2&mode=2",
            kSearchHost + "/category/list/23568/?&auccat=23568&s1=score2&mode=2",
        };
        QCOMPARE(targets, expected);
        // Header and twenty rows per search.
        QCOMPARE(ReadAll(w.Output()).count("\r\n"), 41);
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("処理確認"));
        QVERIFY(w.C<QTreeWidget>("TreeView")->isEnabled());
        QVERIFY(w.C<QCheckBox>("chkItem")->isEnabled());
    }

    void nothingFoundIsReported()
    {
        RunWindow w;
        Choose(w.C<QComboBox>("cmbPrice"), 1);
        w.C<TMyEdit>("priceMinEdit")->setText(QStringLiteral("100"));
        w.StartKeywordRun(QStringLiteral("no-such-things"));
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().kind, QStringLiteral("information"));
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("検索終了"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("該当する商品情報は見つかりませんでした。"));
        QCOMPARE(w.frame->Outcome(), RunOutcome::NothingFound);
        // The file holds its header line only.
        QCOMPARE(ReadAll(w.Output()).count("\r\n"), 1);
        w.VerifyRestoredForm(QStringLiteral("該当なし"));
        QVERIFY(w.C<TMyEdit>("priceMinEdit")->isEnabled());
        QVERIFY(w.C<QLabel>("lblPriceBar")->isEnabled());
    }

    void unreachableSiteIsReported()
    {
        RunWindow w;
        const QByteArray connectTo = qgetenv("LOTSCOPE_CONNECT_TO");
        qputenv("LOTSCOPE_CONNECT_TO", ":443:127.0.0.1:9,:80:127.0.0.1:9");
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.WaitUntilIdle();
        qputenv("LOTSCOPE_CONNECT_TO", connectTo);
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QCOMPARE(
            w.dialogs.shown.back().text,
            QStringLiteral("サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。"));
        w.VerifyRestoredForm(QStringLiteral("エラー: サイトにアクセスできませんでした"));
        QVERIFY(!w.C<TMyEdit>("priceMinEdit")->isEnabled());
    }

    // A result page whose cards no reader understands (renamed classes): the run's own message
    // under "Error", the page kept in the data folder, the form restored.
    void pageOfAnUnknownLayoutIsReported()
    {
        RunWindow w;
        w.StartKeywordRun(QStringLiteral("双眼鏡"));
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().kind, QStringLiteral("information"));
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        // The box names the kept page, for the user to send in.
        const QString kept = w.folder.File(QStringLiteral("db/unreadable.html"));
        QCOMPARE(
            w.dialogs.shown.back().text,
            QStringLiteral("取得したページの形式を認識できませんでした。\nサイトの仕様が変更された可能性があります。"
                           "\n取得したページは %1 に保存されました。")
                .arg(kept));
        QCOMPARE(w.frame->Outcome(), RunOutcome::LayoutNotRecognised);
        QVERIFY(QFile::exists(kept));
        // No row: no file is left where there was none.
        QVERIFY(!QFileInfo::exists(w.Output()));
        w.VerifyRestoredForm(QStringLiteral("エラー: ページの形式を認識できませんでした"));
    }

    // A result page over the size limit: the box says so, not "site unreachable".
    void pageOverTheSizeLimitIsReportedAsSuch()
    {
        RunWindow w;
        const std::string target = "/search/search?&va=%E3%82%AB%E3%83%A1%E3%83%A9&s1=score2&mode=2";
        site->SetPage(kSearchHost, target, {std::string((std::size_t{8} << 20) + 4096, 'a')});
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.WaitUntilIdle();
        site->ClearPages();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("ページが大きすぎます。\r\nhttps://auctions.yahoo.co.jp%1")
                                                  .arg(QString::fromStdString(target)));
        QVERIFY(!QFileInfo::exists(w.Output()));
        w.VerifyRestoredForm(QStringLiteral("エラー: ページが大きすぎます"));
    }

    void uncreatableOutputFileIsReported()
    {
        RunWindow w;
        w.C<QLineEdit>("txtWord")->setText(QStringLiteral("カメラ"));
        w.dialogs.choices = {w.folder.File(QStringLiteral("gone/out.csv"))};
        w.C<QPushButton>("btnAction")->click();
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("保存先のファイルを作成できませんでした。"));
        w.VerifyRestoredForm(QStringLiteral("エラー: 保存先のファイルを作成できませんでした"));
    }

    void groupBoxesAreLockedAsWholesForARun()
    {
        RunWindow w;
        w.C<QCheckBox>("chkImgSave")->setChecked(true);
        w.C<QLineEdit>("txtDirPath")->setText(w.folder.Base());
        w.StartKeywordRun(QStringLiteral("no-such-things"));
        for (const char* name : {"grp01", "grp02", "grp03", "lblCtgr", "cmbCtgr", "txtDirPath", "chkDetail"})
            QVERIFY2(!w.C<QWidget>(name)->isEnabled(), name);
        // The help icons keep their colours in the locked box.
        auto* icon = w.C<QLabel>("img01");
        const QPixmap pixmap = icon->pixmap();
        QCOMPARE(icon->style()->generatedIconPixmap(QIcon::Disabled, pixmap, nullptr).toImage(), pixmap.toImage());

        w.WaitUntilIdle();
        w.VerifyRestoredForm(QStringLiteral("該当なし"));
        // Inside the boxes each control's own rule holds again.
        for (const char* name : {"grp01", "grp02", "grp03", "txtDirPath", "btnDirPath", "chkSeller"})
            QVERIFY2(w.C<QWidget>(name)->isEnabled(), name);
        for (const char* name : {"priceMinEdit", "lblPrice2", "txtSeller", "lblSell", "TreeView"})
            QVERIFY2(!w.C<QWidget>(name)->isEnabled(), name);
    }

    void cancelAnsweredNoLetsTheRunGoOn()
    {
        RunWindow w;
        w.StartKeywordRun(QStringLiteral("カメラ"));
        // Clicked before the worker's first step: a cancel request, never the end of the run.
        w.C<QPushButton>("btnCancel")->click();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("中断確認"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("取得処理を中断します。\nよろしいですか？"));
        QVERIFY(w.C<QPushButton>("btnCancel")->isEnabled());
        QVERIFY(!w.C<QPushButton>("btnAction")->isEnabled());
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("処理確認"));
        QCOMPARE(MaskTimestamps(ReadAll(w.Output())),
                 ReadAll(QStringLiteral(LOTSCOPE_EXPECTED_DIR "/keyword-simple.csv")).toStdString());
    }

    void cancelAnsweredYesStopsTheRunQuietly()
    {
        RunWindow w;
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.dialogs.SetNextAnswer(true);
        w.C<QPushButton>("btnCancel")->click();
        QCOMPARE(w.frame->Outcome(), RunOutcome::Cancelled);
        // The window waits for the worker; a second Cancel neither asks nor ends anything.
        QVERIFY(!w.C<QPushButton>("btnAction")->isEnabled());
        const size_t shownBefore = w.dialogs.shown.size();
        w.C<QPushButton>("btnCancel")->click();
        QCOMPARE(w.dialogs.shown.size(), shownBefore);
        QVERIFY(!w.C<QPushButton>("btnAction")->isEnabled());

        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.size(), shownBefore); // no message at the end
        w.VerifyRestoredForm(QStringLiteral("中断しました"));
        QCOMPARE(w.frame->Outcome(), RunOutcome::Cancelled);
        // The stop came before the first row: no file is left where there was none.
        QVERIFY(!QFileInfo::exists(w.Output()));
    }

    void closeAnsweredNoLetsTheRunGoOn()
    {
        RunWindow w;
        QSignalSpy quit(w.frame.get(), &TFrmMain::quitRequested);
        w.StartKeywordRun(QStringLiteral("カメラ"));
        QVERIFY(!w.frame->close());
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("終了確認"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("取得処理の実行中ですが終了しますか？"));
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("処理確認"));
        QCOMPARE(quit.count(), 0);
        QVERIFY(!QFile::exists(w.folder.SettingsPath()));
    }

    void closeAnsweredYesEndsOnceTheWorkerHasStopped()
    {
        RunWindow w;
        QSignalSpy quit(w.frame.get(), &TFrmMain::quitRequested);
        bool workerGoneAtQuit = false;
        bool settingsWrittenAtQuit = false;
        QObject::connect(w.frame.get(), &TFrmMain::quitRequested, w.frame.get(), [&] {
            workerGoneAtQuit = !w.frame->WorkerAlive();
            settingsWrittenAtQuit = QFile::exists(w.folder.SettingsPath());
        });
        w.C<QCheckBox>("chkCondition1")->setChecked(true);
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.dialogs.SetNextAnswer(true);
        QVERIFY(!w.frame->close());
        QCOMPARE(w.frame->Outcome(), RunOutcome::CloseConfirmed);
        QVERIFY(w.frame->isVisible());
        QCOMPARE(quit.count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 20000);
        QVERIFY(workerGoneAtQuit);
        QVERIFY(settingsWrittenAtQuit);
        QCOMPARE(w.dialogs.shown.size(), size_t(2)); // the save dialog and the close question only
        FormSettings saved;
        QVERIFY(ReadFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), saved));
        QCOMPARE(saved.word, web::Sjis("カメラ"));
        QVERIFY(saved.conditions[0]);
        // Further close requests are left to the ending application.
        QVERIFY(!w.frame->close());
        QCOMPARE(w.dialogs.shown.size(), size_t(2));
    }

    void cancelThenCloseEndsTheApplication()
    {
        RunWindow w;
        QSignalSpy quit(w.frame.get(), &TFrmMain::quitRequested);
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.dialogs.SetNextAnswer(true);
        w.C<QPushButton>("btnCancel")->click();
        w.dialogs.SetNextAnswer(true);
        QVERIFY(!w.frame->close());
        QCOMPARE(w.frame->Outcome(), RunOutcome::CloseConfirmed);
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 20000);
        QVERIFY(QFile::exists(w.folder.SettingsPath()));
    }

    void runEndWhileTheCancelQuestionIsOpen()
    {
        RunWindow w;
        w.StartKeywordRun(QStringLiteral("カメラ"));
        // The run ends while the question is open (its final call is served under the box), and the
        // completion question is answered No; then the cancel question is answered Yes.
        w.dialogs.duringNextQuestion = [&w] { QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), 20000); };
        w.dialogs.answers = {false, true};
        w.C<QPushButton>("btnCancel")->click();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("処理確認"));
        QCOMPARE(w.frame->Outcome(), RunOutcome::Cancelled);
        QVERIFY(w.Idle());

        // Nothing is left over: the next run starts and ends as usual.
        QTRY_VERIFY(!w.frame->WorkerAlive());
        w.StartKeywordRun(QStringLiteral("カメラ"));
        QCOMPARE(w.frame->Outcome(), RunOutcome::Completed);
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.Count(QStringLiteral("question")), 3);
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("処理確認"));
    }

    // Cancel and close while the run's end is being reported (the form is still locked): the end is
    // reported once, and a confirmed close still saves the settings and ends the application.
    void cancelWhileTheRunEndIsReportedChangesNothing()
    {
        RunWindow w;
        w.dialogs.duringNextInformation = [&w] { w.C<QPushButton>("btnCancel")->click(); };
        w.StartKeywordRun(QStringLiteral("no-such-things"));
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.Count(QStringLiteral("information")), 1);
        QCOMPARE(w.dialogs.Count(QStringLiteral("question")), 0);
        QCOMPARE(w.frame->Outcome(), RunOutcome::NothingFound);
        w.VerifyRestoredForm(QStringLiteral("該当なし"));
    }

    void closeWhileTheRunEndIsReportedEndsTheApplication()
    {
        RunWindow w;
        QSignalSpy quit(w.frame.get(), &TFrmMain::quitRequested);
        // The completion question is open when the close is asked for and answered Yes; then the
        // completion question is answered No.
        w.dialogs.duringNextQuestion = [&w] { QVERIFY(!w.frame->close()); };
        w.dialogs.answers = {true, false};
        w.StartKeywordRun(QStringLiteral("カメラ"));
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 20000);
        QCOMPARE(w.dialogs.Count(QStringLiteral("question")), 2);
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("終了確認"));
        QVERIFY(QFile::exists(w.folder.SettingsPath()));
        QVERIFY(w.dialogs.opened.isEmpty());
    }

    void destroyingTheWindowDuringARunStopsTheWorker()
    {
        auto w = std::make_unique<RunWindow>();
        w->StartKeywordRun(QStringLiteral("カメラ"));
        QVERIFY(w->frame->WorkerAlive());
        w->frame.reset();                             // returns only once the worker has finished
        QCOMPARE(w->dialogs.shown.size(), size_t(1)); // the save dialog; no run-end message
        QTest::qWait(50);                             // the thread object's deferred deletion
        w.reset();
    }

    void hiddenBuilderButtonRebuildsTheTopCategories()
    {
        RunWindow w;
        auto* button = w.C<QPushButton>("btnGetCategory");
        QVERIFY(!button->isVisible() && !button->isEnabled());
        std::string page = "<html>\n<body>\n";
        for (int i = 2; i < 500; ++i)
            page += "<li class=\"nav\">guide</li>\n";
        page += "<h3><a href=\"http://auctions.yahoo.co.jp/list1/23336-category.html\">コンピュータ</a></h3>\n"
                "<h3><a href=\"http://auctions.yahoo.co.jp/list1/21600-category.html\">本、雑誌</a></h3>\n"
                "</body>\n</html>\n";
        site->SetPage(kSearchHost, "/", {page});
        // Only a developer enables it.
        button->setEnabled(true);
        button->click();
        site->ClearPages();

        QCOMPARE(w.dialogs.shown.size(), size_t(1));
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Lotscope"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("終了"));
        QCOMPARE(w.C<QLabel>("lblStatus")->text(), QString());
        category::CategoryStore store;
        std::string error;
        QVERIFY(store.Open(QFile::encodeName(w.folder.DatabasePath()).toStdString(), error));
        std::vector<std::string> names;
        QVERIFY(store.TopCategoryNames(names, error));
        const std::vector<std::string> expected{web::Sjis("（指定なし）"), web::Sjis("コンピュータ"),
                                                web::Sjis("本、雑誌")};
        QCOMPARE(names, expected);
        // The builder's page file is its own, beside the program, not the runs' db/tmp.dat.
        QVERIFY(QFile::exists(w.folder.File(QStringLiteral("tmp.dat"))));
    }

  private:
    std::unique_ptr<testsite::TestSite> site;
};

QTEST_MAIN(TestFrmMainRun)
#include "TestFrmMainRun.moc"
