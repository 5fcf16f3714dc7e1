// Window tests without a site: start-up, the category tree and its family rules, the search form's
// checks and what a started run carries, the clear button and the settings file.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "WindowFixture.h"
#include "app/TMyEdit.h"
#include "settings/FormSettings.h"

using namespace apptest;

namespace {

// Every run these tests start must end without reaching any network: connections go to a closed
// loopback port.
void PointNetworkAtNothing()
{
    // Each comma-separated entry points one port at loopback port 9, the closed port the comment
    // above describes. It is set once, in initTestCase, so it is already in the environment before
    // any test builds a window or starts a run.
    qputenv("LOTSCOPE_CONNECT_TO", ":443:127.0.0.1:9,:80:127.0.0.1:9");
}

// Builds one main window over a fresh BaseFolder, with ScriptedDialogs standing in for every
// message and file dialog. The frame receives dialogs and folder.Base(), so both must outlive it.
// Members are destroyed in reverse order of declaration, which means frame goes first.
struct Window
{
    // The folder defaults to one with a category database. Passing Empty or DbFolderOnly builds
    // the window whose start-up ends with the settings-error dialog.
    explicit Window(BaseFolder::Content content = BaseFolder::WithDatabase) : folder(content)
    {
        frame = std::make_unique<TFrmMain>(dialogs, folder.Base());
        // With no pause and 5-second connect and stall limits, a run against the closed port ends
        // well inside the 20000 ms that the tests and the destructor wait for it.
        engine::EngineSettings settings;
        settings.pauseMilliseconds = 0;
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 5;
        frame->SetEngineSettings(settings);
    }
    // The wait keeps processing events, so the worker's end can be delivered to the frame before
    // it is destroyed. A run that outlasts 20 seconds is recorded as a failure rather than left
    // hanging.
    ~Window()
    {
        // A run a test left going ends before the window goes.
        if (frame->WorkerAlive())
            QTRY_VERIFY_WITH_TIMEOUT(!frame->WorkerAlive(), 20000);
    }

    // The window must be exposed before tests click or measure it. The extra event pass runs the
    // work the frame queues for after showing: restoring settings and checking the database. Tests
    // that expect a dialog right after Show depend on it.
    void Show()
    {
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCoreApplication::processEvents(); // AfterShow
    }

    // Finds a child of the frame by object name and type. Explicit template arguments cannot
    // follow a plain call on an object, so callers spell it w.operator()<T>(name).
    template <typename Control> Control* operator()(const char* name) { return Find<Control>(*frame, name); }

    QTreeWidget* Tree() { return (*this).operator()<QTreeWidget>("TreeView"); }
    // The index is the frame's flat node order. For category 1 it is parent first, then children:
    // 0 (children 1, 2), 3 (children 4, 5), 6 (no children). The family-rule tests below bear this
    // out.
    QTreeWidgetItem* Node(int index) { return frame->NodeAt(index); }
    bool Checked(int index) { return Node(index)->checkState(0) == Qt::Checked; }
    // Returns one character per node in NodeAt order, '1' when checked. For example, "1110000" is
    // node 0 with its children 1 and 2. The string is empty when the tree has no nodes.
    QString CheckedNodes()
    {
        QString states;
        for (int i = 0; i < frame->NodeCount(); ++i)
            states += Checked(i) ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }
    // Index 0 of cmbCtgr is （指定なし）, which leaves the tree empty and disabled.
    void ChooseCategory(int index) { Choose((*this).operator()<QComboBox>("cmbCtgr"), index); }
    // Validation, then the save dialog answered from dialogs.choices, then the worker all follow
    // from this click. When choices is empty, the save dialog comes back cancelled.
    void Start() { (*this).operator()<QPushButton>("btnAction")->click(); }
    // Holds both before a run and after one has ended. While a run is going, the action button is
    // off and cancel is on, so polling this waits for the end.
    bool Idle()
    {
        return (*this).operator()<QPushButton>("btnAction")->isEnabled() &&
               !(*this).operator()<QPushButton>("btnCancel")->isEnabled();
    }

    // Holds the base folder, the database path and the settings file path the frame reads and
    // writes.
    BaseFolder folder;
    // Records every dialog shown (kind, caption, text, filter) in shown. It answers file choosers
    // from choices in order and questions from SetNextAnswer.
    ScriptedDialogs dialogs;
    // Owned here so a test can reset it and build a new frame over the same folder and dialogs, as
    // unreadableDatabaseIsReported does.
    std::unique_ptr<TFrmMain> frame;
};

// The next widget that the Tab key reaches from widget.
QWidget* NextTabStop(QWidget* widget)
{
    // The focus chain is circular, so the loop ends. If no other widget takes Tab focus, it stops
    // back at widget and returns widget itself.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// QFile::encodeName gives the local 8-bit path the std::string reader needs. If the file cannot be
// read, a default FormSettings comes back, so the comparisons fail against defaults instead of
// reading garbage.
FormSettings ReadBack(const QString& path)
{
    FormSettings settings;
    if (!ReadFormSettings(QFile::encodeName(path).toStdString(), settings))
        qWarning("settings file not readable");
    return settings;
}

} // namespace

// Each slot builds its own Window over its own folder. Tests share only the environment variable
// set in initTestCase.
class TestFrmMainForm : public QObject
{
    Q_OBJECT

  private slots:
    // QTest runs this once, before the first test slot.
    void initTestCase() { PointNetworkAtNothing(); }

    // 落札相場を調べる: the list's filters and seller mode do not apply (their values stay), and seller
    // mode excludes the box; the clear button unchecks it.
    void closedSearchBoxDisablesWhatDoesNotApply()
    {
        Window w;
        w.Show();
        auto* closed = w.operator()<QCheckBox>("chkClosed");
        QCOMPARE(closed->text(), QStringLiteral(" 落札相場を調べる"));
        QCOMPARE(closed->parentWidget()->objectName(), QStringLiteral("grp03"));
        // Values are set before the box is checked so the test can show that disabling keeps them.
        Choose(w.operator()<QComboBox>("cmbPrice"), 1);
        w.operator()<QCheckBox>("chkCondition2")->setChecked(true);
        const char* const filters[] = {"cmbBuy",        "cmbPrice",  "priceMinEdit", "priceMaxEdit",
                                       "cmbStatus",     "cmbSeller", "cmbOrder",     "chkCondition1",
                                       "chkCondition6", "chkSeller", "lblPrice2",    "lblOrder"};
        // Checking the box disables every listed filter. The keyword, detail, image, category and
        // start controls stay usable.
        closed->setChecked(true);
        for (const char* name : filters)
            QVERIFY2(!w.operator()<QWidget>(name)->isEnabled(), name);
        for (const char* name : {"txtWord", "chkDetail", "chkImgSave", "cmbCtgr", "btnAction"})
            QVERIFY2(w.operator()<QWidget>(name)->isEnabled(), name);
        QCOMPARE(w.operator()<QComboBox>("cmbPrice")->currentIndex(), 1);
        QVERIFY(w.operator()<QCheckBox>("chkCondition2")->isChecked());

        closed->setChecked(false);
        for (const char* name : filters)
            QVERIFY2(w.operator()<QWidget>(name)->isEnabled(), name);

        // Seller mode and the closed-search box exclude each other: checking chkSeller disables
        // chkClosed, and unchecking it enables chkClosed again.
        w.operator()<QCheckBox>("chkSeller")->setChecked(true);
        QVERIFY(!closed->isEnabled());
        w.operator()<QCheckBox>("chkSeller")->setChecked(false);
        QVERIFY(closed->isEnabled());

        closed->setChecked(true);
        // Without this Yes, the clear button's confirmation is answered No and nothing is reset.
        w.dialogs.SetNextAnswer(true);
        w.operator()<QPushButton>("btnClear")->click();
        QVERIFY(!closed->isChecked());
        QVERIFY(w.operator()<QWidget>("cmbBuy")->isEnabled());
    }

