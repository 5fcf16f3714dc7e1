// Window tests of the category tree read on demand against the loopback test site: a top category
// and an opened node filled from their listings and kept in the store, the refresh, every bad page,
// two quick choices, ticks restored by code, and closing the window in the middle of a download.
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include "WindowFixture.h"
#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "settings/FormSettings.h"
#include "tests/testsite/TestSite.h"

using namespace apptest;

namespace {

constexpr const char* kHost = "auctions.yahoo.co.jp";
constexpr int kMusic = 4;   // 音楽 (22152): the fixture's store holds no second level for it
constexpr int kFashion = 5; // ファッション (23000): added by these tests, no second level either

std::string Link(const std::string& code, const std::string& name, int position)
{
    return "<li class=\"Filter__item\"><a class=\"Filter__link\" href=\"https://auctions.yahoo.co.jp/category/list/" +
           code + "/?p=x\" data-cl-params=\"_cl_vmodule:arwc;_cl_position:" + std::to_string(position) + ";\">" + name +
           "</a></li>";
}

// A listing of today's layout whose side bar shows current with these children.
std::string ListingPage(const std::string& current, const std::vector<std::pair<std::string, std::string>>& children)
{
    std::string links;
    int position = 0;
    for (const auto& [code, name] : children)
        links += Link(code, name, ++position);
    return "<html><body><aside><div class=\"Filter\" data-name=\"category\"><ul class=\"Filter__items\">"
           "<li class=\"Filter__item\"><span class=\"Filter__link u-textBold\">" +
           current + "</span><ul class=\"Filter__items\">" + links +
           "</ul></li></ul></div></aside><ul class=\"Products__items\"></ul></body></html>";
}

std::string ListingTarget(const std::string& code)
{
    return "/category/list/" + code + "/";
}

struct CategoryWindow
{
    CategoryWindow()
    {
        std::string error;
        category::CategoryStore store;
        if (!store.Open(QFile::encodeName(folder.DatabasePath()).toStdString(), error) ||
            !store.InsertTopCategory(kFashion, web::Sjis("ファッション"), "23000", error))
            qWarning("%s", error.c_str());
    }
    ~CategoryWindow()
    {
        frame.reset(); // stops a download still going
    }

    void Show()
    {
        frame = std::make_unique<TFrmMain>(dialogs, folder.Base());
        engine::EngineSettings settings;
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 60; // only a stop ends a stalled download in these tests
        frame->SetEngineSettings(settings);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get()))
            qWarning("window not exposed");
        QCoreApplication::processEvents(); // AfterShow
    }

    template <typename Control> Control* C(const char* name) { return Find<Control>(*frame, name); }
    QTreeWidget* Tree() { return C<QTreeWidget>("TreeView"); }
    QString Status() { return C<QLabel>("lblStatus")->text(); }
    void ChooseCategory(int index) { Choose(C<QComboBox>("cmbCtgr"), index); }
    bool Reading() { return Status() == QStringLiteral("カテゴリ情報を取得中です…"); }
    void WaitUntilRead() { QTRY_VERIFY_WITH_TIMEOUT(!Reading(), 20000); }

    // The tree as "name(code)" per node in flat order, children indented by two blanks.
    QStringList TreeText()
    {
        QStringList lines;
        const std::vector<category::TreeNode>& nodes = frame->CategoryNodes();
        for (size_t i = 0; i < nodes.size(); ++i)
            lines << QString(nodes[i].level == 0 ? "" : "  ") +
                         QString::fromStdString(web::Cp932ToUtf8(nodes[i].name)) + "(" +
                         QString::fromStdString(nodes[i].code) + ")";
        return lines;
    }

    // The store's tree of one top category, read from the file as another program would.
    QStringList StoredTree(int topCategory)
    {
        category::CategoryStore store;
        std::string error;
        std::vector<category::TreeRow> rows;
        if (!store.Open(QFile::encodeName(folder.DatabasePath()).toStdString(), error) ||
            !store.TreeRows(topCategory, rows, error))
            return {QString::fromStdString(error)};
        QStringList lines;
        for (const category::TreeNode& node : category::BuildCategoryTree(rows))
            lines << QString(node.level == 0 ? "" : "  ") + QString::fromStdString(web::Cp932ToUtf8(node.name)) + "(" +
                         QString::fromStdString(node.code) + ")";
        return lines;
    }

    BaseFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmMain> frame;
};

} // namespace

