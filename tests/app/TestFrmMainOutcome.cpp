// Window tests of what the window tells: the progress bar counted in items during one search, the
// status line's end texts (also while a result box is open), a cancel that kept rows, a saved file
// nothing opens, the label of too many ticks, and the layout and dialog folders the user sees.
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "WindowFixture.h"
#include "category/CategoryStore.h"
#include "settings/FormSettings.h"
#include "tests/testsite/TestSite.h"

using namespace apptest;

namespace {

const QString kCameraImage =
    QStringLiteral("/images.auctions.yahoo.co.jp/image/dr000/auc0101/users/lotscope/i-img1200x900-%1.jpg");

struct OutcomeWindow
{
    OutcomeWindow()
    {
        frame = std::make_unique<TFrmMain>(dialogs, folder.Base());
        engine::EngineSettings settings;
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 30;
        frame->SetEngineSettings(settings);
    }
    ~OutcomeWindow()
    {
        if (frame && frame->WorkerAlive())
            QTRY_VERIFY_WITH_TIMEOUT(!frame->WorkerAlive(), 20000);
    }
    void Show()
    {
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            qWarning("window not exposed");
        QCoreApplication::processEvents();
    }

    template <typename Control> Control* C(const char* name) { return Find<Control>(*frame, name); }
    QString Status() { return C<QLabel>("lblStatus")->text(); }
    bool Idle() { return C<QPushButton>("btnAction")->isEnabled() && !C<QPushButton>("btnCancel")->isEnabled(); }
    void WaitUntilIdle() { QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000); }
    QString Output() const { return folder.File(QStringLiteral("out.csv")); }
    void StartKeywordRun(const QString& keyword)
    {
        C<QLineEdit>("txtWord")->setText(keyword);
        dialogs.choices.push_back(Output());
        C<QPushButton>("btnAction")->click();
    }

    BaseFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmMain> frame;
};

} // namespace