    void startUpShowsTheDesignedForm()
    {
        Window w;
        QVERIFY(w.folder.Ready());
        w.Show();
        // The fixed size shows through minimum and maximum size being equal, together with the
        // missing maximize hint.
        QCOMPARE(w.frame->size(), QSize(552, 583));
        QCOMPARE(w.frame->minimumSize(), w.frame->maximumSize());
        QVERIFY(!(w.frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.frame->windowTitle(), QStringLiteral("Lotscope"));
        QCOMPARE(w.frame->font().family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(w.frame->font().pixelSize(), 12);
        QCOMPARE(w.Tree()->font().pixelSize(), 13);
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->font().family(), QStringLiteral("IPAGothic"));

        QCOMPARE(w.operator()<QWidget>("grp01")->geometry(), QRect(8, 12, 249, 204));
        // The rows of 落札相場 and 取得件数 and the first row clear of the frame make データ取得設定 and
        // the window 33 pixels taller.
        QCOMPARE(w.operator()<QWidget>("grp03")->geometry(), QRect(8, 313, 249, 170));
        QCOMPARE(w.operator()<QWidget>("btnCancel")->geometry(), QRect(8, 522, 249, 28));
        // The tree leaves room below it for the label of too many ticks; the chooser for the refresh.
        QCOMPARE(w.operator()<QWidget>("TreeView")->geometry(), QRect(269, 82, 275, 451));
        QCOMPARE(w.operator()<QWidget>("lblTicks")->geometry(), QRect(269, 535, 275, 16));
        QCOMPARE(w.operator()<QWidget>("cmbCtgr")->geometry(), QRect(269, 31, 227, 20));
        QCOMPARE(w.operator()<QPushButton>("btnCtgrRefresh")->text(), QStringLiteral("更新"));
        QCOMPARE(w.operator()<QWidget>("prgBar")->geometry(), QRect(0, 567, 552, 16));
        auto* maxItems = w.operator()<QSpinBox>("spnMaxItems");
        QCOMPARE(maxItems->geometry(), QRect(76, 140, 72, 20));
        QCOMPARE(maxItems->parentWidget()->objectName(), QStringLiteral("grp03"));
        // The spin box runs from 20 to 5000 in steps of 20 and starts at its minimum.
        QCOMPARE(maxItems->minimum(), 20);
        QCOMPARE(maxItems->maximum(), 5000);
        QCOMPARE(maxItems->singleStep(), 20);
        QCOMPARE(maxItems->value(), 20);
        QCOMPARE(w.operator()<QLabel>("lblMaxItems")->text(), QStringLiteral("取得件数 : "));
        QCOMPARE(w.operator()<QWidget>("priceMaxEdit")->geometry(), QRect(164, 95, 72, 20));
        QCOMPARE(w.operator()<QWidget>("priceMinEdit")->parentWidget()->objectName(), QStringLiteral("grp01"));
        // The maximum-price edit carries a tag property of 2, read back as an int.
        QCOMPARE(w.operator()<QWidget>("priceMaxEdit")->property("tag").toInt(), 2);

        QCOMPARE(w.operator()<QPushButton>("btnAction")->text(), QStringLiteral("取得開始 (&R)"));
        QCOMPARE(w.operator()<QCheckBox>("chkCondition6")->text(), QStringLiteral(" PayPayフリマを除く"));
        QCOMPARE(w.operator()<QLabel>("lblStatus")->text(), QStringLiteral("　　"));
        auto* order = w.operator()<QComboBox>("cmbOrder");
        QCOMPARE(order->count(), 10);
        QCOMPARE(order->itemText(9), QStringLiteral("即決価格の高い順"));
        QCOMPARE(order->currentIndex(), 0);
        auto* categories = w.operator()<QComboBox>("cmbCtgr");
        QCOMPARE(categories->count(), 5);
        QCOMPARE(categories->currentText(), QStringLiteral("（指定なし）"));
        // With no settings file, the image folder defaults to the home folder with a closing '/'.
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), QDir::homePath() + QLatin1Char('/'));

        // At start no category is chosen and seller, image and price options are off, so the tree,
        // the seller and folder fields, the price edits and cancel are all disabled.
        for (const char* name : {"TreeView", "chkItem", "spbExpand", "spbCollapse", "btnCancel", "priceMinEdit",
                                 "priceMaxEdit", "lblPrice2", "txtSeller", "lblSell", "txtDirPath", "btnDirPath"})
            QVERIFY2(!w.operator()<QWidget>(name)->isEnabled(), name);
        for (const char* name : {"btnGetCategory", "btnGetCategory2"}) {
            QVERIFY(!w.operator()<QPushButton>(name)->isVisible());
            QVERIFY(!w.operator()<QPushButton>(name)->isEnabled());
        }
        QCOMPARE(w.operator()<QPushButton>("btnGetCategory")->text(), QStringLiteral("ｶﾃ1"));
        QCOMPARE(w.operator()<QLabel>("img02")->toolTip(),
                 QStringLiteral("出品者指定時は購入方法、出品者、中・小分類の絞り込み条件は適用されません。"));
        QCOMPARE(w.operator()<QLabel>("img02")->toolTipDuration(), 60000);
        // The style reports a 1 ms wake-up delay, so the tooltip appears almost at once and, from
        // the line above, stays for 60 seconds.
        QCOMPARE(w.operator()<QLabel>("img02")->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1);

        // Tab order inside grp01 and across the window.
        QCOMPARE(NextTabStop(w.operator()<QWidget>("cmbPrice")), w.operator()<QWidget>("priceMinEdit"));
        QCOMPARE(NextTabStop(w.operator()<QWidget>("priceMaxEdit")), w.operator()<QWidget>("cmbStatus"));
        QCOMPARE(NextTabStop(w.operator()<QWidget>("chkCondition6")), w.operator()<QWidget>("txtSeller"));
        QCOMPARE(NextTabStop(w.operator()<QWidget>("btnDirPath")), w.operator()<QWidget>("spnMaxItems"));
        // The spin box's own edit field follows it in the chain.
        QWidget* afterSpin = NextTabStop(w.operator()<QWidget>("spnMaxItems"));
        // A spin box's inner line edit can be a tab stop of its own. When the next stop is that
        // child, it is skipped before comparing with cmbCtgr.
        if (afterSpin->parentWidget() == w.operator()<QWidget>("spnMaxItems"))
            afterSpin = NextTabStop(afterSpin);
        QCOMPARE(afterSpin, w.operator()<QWidget>("cmbCtgr"));
        QCOMPARE(NextTabStop(w.operator()<QWidget>("TreeView")), w.operator()<QWidget>("btnAction"));
    }