class TestFrmMainCategories : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        site = std::make_unique<testsite::TestSite>();
        QVERIFY(site->Start());
        site->ExportEnvironment();
    }

    void init()
    {
        site->ClearPages();
        site->ClearRequests();
    }

    void cleanupTestCase() { site.reset(); }

    QStringList Requested()
    {
        QStringList addresses;
        for (const testsite::RecordedRequest& r : site->Requests())
            addresses << QString::fromStdString((r.https ? "https://" : "http://") + r.host + r.target);
        return addresses;
    }

    // Choosing a top category the store holds no children of reads its listing: the status line says
    // so, the form stays usable while a run cannot start, and the tree comes from the page and stays
    // in the store (chosen again, nothing is asked).
    void topCategoryWithoutChildrenIsFilledFromItsPage()
    {
        site->SetPage(kHost, ListingTarget("22152"),
                      {ListingPage("音楽", {{"22200", "邦楽"}, {"22300", "洋楽"}, {"22200", "邦楽（重複）"}})});
        site->SetDelay(kHost, ListingTarget("22152"), 300);
        CategoryWindow w;
        w.Show();
        w.ChooseCategory(kMusic);
        QVERIFY(w.Reading());
        QVERIFY(w.C<QLineEdit>("txtWord")->isEnabled());
        QVERIFY(w.C<QComboBox>("cmbCtgr")->isEnabled());
        QVERIFY(!w.C<QPushButton>("btnAction")->isEnabled());
        w.WaitUntilRead();
        QCOMPARE(w.TreeText(), (QStringList{"邦楽(22200)", "洋楽(22300)"}));
        QCOMPARE(w.Status(), QString());
        QVERIFY(w.C<QPushButton>("btnAction")->isEnabled());
        QCOMPARE(Requested(), QStringList{"https://auctions.yahoo.co.jp/category/list/22152/"});
        QCOMPARE(w.StoredTree(kMusic), w.TreeText());

        w.ChooseCategory(1);
        w.ChooseCategory(kMusic);
        QVERIFY(!w.Reading());
        QCOMPARE(w.TreeText(), (QStringList{"邦楽(22200)", "洋楽(22300)"}));
        QCOMPARE(Requested().size(), 1);
    }

    // A second-level node whose children were never read shows that it can be opened; opening it
    // reads its listing once. Nodes whose children the store holds, or read empty, ask nothing.
    void openingANodeFillsItsChildren()
    {
        site->SetPage(kHost, ListingTarget("22152"), {ListingPage("音楽", {{"22200", "邦楽"}, {"22300", "洋楽"}})});
        site->SetPage(kHost, ListingTarget("22200"), {ListingPage("邦楽", {{"22201", "J-POP"}, {"22202", "演歌"}})});
        site->SetPage(kHost, ListingTarget("22300"), {ListingPage("洋楽", {})});
        CategoryWindow w;
        w.Show();
        w.ChooseCategory(kMusic);
        w.WaitUntilRead();
        QTreeWidgetItem* japanese = w.frame->NodeAt(0);
        QCOMPARE(japanese->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        japanese->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(
            w.TreeText(), (QStringList{"邦楽(22200)", "  J-POP(22201)", "  演歌(22202)", "洋楽(22300)"}), 20000);
        w.WaitUntilRead();
        QVERIFY(w.frame->NodeAt(0)->isExpanded());
        QCOMPARE(w.StoredTree(kMusic), w.TreeText());
        SaveScreenshot(*w.frame, QStringLiteral("tree-filled-on-demand"));

        w.frame->NodeAt(3)->setExpanded(true); // 洋楽: a leaf on the site
        QTRY_COMPARE_WITH_TIMEOUT(w.frame->NodeAt(3)->childIndicatorPolicy(),
                                  QTreeWidgetItem::DontShowIndicatorWhenChildless, 20000);
        w.WaitUntilRead();
        QCOMPARE(w.TreeText().size(), 4);
        const int asked = Requested().size();
        QCOMPARE(asked, 3);
        w.frame->NodeAt(3)->setExpanded(false);
        w.frame->NodeAt(3)->setExpanded(true);
        w.ChooseCategory(1); // the fixture's store holds コンピュータ's third level
        w.frame->NodeAt(0)->setExpanded(true);
        // Opening every node at once reads none of them (ソフトウエア's children were never read).
        w.C<QToolButton>("spbExpand")->click();
        QCoreApplication::processEvents();
        QVERIFY(!w.Reading());
        QCOMPARE(Requested().size(), asked);
    }

    // 「更新」 reads the chosen top category and the nodes opened under it again.
    void refreshReadsTheTopCategoryAndItsOpenedNodesAgain()
    {
        site->SetPage(kHost, ListingTarget("22152"), {ListingPage("音楽", {{"22200", "邦楽"}, {"22300", "洋楽"}})});
        site->SetPage(kHost, ListingTarget("22200"), {ListingPage("邦楽", {{"22201", "J-POP"}})});
        CategoryWindow w;
        w.Show();
        w.ChooseCategory(kMusic);
        w.WaitUntilRead();
        w.frame->NodeAt(0)->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(w.TreeText().size(), 3, 20000);
        w.WaitUntilRead();

        site->ClearRequests();
        site->SetPage(kHost, ListingTarget("22152"),
                      {ListingPage("音楽", {{"22100", "クラシック"}, {"22200", "邦楽"}})});
        site->SetPage(kHost, ListingTarget("22200"), {ListingPage("邦楽", {{"22201", "J-POP"}, {"22203", "アニメ"}})});
        w.C<QPushButton>("btnCtgrRefresh")->click();
        QVERIFY(w.Reading());
        w.WaitUntilRead();
        QCOMPARE(Requested(), (QStringList{"https://auctions.yahoo.co.jp/category/list/22152/",
                                           "https://auctions.yahoo.co.jp/category/list/22200/"}));
        QCOMPARE(w.TreeText(), (QStringList{"クラシック(22100)", "邦楽(22200)", "  J-POP(22201)", "  アニメ(22203)"}));
        QCOMPARE(w.StoredTree(kMusic), w.TreeText());
        QVERIFY(w.frame->NodeAt(1)->isExpanded());

        // Without a top category there is nothing to read.
        w.ChooseCategory(0);
        QVERIFY(!w.C<QPushButton>("btnCtgrRefresh")->isEnabled());
    }

    void pagesThatCannotBeReadLeaveTheTreeAsItWas_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("no side bar") << "<html><body><ul class=\"Products__items\"></ul></body></html>" << 200
                                     << "カテゴリ情報を取得できませんでした（ページにカテゴリ一覧がありません）";
        QTest::newRow("503") << "busy" << 503 << "カテゴリ情報を取得できませんでした（HTTP 503）";
    }

    void pagesThatCannotBeReadLeaveTheTreeAsItWas()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, said);
        CategoryWindow w;
        w.Show();
        // The refresh of a category whose tree is shown, and the first read of one without.
        w.ChooseCategory(1);
        const QStringList computers = w.TreeText();
        site->SetPage(kHost, ListingTarget("23336"), {body.toStdString(), status});
        site->SetPage(kHost, ListingTarget("22152"), {body.toStdString(), status});
        w.C<QPushButton>("btnCtgrRefresh")->click();
        w.WaitUntilRead();
        QCOMPARE(w.Status(), said);
        QCOMPARE(w.TreeText(), computers);
        QCOMPARE(w.StoredTree(1), computers);
        QVERIFY(w.C<QPushButton>("btnAction")->isEnabled());

        w.ChooseCategory(kMusic);
        w.WaitUntilRead();
        QCOMPARE(w.Status(), said);
        QVERIFY(w.TreeText().isEmpty());
        QVERIFY(w.StoredTree(kMusic).isEmpty());
    }

    // A side bar of 500 children, one of them named with 300 characters: all of them in order.
    void longSideBarIsReadWhole()
    {
        std::vector<std::pair<std::string, std::string>> children;
        for (int i = 1; i <= 500; ++i)
            children.emplace_back(std::to_string(30000 + i), "子" + std::to_string(i));
        children[1].second = std::string(300, 'x');
        site->SetPage(kHost, ListingTarget("22152"), {ListingPage("音楽", children)});
        CategoryWindow w;
        w.Show();
        w.ChooseCategory(kMusic);
        w.WaitUntilRead();
        QCOMPARE(w.frame->NodeCount(), 500);
        QCOMPARE(NodeName(w.frame->NodeAt(1)), QString(300, QLatin1Char('x')));
        QCOMPARE(w.TreeText().last(), QStringLiteral("子500(30500)"));
        QCOMPARE(w.StoredTree(kMusic), w.TreeText());
    }

    // The second of two quick choices wins: its tree alone is shown, and the first one's download,
    // still held back by the site, is stopped and leaves the store alone.
    void secondOfTwoQuickChoicesWins()
    {
        site->SetPage(kHost, ListingTarget("22152"), {ListingPage("音楽", {{"22200", "邦楽"}})});
        site->SetDelay(kHost, ListingTarget("22152"), 1500);
        site->SetPage(kHost, ListingTarget("23000"), {ListingPage("ファッション", {{"23010", "メンズ"}})});
        CategoryWindow w;
        w.Show();
        w.ChooseCategory(kMusic);
        QTRY_VERIFY_WITH_TIMEOUT(!Requested().isEmpty(), 10000);
        w.ChooseCategory(kFashion);
        w.WaitUntilRead();
        QCOMPARE(w.TreeText(), QStringList{"メンズ(23010)"});
        QTest::qWait(1800); // past the held-back answer
        QCOMPARE(w.TreeText(), QStringList{"メンズ(23010)"});
        QVERIFY(w.StoredTree(kMusic).isEmpty());
        QCOMPARE(w.StoredTree(kFashion), QStringList{"メンズ(23010)"});
    }

    // A download that stalls keeps the window responsive; closing the window ends it (the stall
    // limit is a minute: only the stop can end it), and the window goes without a question.
    void closingTheWindowEndsAStalledDownload()
    {
        site->SetPage(
            kHost, ListingTarget("22152"),
            {ListingPage("音楽", {{"22200", "邦楽"}}), 200, "text/html; charset=UTF-8", testsite::Misbehaviour::Stall});
        CategoryWindow w;
        w.Show();
        w.ChooseCategory(kMusic);
        QTRY_VERIFY_WITH_TIMEOUT(!Requested().isEmpty(), 10000);
        QTest::keyClicks(w.C<QLineEdit>("txtWord"), QStringLiteral("abc"));
        QCOMPARE(w.C<QLineEdit>("txtWord")->text(), QStringLiteral("abc"));
        QVERIFY(w.Reading());
        QVERIFY(w.frame->close());
        QCOMPARE(w.dialogs.Count(QStringLiteral("question")), 0);
        w.frame.reset();
        QVERIFY(w.StoredTree(kMusic).isEmpty());
    }

    // The settings file's codes tick the categories they name even after the tree has changed
    // under the stored positions; junk and codes the tree lacks are passed over.
    void ticksAreRestoredByCode_data()
    {
        QTest::addColumn<QString>("treeList");
        QTest::addColumn<QString>("treeCodes");
        QTest::addColumn<QString>("checked");
        // コンピュータ: 0 パソコン {1 Windows, 2 その他}, 3 周辺機器 {4 マウス, 5 その他}, 6 ソフトウエア
        QTest::newRow("codes win over positions") << "1000000"
                                                  << "23568,"
                                                  << "0000001";
        QTest::newRow("a child's code") << ""
                                        << "2084039562,"
                                        << "0000100";
        QTest::newRow("codes the tree lacks ignored") << "0000001"
                                                      << "99999,2084039759,"
                                                      << "1110000";
        QTest::newRow("junk falls back to positions") << "0000001"
                                                      << "abc,x-1, ,"
                                                      << "0000001";
        QTest::newRow("no codes: positions") << "0001000"
                                             << ""
                                             << "0001000";
    }

    void ticksAreRestoredByCode()
    {
        QFETCH(QString, treeList);
        QFETCH(QString, treeCodes);
        QFETCH(QString, checked);
        CategoryWindow w;
        FormSettings stored;
        stored.category = 1;
        stored.treeList = treeList.toStdString();
        stored.treeCodes = treeCodes.toStdString();
        QVERIFY(WriteFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), stored));
        w.Show();
        QString states;
        for (int i = 0; i < w.frame->NodeCount(); ++i)
            states += w.frame->IsNodeChecked(w.frame->NodeAt(i)) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(states, checked);

        // Saved again: positions and codes of what is ticked.
        QVERIFY(w.frame->close());
        FormSettings saved;
        QVERIFY(ReadFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), saved));
        QCOMPARE(QString::fromStdString(saved.treeList), checked);
        QStringList codes;
        for (int i = 0; i < checked.size(); ++i) {
            if (checked.at(i) == QLatin1Char('1'))
                codes << QString::fromStdString(w.frame->CategoryNodes()[static_cast<size_t>(i)].code);
        }
        QCOMPARE(QString::fromStdString(saved.treeCodes), codes.isEmpty() ? QString() : codes.join(',') + ',');
    }

    // A saved category whose children the store lacks is read at start; its ticks come with it.
    void ticksOfACategoryReadAtStartArriveWithItsTree()
    {
        site->SetPage(kHost, ListingTarget("22152"),
                      {ListingPage("音楽", {{"22100", "クラシック"}, {"22200", "邦楽"}, {"22300", "洋楽"}})});
        CategoryWindow w;
        FormSettings stored;
        stored.category = kMusic;
        stored.treeList = "1";
        stored.treeCodes = "22300,";
        QVERIFY(WriteFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), stored));
        w.Show();
        w.WaitUntilRead();
        QCOMPARE(w.frame->NodeCount(), 3);
        QVERIFY(!w.frame->IsNodeChecked(w.frame->NodeAt(0)));
        QVERIFY(w.frame->IsNodeChecked(w.frame->NodeAt(2)));
    }

  private:
    std::unique_ptr<testsite::TestSite> site;
};

QTEST_MAIN(TestFrmMainCategories)
#include "TestFrmMainCategories.moc"