class TestFrmMainOutcome : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        site = std::make_unique<testsite::TestSite>(LOTSCOPE_SITE_ROOT);
        QVERIFY(site->Start());
        site->ExportEnvironment();
    }

    void init()
    {
        site->ClearPages();
        site->ClearRequests();
    }

    void cleanupTestCase() { site.reset(); }

    // One search: the bar's range is the items the search wants (取得件数), and it moves with every
    // row, not only when the search ends; a closed search that follows its pages alike.
    void progressMovesWithEveryRowOfOneSearch_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("rows");
        QTest::newRow("20 items, the first page") << "カメラ" << false << 20 << 20;
        QTest::newRow("60 wanted of 57 sold, two pages") << "ニコン F3" << true << 60 << 57;
    }

    void progressMovesWithEveryRowOfOneSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, closed);
        QFETCH(int, wanted);
        QFETCH(int, rows);
        OutcomeWindow w;
        w.Show();
        w.C<QCheckBox>("chkClosed")->setChecked(closed);
        w.C<QSpinBox>("spnMaxItems")->setValue(wanted);
        auto* bar = w.C<QProgressBar>("prgBar");
        std::vector<int> values;
        std::vector<int> maxima;
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            values.push_back(value);
            maxima.push_back(bar->maximum());
        });
        w.StartKeywordRun(keyword);
        w.WaitUntilIdle();
        std::vector<int> expected;
        for (int row = 1; row <= rows; ++row)
            expected.push_back(row);
        expected.push_back(0); // the run's end puts the bar back
        QCOMPARE(values, expected);
        QCOMPARE(maxima.front(), wanted);
    }

    // The status line says how the run ended while the result box is open, and keeps saying it.
    void statusLineTellsTheEndBehindTheBox_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QString>("boxKind");
        QTest::newRow("completed") << "カメラ"
                                   << "完了: 20件を保存しました"
                                   << "question";
        QTest::newRow("nothing found") << "no-such-things"
                                       << "該当なし"
                                       << "information";
        QTest::newRow("site error") << "busy-site"
                                    << "エラー: サイトがエラーを返しました（HTTP 503）"
                                    << "information";
    }

    void statusLineTellsTheEndBehindTheBox()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, endText);
        QFETCH(QString, boxKind);
        site->SetPage("auctions.yahoo.co.jp", "/search/search?&va=busy-site&s1=score2&mode=2", {"busy", 503});
        OutcomeWindow w;
        w.Show();
        QString behindTheBox;
        auto capture = [&] { behindTheBox = w.Status(); };
        if (boxKind == QStringLiteral("question"))
            w.dialogs.duringNextQuestion = capture;
        else
            w.dialogs.duringNextInformation = capture;
        w.StartKeywordRun(keyword);
        w.WaitUntilIdle();
        QCOMPARE(w.dialogs.shown.back().kind, boxKind);
        QCOMPARE(behindTheBox, endText);
        QCOMPARE(w.Status(), endText);
    }

    // Cancelled while the 13th item's image is held back by the site: the 13 rows kept are told.
    void cancelTellsTheRowsKept()
    {
        const std::string held = kCameraImage.arg(13).toStdString();
        site->SetDelay("auctions.c.yimg.jp", held, 10000);
        OutcomeWindow w;
        w.Show();
        w.C<QCheckBox>("chkImgSave")->setChecked(true);
        w.C<QLineEdit>("txtDirPath")->setText(w.folder.Base());
        w.StartKeywordRun(QStringLiteral("カメラ"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const testsite::RecordedRequest& request : site->Requests()) {
                    if (request.target == held)
                        return true;
                }
                return false;
            }(),
            20000);
        w.dialogs.SetNextAnswer(true);
        w.C<QPushButton>("btnCancel")->click();
        w.WaitUntilIdle();
        QCOMPARE(w.Status(), QStringLiteral("中断しました: 13件を保存しました"));
        SaveScreenshot(*w.frame, QStringLiteral("status-after-cancel"));
        QFile csv(w.Output());
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().count("\r\n"), 14); // the header and 13 rows
    }

    // 「はい」 where no program opens CSV files: the file and its folder are named.
    void fileNothingOpensIsNamedWithItsFolder()
    {
        OutcomeWindow w;
        w.Show();
        w.dialogs.openerMissing = true;
        w.dialogs.SetNextAnswer(true);
        w.StartKeywordRun(QStringLiteral("カメラ"));
        w.WaitUntilIdle();
        const ShownDialog& told = w.dialogs.shown.back();
        QCOMPARE(told.kind, QStringLiteral("information"));
        QCOMPARE(told.text, QStringLiteral("CSVファイルを開くプログラムが見つかりませんでした。\nファイル: out.csv\n"
                                           "フォルダ: %1")
                                .arg(QDir::toNativeSeparators(QFileInfo(w.Output()).absolutePath())));
    }

    // More than five ticks: the label under the tree says how many and that five are searched; a
    // child under a ticked parent is no search of its own.
    void labelTellsWhenMoreThanFiveAreTicked()
    {
        OutcomeWindow w;
        {
            category::CategoryStore store;
            std::string error;
            QVERIFY(store.Open(QFile::encodeName(w.folder.DatabasePath()).toStdString(), error));
            for (int i = 1; i <= 7; ++i)
                QVERIFY(store.InsertSecondCategory(4, i, web::Sjis("分類") + std::to_string(i),
                                                   std::to_string(22200 + i), error));
            QVERIFY(store.InsertThirdCategory(4, 7, 1, web::Sjis("孫"), "22301", error));
        }
        w.Show();
        Choose(w.C<QComboBox>("cmbCtgr"), 4); // 分類1 … 分類7 {孫}
        auto* label = w.C<QLabel>("lblTicks");
        QTreeWidget* tree = w.C<QTreeWidget>("TreeView");
        tree->expandAll();
        const struct
        {
            int node;
            const char* text;
        } steps[] = {
            {0, ""},
            {1, ""},
            {2, ""},
            {3, ""},
            {4, ""},
            {5, "選択: 6（検索するのは最初の5つ）"},
            {7, "選択: 7（検索するのは最初の5つ）"}, // 孫: its parent 分類7 with it, one search
            {6, "選択: 6（検索するのは最初の5つ）"}, // 分類7 unticked, and 孫 with it
            {0, ""},
        };
        for (const auto& step : steps) {
            ClickBox(tree, w.frame->NodeAt(step.node));
            QCOMPARE(label->text(), QString::fromUtf8(step.text));
        }
        w.C<QCheckBox>("chkItem")->click(); // everything: seven searches
        QCOMPARE(label->text(), QStringLiteral("選択: 7（検索するのは最初の5つ）"));
        w.C<QPushButton>("btnClear")->click(); // answered No: nothing changes
        Choose(w.C<QComboBox>("cmbCtgr"), 1);
        QCOMPARE(label->text(), QString());
    }

    // The tree's rows leave room between the tick boxes; the first row of データ取得設定 and its
    // help icons stand below the group's frame and title.
    void layoutKeepsBoxesApartAndClearOfTheFrame()
    {
        OutcomeWindow w;
        w.Show();
        Choose(w.C<QComboBox>("cmbCtgr"), 1);
        QTreeWidget* tree = w.C<QTreeWidget>("TreeView");
        tree->expandAll();
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const int box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).height();
        for (int i = 0; i + 1 < w.frame->NodeCount(); ++i) {
            const QRect row = tree->visualItemRect(w.frame->NodeAt(i));
            QVERIFY2(row.height() >= box + 4, qPrintable(QString::number(row.height())));
        }

        auto* group = w.C<QGroupBox>("grp03");
        QStyleOptionGroupBox groupOption;
        groupOption.initFrom(group);
        groupOption.text = group->title();
        groupOption.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect contents =
            group->style()->subControlRect(QStyle::CC_GroupBox, &groupOption, QStyle::SC_GroupBoxContents, group);
        for (const char* name : {"chkDetail", "img01"})
            QVERIFY2(w.C<QWidget>(name)->geometry().top() >= contents.top(), name);
    }

    // The folder chooser opens at the folder shown; the save dialog at the folder last used,
    // which the settings file keeps.
    void dialogsOpenWhereTheUserWas()
    {
        QTemporaryDir images;
        QTemporaryDir saves;
        {
            OutcomeWindow w;
            w.Show();
            w.C<QCheckBox>("chkImgSave")->setChecked(true);
            w.C<QLineEdit>("txtDirPath")->setText(images.path() + QLatin1Char('/'));
            w.C<QPushButton>("btnDirPath")->click();
            QCOMPARE(w.dialogs.shown.back().kind, QStringLiteral("folder"));
            QCOMPARE(w.dialogs.shown.back().folder, images.path() + QLatin1Char('/'));

            w.C<QCheckBox>("chkImgSave")->setChecked(false);
            w.C<QLineEdit>("txtWord")->setText(QStringLiteral("no-such-things"));
            w.dialogs.choices = {saves.filePath(QStringLiteral("first.csv"))};
            w.C<QPushButton>("btnAction")->click();
            QCOMPARE(w.dialogs.shown.back().folder, QString()); // nothing used yet
            w.WaitUntilIdle();
            w.C<QPushButton>("btnAction")->click(); // cancelled
            QCOMPARE(w.dialogs.shown.back().kind, QStringLiteral("save"));
            QCOMPARE(w.dialogs.shown.back().folder, saves.path());
            QVERIFY(w.frame->close());
            FormSettings saved;
            QVERIFY(ReadFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), saved));
            QCOMPARE(QString::fromStdString(web::Cp932ToUtf8(saved.lastFolder)), saves.path());

            // The next start opens the save dialog there again.
            OutcomeWindow again;
            QVERIFY(WriteFormSettings(QFile::encodeName(again.folder.SettingsPath()).toStdString(), saved));
            again.Show();
            again.C<QLineEdit>("txtWord")->setText(QStringLiteral("x"));
            again.C<QPushButton>("btnAction")->click();
            QCOMPARE(again.dialogs.shown.back().folder, saves.path());
        }
    }

  private:
    std::unique_ptr<testsite::TestSite> site;
};

QTEST_MAIN(TestFrmMainOutcome)
#include "TestFrmMainOutcome.moc"