    void priceEditTakesEightDigitsOnly()
    {
        Window w;
        w.Show();
        // Price kind 1 enables the edits; with kind 0 they take no keys.
        Choose(w.operator()<QComboBox>("cmbPrice"), 1);
        auto* edit = w.operator()<TMyEdit>("priceMinEdit");
        QVERIFY(edit->isEnabled());
        // Only digits get in, and only eight of them. From "12a3-4 567890" the letters, the minus
        // and the space are dropped, leaving 1234567890, which is cut to "12345678".
        QTest::keyClicks(edit, QStringLiteral("12a3-4 567890"));
        QCOMPARE(edit->text(), QStringLiteral("12345678"));
        QVERIFY(edit->alignment() & Qt::AlignRight);
    }

    void enableRulesFollowTheBoxesAndThePriceKind()
    {
        Window w;
        w.Show();
        auto* seller = w.operator()<QCheckBox>("chkSeller");
        seller->click();
        QVERIFY(w.operator()<QLineEdit>("txtSeller")->isEnabled());
        QVERIFY(w.operator()<QLabel>("lblSell")->isEnabled());
        seller->click();
        QVERIFY(!w.operator()<QLineEdit>("txtSeller")->isEnabled());
        w.operator()<QCheckBox>("chkImgSave")->click();
        QVERIFY(w.operator()<QLineEdit>("txtDirPath")->isEnabled());
        QVERIFY(w.operator()<QPushButton>("btnDirPath")->isEnabled());

        auto* price = w.operator()<QComboBox>("cmbPrice");
        // Kind 2 enables the bar label between the two edits.
        Choose(price, 2);
        QVERIFY(w.operator()<QLabel>("lblPriceBar")->isEnabled());
        w.operator()<TMyEdit>("priceMaxEdit")->setText(QStringLiteral("500"));
        // Going back to kind 0 disables the maximum edit and its label but keeps the "500" typed
        // before.
        Choose(price, 0);
        QVERIFY(!w.operator()<TMyEdit>("priceMaxEdit")->isEnabled());
        QVERIFY(!w.operator()<QLabel>("lblPrice2")->isEnabled());
        QCOMPARE(w.operator()<TMyEdit>("priceMaxEdit")->text(), QStringLiteral("500"));
    }

    void folderChooserAppendsTheSeparator()
    {
        Window w;
        w.Show();
        w.operator()<QCheckBox>("chkImgSave")->click();
        // One choice is queued for two clicks. The first takes "/srv/images" and gets '/'
        // appended. The second finds none left and is cancelled, leaving the field as it was.
        w.dialogs.choices = {QStringLiteral("/srv/images")};
        w.operator()<QPushButton>("btnDirPath")->click();
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("フォルダを指定して下さい。"));
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), QStringLiteral("/srv/images/"));
        w.operator()<QPushButton>("btnDirPath")->click(); // cancelled
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), QStringLiteral("/srv/images/"));
    }

    void choosingACategoryBuildsItsTree()
    {
        Window w;
        w.Show();
        // Category 1 gives 7 nodes under 3 top-level items. All start unchecked and collapsed, the
        // first node is current, and the tree controls are enabled.
        w.ChooseCategory(1);
        QCOMPARE(w.frame->NodeCount(), 7);
        QCOMPARE(w.Tree()->topLevelItemCount(), 3);
        QCOMPARE(w.Node(0)->text(0), QStringLiteral(" パソコン"));
        QCOMPARE(w.Node(2)->text(0), QStringLiteral(" その他"));
        QCOMPARE(w.Node(2)->parent(), w.Node(0));
        QCOMPARE(w.Node(6)->childCount(), 0);
        QCOMPARE(w.CheckedNodes(), QStringLiteral("0000000"));
        QVERIFY(!w.Node(0)->isExpanded());
        QCOMPARE(w.Tree()->currentItem(), w.Node(0));
        for (const char* name : {"TreeView", "chkItem", "spbExpand", "spbCollapse"})
            QVERIFY2(w.operator()<QWidget>(name)->isEnabled(), name);

        // Each node's category stands beside it, index for index.
        QCOMPARE(w.frame->CategoryNodes().size(), size_t(7));
        // CategoryNodes is index-aligned with NodeAt. Node 5 is a level-1 child whose parent
        // field, 3, is the flat index of its parent node. Names are compared as Shift JIS bytes
        // through web::Sjis.
        const category::TreeNode& child = w.frame->CategoryNodes()[5];
        QCOMPARE(child.code, std::string("2084039563"));
        QCOMPARE(child.level, 1);
        QCOMPARE(child.name, web::Sjis("その他"));
        QCOMPARE(child.parent, 3);
        QCOMPARE(w.frame->CategoryNodes()[3].name, web::Sjis("周辺機器"));

        // Category 4 has no second level: the tree is emptied but stays enabled. Category 0
        // empties it and disables it.
        w.ChooseCategory(4); // no second level
        QCOMPARE(w.frame->NodeCount(), 0);
        QVERIFY(w.Tree()->isEnabled());
        w.ChooseCategory(0);
        QCOMPARE(w.frame->NodeCount(), 0);
        for (const char* name : {"TreeView", "chkItem", "spbExpand", "spbCollapse"})
            QVERIFY2(!w.operator()<QWidget>(name)->isEnabled(), name);
    }

    void familyRulesFollowClicksAndSpace()
    {
        Window w;
        w.Show();
        w.ChooseCategory(1);
        QTreeWidget* tree = w.Tree();

        // A top node takes its collapsed children with it.
        ClickBox(tree, w.Node(0));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1110000"));
        // Unchecking a child unchecks the parent only.
        tree->expandAll();
        // After expanding, unchecking child 1 unchecks its parent 0 but leaves sibling 2 checked,
        // giving "0010000".
        ClickBox(tree, w.Node(1));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("0010000"));
        // The last unchecked child checks the parent again.
        ClickBox(tree, w.Node(1));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1110000"));
        // A click on the text is no click on the box.
        const QRect text = tree->visualItemRect(w.Node(3));
        // The click lands 4 pixels inside the right end of node 3's row, over the text, far from
        // the check box, and changes nothing.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(text.right() - 4, text.center().y()));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1110000"));
        // Space acts on the selected node and its own parent, not on a namesake elsewhere.
        ClickBox(tree, w.Node(0));
        ClickBox(tree, w.Node(4));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("0000100"));
        // Nodes 2 and 5 share the name その他. Space on node 5 completes node 3's children, so it
        // checks 5 and 3 ("0001110") and leaves node 0 untouched. Pressed again, it unchecks 5 and
        // 3 and keeps 4.
        tree->setCurrentItem(w.Node(5));
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(w.CheckedNodes(), QStringLiteral("0001110"));
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(w.CheckedNodes(), QStringLiteral("0000100"));
    }

    void selectAllBoxFollowsTheTree()
    {
        Window w;
        w.Show();
        w.ChooseCategory(1);
        QTreeWidget* tree = w.Tree();
        tree->expandAll();
        auto* all = w.operator()<QCheckBox>("chkItem");

        // Every child checked (and so every parent) but the childless top node: not all.
        for (int i : {1, 2, 4, 5})
            ClickBox(tree, w.Node(i));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1111110"));
        QVERIFY(!all->isChecked());
        ClickBox(tree, w.Node(6));
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1111111"));
        QVERIFY(all->isChecked());
        // Unchecking one node clears the box and leaves the others alone.
        ClickBox(tree, w.Node(6));
        QVERIFY(!all->isChecked());
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1111110"));

        // Clicking select-all checks all seven nodes; a second click unchecks all of them.
        all->click();
        QCOMPARE(w.CheckedNodes(), QStringLiteral("1111111"));
        all->click();
        QCOMPARE(w.CheckedNodes(), QStringLiteral("0000000"));

        // A new category clears the box.
        all->click();
        // Changing category rebuilds the tree, here 3 unchecked nodes for category 2, and clears
        // select-all.
        w.ChooseCategory(2);
        QVERIFY(!all->isChecked());
        QCOMPARE(w.CheckedNodes(), QStringLiteral("000"));
    }

    void expandAndCollapseButtons()
    {
        Window w;
        w.Show();
        w.ChooseCategory(1);
        QCOMPARE(w.operator()<QToolButton>("spbExpand")->text(), QStringLiteral("-"));
        // Node 6 is current. Expand opens every top node, 0 and 3, and moves the current item to
        // node 0.
        w.Tree()->setCurrentItem(w.Node(6));
        w.operator()<QToolButton>("spbExpand")->click();
        QVERIFY(w.Node(0)->isExpanded());
        QVERIFY(w.Node(3)->isExpanded());
        QCOMPARE(w.Tree()->currentItem(), w.Node(0));
        // Node 5's own parent is node 3, yet after collapsing all, the current item is node 0, the
        // first node.
        w.Tree()->setCurrentItem(w.Node(5));
        w.operator()<QToolButton>("spbCollapse")->click();
        QVERIFY(!w.Node(0)->isExpanded());
        QVERIFY(!w.Node(3)->isExpanded());
        QCOMPARE(w.Tree()->currentItem(), w.Node(0));
    }

    void startRefusals_data()
    {
        QTest::addColumn<bool>("seller");
        QTest::addColumn<QString>("sellerId");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("priceKind");
        QTest::addColumn<bool>("excludeBoth");
        // The "-" and "@" markers are read only by startRefusals, and only "-" is handled there.
        // Any other value is written into txtDirPath with image saving on.
        QTest::addColumn<QString>("imageFolder"); // "-" no images; "@" an existing folder without "/"
        QTest::addColumn<QString>("message");

        // A seller ID of a single space counts as missing, just as a keyword of two spaces does in
        // the next row.
        QTest::newRow("seller without ID") << true << " " << 0 << "" << 0 << false << "-"
                                           << "出品者IDが入力がされていません。";
        QTest::newRow("no category, no keyword") << false << "" << 0 << "  " << 0 << false << "-"
                                                 << "分類が未指定の場合は、キーワードを入力してください。";
        // Price kind 2 with both bounds empty is refused. Category 1 is chosen so the keyword
        // check does not come first.
        QTest::newRow("price kind without bounds") << false << "" << 1 << "" << 2 << false << "-"
                                                   << "価格範囲の入力がされていません。";
        QTest::newRow("both exclusions") << false << "" << 0 << "pc" << 0 << true << "-"
                                         << "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。";
        // The exclusion check also runs in seller mode, where the keyword and price checks are
        // skipped.
        QTest::newRow("seller mode, both exclusions")
            << true << "abc" << 0 << "" << 0 << true << "-"
            << "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。";
        QTest::newRow("image folder empty") << false << "" << 0 << "pc" << 0 << false << " "
                                            << "商品画像の保存先が指定されていません。";
        QTest::newRow("image folder missing") << false << "" << 0 << "pc" << 0 << false << "/no/such/folder"
                                              << "指定された商品画像保存フォルダが見つかりません。";
        // Text the search could only carry as "?" is refused, never searched for.
        QTest::newRow("keyword beyond code page 932") << false << "" << 0 << "カメラ😀" << 0 << false << "-"
                                                      << "キーワードに使用できない文字が含まれています。";
        QTest::newRow("seller ID beyond code page 932") << true << "shop😀" << 0 << "" << 0 << false << "-"
                                                        << "出品者IDに使用できない文字が含まれています。";
    }

    void startRefusals()
    {
        QFETCH(bool, seller);
        QFETCH(QString, sellerId);
        QFETCH(int, category);
        QFETCH(QString, keyword);
        QFETCH(int, priceKind);
        QFETCH(bool, excludeBoth);
        QFETCH(QString, imageFolder);
        QFETCH(QString, message);

        Window w;
        w.Show();
        w.operator()<QCheckBox>("chkSeller")->setChecked(seller);
        w.operator()<QLineEdit>("txtSeller")->setText(sellerId);
        w.ChooseCategory(category);
        w.operator()<QLineEdit>("txtWord")->setText(keyword);
        Choose(w.operator()<QComboBox>("cmbPrice"), priceKind);
        w.operator()<QCheckBox>("chkCondition5")->setChecked(excludeBoth);
        w.operator()<QCheckBox>("chkCondition6")->setChecked(excludeBoth);
        if (imageFolder != QLatin1String("-")) {
            w.operator()<QCheckBox>("chkImgSave")->setChecked(true);
            w.operator()<QLineEdit>("txtDirPath")->setText(imageFolder);
        }
        // A save choice is queued so a form that passed validation would reach the save dialog.
        // Requiring exactly one dialog, the error, shows the refusal comes before the save dialog.
        w.dialogs.choices = {w.folder.File(QStringLiteral("out.csv"))};
        w.Start();

        QCOMPARE(w.dialogs.shown.size(), size_t(1));
        QCOMPARE(w.dialogs.shown.back().kind, QStringLiteral("information"));
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QCOMPARE(w.dialogs.shown.back().text, message);
        // A refusal starts no worker and leaves both buttons as they were.
        QVERIFY(w.Idle());
        QVERIFY(!w.frame->WorkerAlive());
    }

    void sellerModeSkipsKeywordAndPriceChecks()
    {
        Window w;
        w.Show();
        w.operator()<QCheckBox>("chkSeller")->setChecked(true);
        w.operator()<QLineEdit>("txtSeller")->setText(QStringLiteral(" shop_1 "));
        // Category 3 with no keyword and a minimum above the maximum would both be refused outside
        // seller mode.
        w.ChooseCategory(3);
        Choose(w.operator()<QComboBox>("cmbPrice"), 1);
        w.operator()<TMyEdit>("priceMinEdit")->setText(QStringLiteral("3000"));
        w.operator()<TMyEdit>("priceMaxEdit")->setText(QStringLiteral("1000"));
        w.Start(); // the save dialog is cancelled
        QCOMPARE(w.dialogs.Count(QStringLiteral("information")), 0);
        // The proposed file name has no category suffix in seller mode. The queued choices are
        // empty, so the save dialog is cancelled.
        QCOMPARE(w.dialogs.Last(QStringLiteral("save")), QStringLiteral("ヤフオク商品一覧.csv"));
        // Seller mode does not swap the bounds either, unlike priceBoundsAreSwapped.
        QCOMPARE(w.operator()<TMyEdit>("priceMinEdit")->text(), QStringLiteral("3000"));
        QVERIFY(w.Idle());
    }

    void priceBoundsAreSwapped_data()
    {
        QTest::addColumn<int>("priceKind");
        QTest::addColumn<bool>("refusedLater");
        QTest::newRow("no price kind") << 0 << false;
        QTest::newRow("current price") << 1 << false;
        // Kind 2 with both bounds set passes the price check. Excluding both sites then refuses
        // the run, yet the bounds are already swapped, so the swap runs before that check.
        QTest::newRow("refused by a later check") << 2 << true;
    }

    void priceBoundsAreSwapped()
    {
        QFETCH(int, priceKind);
        QFETCH(bool, refusedLater);
        Window w;
        w.Show();
        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral("pc"));
        Choose(w.operator()<QComboBox>("cmbPrice"), priceKind);
        w.operator()<TMyEdit>("priceMinEdit")->setText(QStringLiteral("3000"));
        w.operator()<TMyEdit>("priceMaxEdit")->setText(QStringLiteral("1000"));
        w.operator()<QCheckBox>("chkCondition5")->setChecked(refusedLater);
        w.operator()<QCheckBox>("chkCondition6")->setChecked(refusedLater);
        w.Start();
        // "3000" and "1000" trade places for every kind, including kind 0, where the edits are
        // disabled.
        QCOMPARE(w.operator()<TMyEdit>("priceMinEdit")->text(), QStringLiteral("1000"));
        QCOMPARE(w.operator()<TMyEdit>("priceMaxEdit")->text(), QStringLiteral("3000"));
        QCOMPARE(w.dialogs.Count(QStringLiteral("save")), refusedLater ? 0 : 1);
    }

    void subCategoriesListTheChosenPositions()
    {
        Window w;
        w.Show();
        w.ChooseCategory(1);
        QTreeWidget* tree = w.Tree();
        tree->expandAll();
        ClickBox(tree, w.Node(0)); // with its children 1 and 2
        ClickBox(tree, w.Node(4)); // a child of the unchecked node 3
        w.Start();                 // the save dialog is cancelled
        // Positions are listed with a comma after each. Node 0 stands for its checked children 1
        // and 2, which are not listed. Node 4 is listed because its parent 3 is unchecked, giving
        // "0,4,".
        QCOMPARE(w.frame->SubCategories(), std::string("0,4,"));

        // Seller mode neither reads nor rebuilds the list.
        ClickBox(tree, w.Node(6));
        w.operator()<QCheckBox>("chkSeller")->setChecked(true);
        w.operator()<QLineEdit>("txtSeller")->setText(QStringLiteral("abc"));
        w.Start();
        QCOMPARE(w.frame->SubCategories(), std::string("0,4,"));
    }

    void defaultFileNameNamesTheCategory_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("seller");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("no category") << 0 << false << "ヤフオク商品一覧.csv";
        // The category name is appended after an underscore. A slash in it is removed, while the
        // full-width comma in category 2's name is kept.
        QTest::newRow("category, slash dropped") << 3 << false << "ヤフオク商品一覧_本雑誌.csv";
        QTest::newRow("category with comma") << 2 << false << "ヤフオク商品一覧_家電、AV、カメラ.csv";
        QTest::newRow("seller mode") << 3 << true << "ヤフオク商品一覧.csv";
    }

    void defaultFileNameNamesTheCategory()
    {
        QFETCH(int, category);
        QFETCH(bool, seller);
        QFETCH(QString, proposed);
        Window w;
        w.Show();
        w.ChooseCategory(category);
        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral("pc"));
        w.operator()<QCheckBox>("chkSeller")->setChecked(seller);
        w.operator()<QLineEdit>("txtSeller")->setText(QStringLiteral("abc"));
        w.Start();
        // No choice is queued, so the one save dialog is cancelled and nothing else is shown.
        QCOMPARE(w.dialogs.shown.size(), size_t(1));
        const ShownDialog& save = w.dialogs.shown.front();
        QCOMPARE(save.kind, QStringLiteral("save"));
        QCOMPARE(save.caption, QStringLiteral("取得情報の保存先を指定してください"));
        QCOMPARE(save.filter, QStringLiteral("CSVファイル (*.csv)"));
        QCOMPARE(save.text, proposed);
        // The proposed name stays as the frame's output path after the cancel.
        QCOMPARE(w.frame->OutputPath(), proposed); // kept after the cancel
        QVERIFY(w.Idle());
    }

    void chosenFileGetsTheCsvExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("output");
        // ".csv" is appended unless the name already ends in it, compared without case. "list.txt"
        // becomes "list.txt.csv", "LIST.CSV" is kept, and ".csv" inside the folder name "a.csv.d"
        // does not count.
        QTest::newRow("other extension") << "list.txt"
                                         << "list.txt.csv";
        QTest::newRow("upper case kept") << "LIST.CSV"
                                         << "LIST.CSV";
        QTest::newRow("no extension") << "list"
                                      << "list.csv";
        QTest::newRow("dot folder") << "a.csv.d/list"
                                    << "a.csv.d/list.csv";
    }

    void chosenFileGetsTheCsvExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, output);
        Window w;
        w.Show();
        // The "dot folder" row needs a.csv.d to exist under the base folder.
        QDir(w.folder.Base()).mkpath(QStringLiteral("a.csv.d"));
        // An older file of the longer name is taken without a question.
        QFile older(w.folder.File(output));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("old contents\r\n");
        older.close();

        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral("pc"));
        w.dialogs.choices = {w.folder.File(chosen)};
        w.Start();
        QCOMPARE(w.frame->OutputPath(), w.folder.File(output));
        // The job the worker received carries the same path as the frame.
        QCOMPARE(QString::fromStdString(w.frame->LastJob().outputPath), w.folder.File(output));
        QCOMPARE(w.dialogs.Count(QStringLiteral("question")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), 20000);
        // The run wrote no rows, so the older file is left as it was (it is never deleted
        // beforehand), and no temporary file stays beside it.
        QFile written(w.folder.File(output));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("old contents\r\n"));
        const QFileInfo info(w.folder.File(output));
        QCOMPARE(info.dir().entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    }

    void folderAsOutputIsRefusedAndKept()
    {
        Window w;
        w.Show();
        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral("pc"));
        // The chosen "file" is an existing folder with content inside it. The run ends with the
        // file-creation error, and the folder and its inner folder survive.
        QVERIFY(QDir(w.folder.Base()).mkpath(QStringLiteral("busy.csv/inner")));
        w.dialogs.choices = {w.folder.File(QStringLiteral("busy.csv"))};
        w.Start();
        QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), 20000);
        QCOMPARE(w.dialogs.Last(QStringLiteral("information")),
                 QStringLiteral("保存先のファイルを作成できませんでした。"));
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QVERIFY(QFileInfo(w.folder.File(QStringLiteral("busy.csv/inner"))).isDir());
    }

    void startedJobCarriesTheForm()
    {
        Window w;
        w.Show();
        QTemporaryDir images;
        // QTemporaryDir removes the folder when the test ends.
        const QString folder = images.path(); // without the closing "/"
        w.ChooseCategory(1);
        w.Tree()->expandAll();
        ClickBox(w.Tree(), w.Node(0));
        ClickBox(w.Tree(), w.Node(4));
        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral(" ノート PC "));
        Choose(w.operator()<QComboBox>("cmbBuy"), 2);
        Choose(w.operator()<QComboBox>("cmbPrice"), 1);
        w.operator()<TMyEdit>("priceMinEdit")->setText(QStringLiteral("5000"));
        Choose(w.operator()<QComboBox>("cmbOrder"), 9);
        w.operator()<QCheckBox>("chkCondition2")->setChecked(true);
        w.operator()<QCheckBox>("chkDetail")->setChecked(true);
        w.operator()<QCheckBox>("chkImgSave")->setChecked(true);
        w.operator()<QLineEdit>("txtDirPath")->setText(folder);
        w.operator()<QSpinBox>("spnMaxItems")->setValue(1000);
        w.dialogs.choices = {w.folder.File(QStringLiteral("run.csv"))};
        w.Start();

        // Starting the run writes the closing '/' back into the field and into the job's imageDir.
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), folder + QLatin1Char('/'));
        const engine::SearchJob& job = w.frame->LastJob();
        // The keyword is trimmed at both ends, keeping the inner space, and carried as Shift JIS.
        QCOMPARE(job.keyword, web::Sjis("ノート PC"));
        QCOMPARE(job.buyKind, 2);
        QCOMPARE(job.priceKind, 1);
        QCOMPARE(job.priceMin, std::string("5000"));
        // An empty maximum stays an empty string rather than becoming a number.
        QCOMPARE(job.priceMax, std::string());
        QCOMPARE(job.sortOrder, 9);
        // SearchJob::conditions is indexed by the box's number: chkCondition2 sets [2], and [1]
        // stays false. FormSettings::conditions starts at [0] for chkCondition1 (see
        // settingsRestoreTheForm).
        QVERIFY(job.conditions[2] && !job.conditions[1]);
        QVERIFY(job.withDetail && job.saveImages && !job.sellerMode);
        QCOMPARE(QString::fromStdString(job.imageDir), folder + QLatin1Char('/'));
        QCOMPARE(job.topCategory, 1);
        QCOMPARE(job.maxItems, 1000);
        QCOMPARE(job.topCategoryName, web::Sjis("コンピュータ"));
        QCOMPARE(w.frame->SubCategories(), std::string("0,4,"));
        QCOMPARE(job.topCategoryCode, std::string("23336"));
        // One search per listed position, "0,4,". A child's label is its parent's name, " > ",
        // then its own name.
        QCOMPARE(job.searches.size(), size_t(2));
        QVERIFY(job.searches[0] && job.searches[1]);
        QCOMPARE(job.searches[0]->categoryCode, std::string("2084039759"));
        QCOMPARE(job.searches[0]->label, web::Sjis("パソコン"));
        QCOMPARE(job.searches[1]->categoryCode, std::string("2084039562"));
        QCOMPARE(job.searches[1]->label, web::Sjis("周辺機器 > マウス"));

        // The form is locked in the run.
        QVERIFY(w.operator()<QPushButton>("btnCancel")->isEnabled());
        for (const char* name : {"btnAction", "btnClear", "txtWord", "cmbCtgr", "TreeView", "chkItem", "spbExpand",
                                 "priceMinEdit", "chkDetail", "btnDirPath", "lblWord", "spnMaxItems"})
            QVERIFY2(!w.operator()<QWidget>(name)->isEnabled(), name);
        QVERIFY(w.operator()<QLabel>("img01")->toolTip().isEmpty());
        QCOMPARE(w.operator()<QLabel>("lblStatus")->text(),
                 QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"));
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);

        // The site is out of reach here: the run ends with that message and the form comes back.
        QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), 20000);
        QCOMPARE(
            w.dialogs.Last(QStringLiteral("information")),
            QStringLiteral("サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。"));
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("Error"));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.operator()<QWidget>("TreeView")->isEnabled());
        QVERIFY(w.operator()<QWidget>("priceMinEdit")->isEnabled());
        QVERIFY(w.operator()<QWidget>("btnDirPath")->isEnabled());
        QVERIFY(!w.operator()<QLabel>("img01")->toolTip().isEmpty());
        QCOMPARE(w.operator()<QLabel>("lblStatus")->text(), QStringLiteral("エラー: サイトにアクセスできませんでした"));
    }

    void clearButtonResetsTheForm()
    {
        Window w;
        w.Show();
        w.ChooseCategory(1);
        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral("pc"));
        Choose(w.operator()<QComboBox>("cmbPrice"), 1);
        w.operator()<TMyEdit>("priceMinEdit")->setText(QStringLiteral("100"));
        w.operator()<QCheckBox>("chkSeller")->setChecked(true);
        w.operator()<QLineEdit>("txtSeller")->setText(QStringLiteral("abc"));
        w.operator()<QCheckBox>("chkImgSave")->setChecked(true);
        w.operator()<QLineEdit>("txtDirPath")->setText(QStringLiteral("/srv/"));
        w.operator()<QCheckBox>("chkCondition3")->setChecked(true);
        w.operator()<QCheckBox>("chkItem")->setChecked(true);
        Choose(w.operator()<QComboBox>("cmbOrder"), 4);
        w.operator()<QSpinBox>("spnMaxItems")->setValue(200);

        // No answer is scripted, so the confirmation is answered No. The typed keyword and the
        // 7-node tree stay.
        w.operator()<QPushButton>("btnClear")->click(); // answered No
        QCOMPARE(w.dialogs.shown.back().caption, QStringLiteral("変更確認"));
        QCOMPARE(w.dialogs.shown.back().text, QStringLiteral("設定した条件を初期化します。\nよろしいですか？"));
        QCOMPARE(w.operator()<QLineEdit>("txtWord")->text(), QStringLiteral("pc"));
        QCOMPARE(w.frame->NodeCount(), 7);

        w.dialogs.SetNextAnswer(true);
        w.operator()<QPushButton>("btnClear")->click();
        // After Yes, each field goes back to its start-up state: text cleared, combos at 0, boxes
        // unchecked, the folder at home plus '/', dependent controls disabled, and the spin box at
        // 20.
        QCOMPARE(w.operator()<QLineEdit>("txtWord")->text(), QString());
        QCOMPARE(w.operator()<TMyEdit>("priceMinEdit")->text(), QString());
        QVERIFY(!w.operator()<TMyEdit>("priceMinEdit")->isEnabled());
        QCOMPARE(w.operator()<QLineEdit>("txtSeller")->text(), QString());
        QVERIFY(!w.operator()<QLineEdit>("txtSeller")->isEnabled());
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), QDir::homePath() + QLatin1Char('/'));
        QVERIFY(!w.operator()<QLineEdit>("txtDirPath")->isEnabled());
        QVERIFY(!w.operator()<QPushButton>("btnDirPath")->isEnabled());
        QCOMPARE(w.operator()<QComboBox>("cmbPrice")->currentIndex(), 0);
        QCOMPARE(w.operator()<QComboBox>("cmbOrder")->currentIndex(), 0);
        QVERIFY(!w.operator()<QCheckBox>("chkCondition3")->isChecked());
        QVERIFY(!w.operator()<QCheckBox>("chkSeller")->isChecked());
        QCOMPARE(w.operator()<QComboBox>("cmbCtgr")->currentText(), QStringLiteral("（指定なし）"));
        QCOMPARE(w.frame->NodeCount(), 0);
        QVERIFY(!w.Tree()->isEnabled());
        QVERIFY(!w.operator()<QCheckBox>("chkItem")->isChecked());
        QCOMPARE(w.operator()<QSpinBox>("spnMaxItems")->value(), 20);
    }

    void missingDatabaseEndsWithoutWriting_data()
    {
        QTest::addColumn<int>("content");
        // The enum travels through the data table as an int and is cast back when the Window is
        // built.
        QTest::newRow("no db folder") << int(BaseFolder::Empty);
        QTest::newRow("db folder without the file") << int(BaseFolder::DbFolderOnly);
    }

    void missingDatabaseEndsWithoutWriting()
    {
        QFETCH(int, content);
        Window w(static_cast<BaseFolder::Content>(content));
        // The store is found missing at construction, before Show.
        QVERIFY(!w.frame->CategoryStorePresent());
        // The spy is attached before Show, because the error dialog and the quit request come from
        // the work run after showing.
        QSignalSpy quit(w.frame.get(), &TFrmMain::quitRequested);
        w.Show();
        QCOMPARE(w.dialogs.shown.size(), size_t(1));
        QCOMPARE(w.dialogs.shown.front().caption, QStringLiteral("設定エラー"));
        QCOMPARE(w.dialogs.shown.front().text,
                 QStringLiteral("DBファイルの設定が正しくありません。\n管理者に確認してください。"));
        // QTRY polls because quitRequested may arrive in a later event pass.
        QTRY_COMPARE(quit.count(), 1);
        // Closing after the quit request writes no settings file and asks nothing: the only dialog
        // is still the settings error.
        w.frame->close(); // the application is ending: no settings, no question
        QVERIFY(!QFile::exists(w.folder.SettingsPath()));
        QCOMPARE(w.dialogs.shown.size(), size_t(1));
    }

    void unreadableDatabaseIsReported()
    {
        Window w(BaseFolder::DbFolderOnly);
        // The first frame is destroyed before the database file is written. The rebuilt frame then
        // opens 4096 bytes of 'x' where the database should be.
        w.frame.reset();
        QFile broken(w.folder.DatabasePath());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        w.frame = std::make_unique<TFrmMain>(w.dialogs, w.folder.Base());
        QSignalSpy quit(w.frame.get(), &TFrmMain::quitRequested);
        w.Show();
        QCOMPARE(w.dialogs.shown.size(), size_t(1));
        QCOMPARE(w.dialogs.shown.front().caption, QStringLiteral("設定エラー"));
        QVERIFY(w.dialogs.shown.front().text.startsWith(QStringLiteral("DBファイルの設定が正しくありません。")));
        // The message begins like the missing-database text but is longer, so the longer text is
        // taken to carry the open failure's detail.
        QVERIFY(w.dialogs.shown.front().text.size() >
                QStringLiteral("DBファイルの設定が正しくありません。\n管理者に確認してください。").size());
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(!QFile::exists(w.folder.SettingsPath()));
    }

    void closingWhileIdleWritesTheSettings()
    {
        Window w;
        w.Show();
        w.ChooseCategory(1);
        w.Tree()->expandAll();
        // Clicking top node 3 checks it and its children 4 and 5, which is why treeList is
        // "0001110".
        ClickBox(w.Tree(), w.Node(3));
        w.operator()<QLineEdit>("txtWord")->setText(QStringLiteral("  ノート  "));
        Choose(w.operator()<QComboBox>("cmbPrice"), 2);
        w.operator()<TMyEdit>("priceMaxEdit")->setText(QStringLiteral("9000"));
        w.operator()<QCheckBox>("chkCondition4")->setChecked(true);
        w.operator()<QCheckBox>("chkImgSave")->setChecked(true);
        w.operator()<QLineEdit>("txtDirPath")->setText(QStringLiteral("/srv/画像/"));
        Choose(w.operator()<QComboBox>("cmbStatus"), 2);
        w.operator()<QSpinBox>("spnMaxItems")->setValue(340);
        // Closing while idle returns true and shows no dialog. It writes the settings file that
        // ReadBack then reads.
        QVERIFY(w.frame->close());
        QVERIFY(w.dialogs.shown.empty());

        const FormSettings saved = ReadBack(w.folder.SettingsPath());
        // The keyword is saved trimmed at both ends and in Shift JIS.
        QCOMPARE(saved.word, web::Sjis("ノート"));
        QCOMPARE(saved.priceMax, std::string("9000"));
        QCOMPARE(saved.price, 2);
        QCOMPARE(saved.status, 2);
        QCOMPARE(saved.category, 1);
        QCOMPARE(saved.imageDir, web::Sjis("/srv/画像/"));
        QVERIFY(saved.checkImage && saved.conditions[3] && !saved.conditions[0]);
        QCOMPARE(saved.treeList, std::string("0001110"));
        QCOMPARE(saved.maxItems, 340);
    }

    void settingsRestoreTheTree_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("treeList");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("selected");
        // For example, category 1 has 3 top nodes, so the value holds 3 characters; category 3 has
        // 1.
        QTest::addColumn<QString>("expanded"); // one character per top node

        QTest::newRow("101") << 2 << "101"
                             << "101" << false << 0 << "000";
        QTest::newRow("0110") << 3 << "0110"
                              << "0110" << false << 1 << "1";
        QTest::newRow("111") << 2 << "111"
                             << "111" << true << 0 << "000";
        // The stored list is applied as written, without the family rules: node 3 is checked
        // alone, its children are not, and the missing tail is read as unchecked.
        QTest::newRow("shorter list") << 1 << "0001"
                                      << "0001000" << false << 3 << "000";
        // The current item is the first checked node, or node 0 if none is checked. Here it is
        // node 1, and its parent, top node 0, is expanded so that node is visible: "100".
        QTest::newRow("child without its parent") << 1 << "0101"
                                                  << "0101000" << false << 1 << "100";
        QTest::newRow("empty list") << 1 << ""
                                    << "0000000" << false << 0 << "000";
        // Category 0 builds no tree, so the stored "111" has nothing to apply to.
        QTest::newRow("no category") << 0 << "111"
                                     << "" << false << -1 << "";
    }

    void settingsRestoreTheTree()
    {
        QFETCH(int, category);
        QFETCH(QString, treeList);
        QFETCH(QString, checked);
        QFETCH(bool, all);
        QFETCH(int, selected);
        QFETCH(QString, expanded);

        Window w;
        FormSettings stored;
        stored.category = category;
        stored.treeList = treeList.toStdString();
        QVERIFY(WriteFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), stored));
        w.Show();
        QCOMPARE(w.CheckedNodes(), checked);
        QCOMPARE(w.operator()<QCheckBox>("chkItem")->isChecked(), all);
        QCOMPARE(w.Tree()->currentItem(), w.frame->NodeAt(selected));
        QString expansion;
        for (int i = 0; i < w.Tree()->topLevelItemCount(); ++i)
            expansion += w.Tree()->topLevelItem(i)->isExpanded() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(expansion, expanded);

        // Saved again, the list has one character per node.
        QVERIFY(w.frame->close());
        // Saving again writes the check states of the built tree. "0001" comes back as "0001000",
        // and with no category the list is empty.
        QCOMPARE(QString::fromStdString(ReadBack(w.folder.SettingsPath()).treeList), checked);
    }

    void settingsRestoreTheForm_data()
    {
        QTest::addColumn<int>("price");
        QTest::addColumn<bool>("editsEnabled");
        // Kind 0 keeps the stored "1000" in the disabled edit. An index outside cmbPrice, such as
        // 7, falls back to 0 the same way, as does buy 99 for cmbBuy.
        QTest::newRow("Price 0 with stored bounds") << 0 << false;
        QTest::newRow("Price 1") << 1 << true;
        QTest::newRow("Price 7 (edited by hand)") << 7 << false;
    }

    void settingsRestoreTheForm()
    {
        QFETCH(int, price);
        QFETCH(bool, editsEnabled);
        Window w;
        FormSettings stored;
        stored.word = web::Sjis("カメラ");
        stored.priceMin = "1000";
        stored.priceMax = "";
        stored.price = price;
        stored.sellerId = "shop";
        stored.checkSeller = true;
        stored.checkImage = true;
        stored.imageDir = "/srv/img/";
        stored.order = 3;
        stored.buy = 99; // outside the list
        // These map to chkCondition2 and chkCondition6, from index 0 for chkCondition1.
        stored.conditions = {false, true, false, false, false, true};
        stored.maxItems = 2000;
        QVERIFY(WriteFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), stored));
        w.Show();
        QCOMPARE(w.operator()<QLineEdit>("txtWord")->text(), QStringLiteral("カメラ"));
        QCOMPARE(w.operator()<TMyEdit>("priceMinEdit")->text(), QStringLiteral("1000"));
        QCOMPARE(w.operator()<QComboBox>("cmbPrice")->currentIndex(), editsEnabled ? price : 0);
        QCOMPARE(w.operator()<TMyEdit>("priceMinEdit")->isEnabled(), editsEnabled);
        QCOMPARE(w.operator()<TMyEdit>("priceMaxEdit")->isEnabled(), editsEnabled);
        QCOMPARE(w.operator()<QLabel>("lblPrice2")->isEnabled(), editsEnabled);
        QVERIFY(w.operator()<QLineEdit>("txtSeller")->isEnabled());
        QVERIFY(w.operator()<QLineEdit>("txtDirPath")->isEnabled());
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), QStringLiteral("/srv/img/"));
        QCOMPARE(w.operator()<QComboBox>("cmbOrder")->currentIndex(), 3);
        QCOMPARE(w.operator()<QComboBox>("cmbBuy")->currentIndex(), 0);
        QVERIFY(w.operator()<QCheckBox>("chkCondition2")->isChecked());
        QVERIFY(w.operator()<QCheckBox>("chkCondition6")->isChecked());
        QVERIFY(!w.operator()<QCheckBox>("chkCondition1")->isChecked());
        QCOMPARE(w.operator()<QSpinBox>("spnMaxItems")->value(), 2000);
    }

    // The 落札相場 box comes back as it was left, with the filters it disables; seller mode wins over a
    // file that sets both.
    void closedBoxComesBack_data()
    {
        QTest::addColumn<bool>("storedClosed");
        QTest::addColumn<bool>("storedSeller");
        QTest::addColumn<bool>("closed");
        QTest::newRow("closed") << true << false << true;
        // With both stored as set, seller mode wins: the closed box comes back unchecked, the
        // filters stay enabled, and the next save writes it as unchecked.
        QTest::newRow("closed and seller (edited by hand)") << true << true << false;
        QTest::newRow("neither") << false << false << false;
    }

    void closedBoxComesBack()
    {
        QFETCH(bool, storedClosed);
        QFETCH(bool, storedSeller);
        QFETCH(bool, closed);
        Window w;
        FormSettings stored;
        stored.checkClosed = storedClosed;
        stored.checkSeller = storedSeller;
        QVERIFY(WriteFormSettings(QFile::encodeName(w.folder.SettingsPath()).toStdString(), stored));
        w.Show();
        QCOMPARE(w.operator()<QCheckBox>("chkClosed")->isChecked(), closed);
        QCOMPARE(w.operator()<QComboBox>("cmbBuy")->isEnabled(), !closed);
        QCOMPARE(w.operator()<QCheckBox>("chkSeller")->isChecked(), storedSeller);
        QVERIFY(w.frame->close());
        QCOMPARE(ReadBack(w.folder.SettingsPath()).checkClosed, closed);
    }

    void absentImageDirKeyGivesAnEmptyFolder()
    {
        Window w;
        // The file is written by hand with only a [Config] section and a Word key, in CRLF lines.
        QFile file(w.folder.SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Config]\r\nWord=abc\r\n");
        file.close();
        w.Show();
        QCOMPARE(w.operator()<QLineEdit>("txtWord")->text(), QStringLiteral("abc"));
        // A missing image-folder key gives an empty field rather than the home-folder default used
        // when there is no settings file at all.
        QCOMPARE(w.operator()<QLineEdit>("txtDirPath")->text(), QString());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot, each
// _data slot feeding its test. The moc include supplies the Q_OBJECT code for a class defined in
// this .cpp.
QTEST_MAIN(TestFrmMainForm)
#include "TestFrmMainForm.moc"
