// The main window: its controls, start-up, the category chooser and tree, the run start, the run's
// host calls, the run end and the settings file.
#include "app/TFrmMain.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include "app/CategoryChildrenLoader.h"
#include "app/CategoryChildrenOnDemand.h"
#include "app/Dialogs.h"
#include "app/SpacedRowDelegate.h"
#include "app/StatusTexts.h"
#include "app/TMyEdit.h"
#include "app/TMyThread.h"
#include "category/CategoryBuilder.h"
#include "category/CategoryTree.h"
#include "category/ChosenSearches.h"
#include "desktop/TaskbarProgress.h"
#include "engine/output/OutputFile.h"
#include "engine/run/JobCheck.h"
#include "engine/run/PageWalker.h"
#include "settings/FormSettings.h"
#include "web/Text.h"

namespace {

const char* const kDatabaseRelativePath = "db/lt_data.db";
// Each run makes its own page file beside this name: db/tmp-<pid>-<random>.dat.
const char* const kTempPageRelativePath = "db/tmp.dat";
const char* const kBuilderPageRelativePath = "tmp.dat";

constexpr int kExpandTag = 1;

QString FromCp932(const std::string& text)
{
    return QString::fromStdString(web::Cp932ToUtf8(text));
}

std::string ToCp932(const QString& text)
{
    return web::Utf8ToCp932(text.toStdString());
}

// The text without blanks and control characters (code 32 or less) at both ends.
QString Trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

std::string FileSystemPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// ".csv" compared with ASCII letters folded only; no extension counts as a different one.
bool HasCsvExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString suffix = name.mid(dot);
    if (suffix.size() != 4)
        return false;
    const char16_t expected[] = u".csv";
    for (int i = 0; i < 4; ++i) {
        char16_t c = suffix.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != expected[i])
            return false;
    }
    return true;
}

// Hints that appear at once and stay for a minute. The help icons keep their colours while their
// group box is locked for a run, as the design's images do.
class HintStyle : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override
    {
        if (mode == QIcon::Disabled)
            return pixmap;
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    }
};

// A simple RAII counter for the programmatic check changes of the tree.
class Updating
{
  public:
    explicit Updating(int& counter) : counter(counter) { ++counter; }
    ~Updating() { --counter; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

  private:
    int& counter;
};

} // namespace

TFrmMain::TFrmMain(Dialogs& dialogs, const QString& baseFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs(dialogs),
      baseFolder(baseFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : baseFolder)
{
    setupUi(this);
    move(0, 0);
    chkCondition[1] = chkCondition1;
    chkCondition[2] = chkCondition2;
    chkCondition[3] = chkCondition3;
    chkCondition[4] = chkCondition4;
    chkCondition[5] = chkCondition5;
    chkCondition[6] = chkCondition6;
    SetFontPixelSizes();
    TreeView->setItemDelegate(new SpacedRowDelegate(TreeView));
    PrepareHelpIcons();
    KeepInputMethodsAway();
    txtDirPath->setText(QDir::homePath() + QLatin1Char('/'));
    ConnectHandlers();
    outputPath.clear();
    subCategories.clear();
    worker = nullptr;

    FormCreate();
}

TFrmMain::~TFrmMain()
{
    // Only reached with a worker alive when the window is destroyed without the run having ended
    // (a test, or the application torn down): stop it and let its pending calls through as no-ops,
    // so it never waits on a window that is gone.
    hostCallsIgnored = true;
    if (workerThread) {
        control->stopRequested.store(true);
        while (workerThread && !workerThread->wait(QDeadlineTimer(20)))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    if (busyCursorShown)
        QApplication::restoreOverrideCursor();
}

// The design's fonts are sized in pixels (12 for the window, 13 for the tree); a Designer file holds
// point sizes only, so the sizes are set here and the families come from the file.
void TFrmMain::SetFontPixelSizes()
{
    QFont windowFont = font();
    windowFont.setPixelSize(12);
    setFont(windowFont);
    QFont treeFont = TreeView->font();
    treeFont.setPixelSize(13);
    TreeView->setFont(treeFont);
}

// Help icons beside the three boxes whose choice lengthens a run; their hints are set in FormCreate.
void TFrmMain::PrepareHelpIcons()
{
    auto* hintStyle = new HintStyle;
    hintStyle->setParent(this);
    const QPixmap helpIcon = style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16);
    for (QLabel* icon : {img01, img02, img03}) {
        icon->setPixmap(helpIcon);
        icon->setStyle(hintStyle);
    }
}

// The seller ID and the image folder take no input method text, and Space in the tree must reach
// the check boxes, not an input method.
void TFrmMain::KeepInputMethodsAway()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{txtSeller, txtDirPath, TreeView})
        widget->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TFrmMain::ConnectHandlers()
{
    txtWord->installEventFilter(this);
    connect(btnAction, &QPushButton::clicked, this, &TFrmMain::btnActionClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmMain::btnCancelClick);
    connect(btnClear, &QPushButton::clicked, this, &TFrmMain::btnClearClick);
    connect(btnDirPath, &QPushButton::clicked, this, &TFrmMain::btnDirPathClick);
    // A check box's handler runs on every change of state, by the user or by code.
    connect(chkSeller, &QCheckBox::toggled, this, &TFrmMain::chkSellerClick);
    connect(chkImgSave, &QCheckBox::toggled, this, &TFrmMain::chkImgSaveClick);
    connect(chkItem, &QCheckBox::toggled, this, &TFrmMain::chkItemClick);
    // A list's handler runs only when the user chooses an item.
    connect(cmbPrice, &QComboBox::activated, this, &TFrmMain::cmbPriceClick);
    connect(cmbCtgr, &QComboBox::activated, this, &TFrmMain::cmbCtgrClick);
    connect(spbExpand, &QToolButton::clicked, this, [this] { spbButtonClick(spbExpand); });
    connect(spbCollapse, &QToolButton::clicked, this, [this] { spbButtonClick(spbCollapse); });
    connect(TreeView, &QTreeWidget::itemChanged, this, &TFrmMain::TreeViewItemChanged);
    // Every change of a box, by the user or by code, counts the ticks again.
    connect(TreeView, &QTreeWidget::itemChanged, this, [this] { UpdateTickCount(); });
    connect(TreeView, &QTreeWidget::itemExpanded, this, &TFrmMain::TreeViewItemExpanded);
    connect(btnCtgrRefresh, &QPushButton::clicked, this, &TFrmMain::btnCtgrRefreshClick);
    connect(btnGetCategory, &QPushButton::clicked, this, &TFrmMain::btnGetCategoryClick);
    connect(btnGetCategory2, &QPushButton::clicked, this, &TFrmMain::btnGetCategory2Click);
}

void TFrmMain::FormCreate()
{
    taskbarAvailable = false;
    categoryStorePresent = false;
    const QString databasePath = baseFolder + QLatin1String(kDatabaseRelativePath);
    taskbarAvailable = InitializeTaskbarAPI();

    img01->setProperty("hint", QStringLiteral("詳細情報を含めて取得する場合は取得時間が増加します。"));
    img02->setProperty("hint",
                       QStringLiteral("出品者指定時は購入方法、出品者、中・小分類の絞り込み条件は適用されません。"));
    img03->setProperty("hint", QStringLiteral("商品画像を含めて取得する場合は取得時間が増加します。"));
    SetHintsEnabled(true);

    if (!QFileInfo(databasePath).isFile())
        return; // AfterShow reports it
    categoryStorePresent = true;
    std::string error;
    if (!store.Open(FileSystemPath(databasePath), error)) {
        storeError = QString::fromStdString(error);
        return;
    }
    FillCategoryCombo();
    FillCategoryTree();
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!afterShowPosted) {
        afterShowPosted = true;
        QMetaObject::invokeMethod(this, &TFrmMain::AfterShow, Qt::QueuedConnection);
    }
}

void TFrmMain::AfterShow()
{
    const QString databaseMessage = QStringLiteral("DBファイルの設定が正しくありません。\n管理者に確認してください。");
    if (!categoryStorePresent) {
        dialogs.Information(this, QStringLiteral("設定エラー"), databaseMessage);
        EndApplication();
        return;
    }
    if (!storeError.isEmpty()) {
        // A store that exists but cannot be read: say why and end, rather than offer a form without
        // categories (and then overwrite the stored tree with an empty one).
        dialogs.Information(this, QStringLiteral("設定エラー"), databaseMessage + QStringLiteral("\n\n") + storeError);
        EndApplication();
        return;
    }
    LoadSettings();
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (ending) {
        // The application ends on its own once the worker is gone.
        event->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TFrmMain::FormCloseQuery(bool& canClose)
{
    if (!btnCancel->isEnabled()) {
        SaveSettings();
        // A category being read is dropped: its download ends within a second.
        CancelCategoryRead();
        canClose = true;
        return;
    }
    if (dialogs.Question(this, QStringLiteral("終了確認"), QStringLiteral("取得処理の実行中ですが終了しますか？"),
                         false)) {
        outcome = outcome == RunOutcome::CloseRequested ? RunOutcome::CloseConfirmed : RunOutcome::CloseRequested;
        StopRunForClose();
    }
    canClose = false;
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtWord && event->type() == QEvent::MouseButtonDblClick) {
        txtWordDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrmMain::WorkerAlive() const
{
    return !workerThread.isNull();
}

QString TFrmMain::SettingsPath() const
{
    return baseFolder + QLatin1String(kSettingsRelativePath);
}

void TFrmMain::ShowError(const QString& message)
{
    dialogs.Information(this, QStringLiteral("Error"), message);
}

void TFrmMain::SetHintsEnabled(bool enabled)
{
    for (QLabel* icon : {img01, img02, img03})
        icon->setToolTip(enabled ? icon->property("hint").toString() : QString());
}

// ---- Category chooser and tree ----

void TFrmMain::FillCategoryCombo()
{
    cmbCtgr->clear();
    std::vector<std::string> names;
    std::string error;
    if (!store.TopCategoryNames(names, error)) {
        storeError = QString::fromStdString(error);
        return;
    }
    for (const std::string& name : names)
        cmbCtgr->addItem(FromCp932(name));
    if (cmbCtgr->count() > 0)
        cmbCtgr->setCurrentIndex(0);
}

// The tree of the chosen top category from the store; a category whose children the store does
// not hold is read from the site (TFrmMainTree.cpp), and whatever was being read for the choice
// before is dropped.
void TFrmMain::FillCategoryTree()
{
    Updating updating(treeUpdating);
    CancelCategoryRead();
    pendingTicks.reset();
    BuildTreeNodes();
    UpdateTickCount();
    StartCategoryRead();
}

// The tree, the select-all box, the expand and collapse buttons and the refresh work only with a
// top category.
void TFrmMain::EnableCategoryTree(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{TreeView, chkItem, spbCollapse, spbExpand, btnCtgrRefresh})
        widget->setEnabled(enabled);
}

QTreeWidgetItem* TFrmMain::NodeAt(int index) const
{
    if (index < 0 || index >= NodeCount())
        return nullptr;
    return nodes[static_cast<size_t>(index)];
}

bool TFrmMain::IsNodeChecked(QTreeWidgetItem* node) const
{
    return node->checkState(0) != Qt::Unchecked;
}

void TFrmMain::SetNodeChecked(QTreeWidgetItem* node, bool checked)
{
    Updating updating(treeUpdating);
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmMain::UpdateParentCheck(QTreeWidgetItem* node, bool checked)
{
    QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return;
    if (!checked) {
        SetNodeChecked(parent, false);
        return;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        if (!IsNodeChecked(parent->child(i)))
            return;
    }
    SetNodeChecked(parent, true);
}

void TFrmMain::CheckNodeWithFamily(QTreeWidgetItem* node, bool checked)
{
    SetNodeChecked(node, checked);
    UpdateParentCheck(node, checked);
    for (int i = 0; i < node->childCount(); ++i)
        SetNodeChecked(node->child(i), checked);
}

void TFrmMain::SyncSelectAllBox()
{
    const bool allChecked = !nodes.empty() && std::all_of(nodes.begin(), nodes.end(),
                                                          [this](QTreeWidgetItem* n) { return IsNodeChecked(n); });
    const QSignalBlocker detached(chkItem);
    if (chkItem->isChecked() && !allChecked)
        chkItem->setChecked(false);
    else if (!chkItem->isChecked() && allChecked)
        chkItem->setChecked(true);
}

// The tree has toggled a box (a click on the box, or Space on the selected node): apply the family
// rules to the new state. Changes made here are not user toggles and are ignored.
void TFrmMain::TreeViewItemChanged(QTreeWidgetItem* node, int column)
{
    if (treeUpdating > 0 || column != 0)
        return;
    CheckNodeWithFamily(node, IsNodeChecked(node));
    SyncSelectAllBox();
}

void TFrmMain::SelectNode(QTreeWidgetItem* node)
{
    TreeView->setCurrentItem(node);
}

void TFrmMain::cmbCtgrClick()
{
    FillCategoryTree();
    chkItem->setChecked(false);
    if (!nodes.empty()) {
        SelectNode(nodes.front());
        TreeView->setFocus();
    }
}

void TFrmMain::chkItemClick()
{
    const bool checked = chkItem->isChecked();
    for (QTreeWidgetItem* node : nodes)
        SetNodeChecked(node, checked);
}

void TFrmMain::spbButtonClick(QObject* sender)
{
    auto* button = qobject_cast<QToolButton*>(sender);
    if (!button || nodes.empty())
        return;
    TreeView->setUpdatesEnabled(false);
    if (button->property("tag").toInt() == kExpandTag)
        TreeView->expandAll();
    else
        TreeView->collapseAll();
    TreeView->setUpdatesEnabled(true);
    SelectNode(nodes.front());
    TreeView->scrollToItem(nodes.front(), QAbstractItemView::PositionAtTop);
    TreeView->setFocus();
}

// ---- Search form ----

void TFrmMain::chkSellerClick()
{
    ApplySellerModeRule();
}

void TFrmMain::chkImgSaveClick()
{
    ApplyImageFolderRule();
}

void TFrmMain::cmbPriceClick()
{
    ApplyPriceKindRule();
}

// The seller ID is typed only in seller mode; its text stays when the edit is disabled.
void TFrmMain::ApplySellerModeRule()
{
    const bool checked = chkSeller->isChecked();
    txtSeller->setEnabled(checked);
    lblSell->setEnabled(checked);
}

// The image folder is chosen only when images are saved; its text stays when it is disabled.
void TFrmMain::ApplyImageFolderRule()
{
    const bool checked = chkImgSave->isChecked();
    txtDirPath->setEnabled(checked);
    btnDirPath->setEnabled(checked);
}

// The price bounds are typed only with a price kind; their texts stay when they are disabled.
void TFrmMain::ApplyPriceKindRule()
{
    const bool priced = cmbPrice->currentIndex() == 1 || cmbPrice->currentIndex() == 2;
    for (QWidget* widget : std::initializer_list<QWidget*>{priceMinEdit, priceMaxEdit, lblPrice2, lblPriceBar})
        widget->setEnabled(priced);
}

void TFrmMain::txtWordDblClick()
{
    txtWord->selectAll();
}

void TFrmMain::btnDirPathClick()
{
    QString folder =
        dialogs.ExistingDirectory(this, QStringLiteral("フォルダを指定して下さい。"), Trimmed(txtDirPath->text()));
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    txtDirPath->setText(folder);
}

void TFrmMain::btnActionClick()
{
    // The tree may change under the ticks while a category is read.
    if (CategoryReadGoing())
        return;
    engine::SearchJob job;
    job.keyword = ToCp932(Trimmed(txtWord->text()));
    job.buyKind = cmbBuy->currentIndex();
    job.priceKind = cmbPrice->currentIndex();
    job.priceMin = ToCp932(Trimmed(priceMinEdit->text()));
    job.priceMax = ToCp932(Trimmed(priceMaxEdit->text()));
    job.itemStatus = cmbStatus->currentIndex();
    job.sellerKind = cmbSeller->currentIndex();
    job.sortOrder = cmbOrder->currentIndex();
    for (int i = 1; i <= 6; ++i)
        job.conditions[static_cast<size_t>(i)] = chkCondition[i]->isChecked();
    job.withDetail = chkDetail->isChecked();
    job.sellerMode = chkSeller->isChecked();
    job.sellerId = ToCp932(Trimmed(txtSeller->text()));
    job.saveImages = chkImgSave->isChecked();
    job.imageDir = FileSystemPath(Trimmed(txtDirPath->text()));
    job.topCategory = cmbCtgr->currentIndex();
    job.topCategoryName = ToCp932(cmbCtgr->currentText());

    const std::string priceMinBefore = job.priceMin;
    const std::string priceMaxBefore = job.priceMax;
    const std::string imageDirBefore = job.imageDir;
    // The keyword and the seller ID are checked in their typed form: what code page 932 cannot hold
    // is refused, never searched for as "?".
    engine::TypedSearchText typed;
    typed.keyword = Trimmed(txtWord->text()).toStdString();
    typed.sellerId = Trimmed(txtSeller->text()).toStdString();
    const engine::JobCheckResult check = engine::CheckSearchJob(job, typed, [](const std::string& folder) {
        return QFileInfo(QFile::decodeName(QByteArray::fromStdString(folder))).isDir();
    });
    // The price swap stays done even when the start is refused later.
    if (job.priceMin != priceMinBefore || job.priceMax != priceMaxBefore) {
        priceMinEdit->setText(FromCp932(job.priceMin));
        priceMaxEdit->setText(FromCp932(job.priceMax));
    }
    // The list of chosen tree positions is built once the keyword and price checks have passed.
    if (!job.sellerMode && (check.ok || check.failedStep >= 6)) {
        subCategories.clear();
        for (int i = 0; i < NodeCount(); ++i) {
            QTreeWidgetItem* node = nodes[static_cast<size_t>(i)];
            if (node->parent() && IsNodeChecked(node->parent()))
                continue;
            if (IsNodeChecked(node))
                subCategories += std::to_string(i) + ",";
        }
    }
    if (!check.ok) {
        ShowError(QString::fromStdString(check.message));
        return;
    }
    if (job.saveImages && job.imageDir != imageDirBefore)
        txtDirPath->setText(QFile::decodeName(QByteArray::fromStdString(job.imageDir)));

    QString suffix;
    if (cmbCtgr->currentIndex() > 0 && !chkSeller->isChecked())
        suffix = QStringLiteral("_") + cmbCtgr->currentText().remove(QLatin1Char('/'));
    outputPath = QStringLiteral("ヤフオク商品一覧") + suffix + QStringLiteral(".csv");

    // The form is checked: the ticks are searched from here, whatever is read for the tree later.
    const QString chosen = dialogs.SaveFileName(this, QStringLiteral("取得情報の保存先を指定してください"), outputPath,
                                                QStringLiteral("CSVファイル (*.csv)"), lastFolder);
    if (chosen.isEmpty())
        return;
    outputPath = chosen;
    lastFolder = QFileInfo(chosen).absolutePath();
    if (!HasCsvExtension(outputPath))
        outputPath += QStringLiteral(".csv");

    // An older file is not deleted: the run writes beside it and replaces it only when it has rows
    // to show, so here it is only checked that it could be replaced. A path that cannot be the
    // output at all (a folder, device, pipe or socket, a missing folder) is refused by the run
    // before anything is downloaded, as an output error.
    const engine::OutputPathCheck target = engine::CheckOutputPath(FileSystemPath(outputPath));
    if (target.problem == engine::OutputPathProblem::CannotReplace && QFileInfo::exists(outputPath)) {
        ShowError(QStringLiteral("選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。"));
        return;
    }

    outcome = RunOutcome::Completed;
    if (!busyCursorShown) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursorShown = true;
    }

    LockFormForRun();

    prgBar->setValue(0);
    QPalette palette = lblStatus->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    lblStatus->setPalette(palette);
    lblStatus->setText(QStringLiteral("ページ情報を取得中です。しばらくお待ちください。"));
    repaint();

    if (worker)
        return;
    ResolveSearches(job);
    itemProgress.Start(job.sellerMode || job.searches.empty() ? 1 : static_cast<int>(job.searches.size()),
                       engine::kAnnouncedCountCap);
    ShowItemProgress();
    job.outputPath = FileSystemPath(outputPath);
    // Today's result cards name their categories by ID only; the store's names go with the job
    // (the store itself stays on this thread). A store that cannot be read leaves the names empty.
    {
        std::string error;
        if (!store.CategoryNames(job.categoryNames, error))
            job.categoryNames.clear();
    }
    engine::EngineSettings settings = engineSettings;
    settings.tempPagePath = FileSystemPath(baseFolder + QLatin1String(kTempPageRelativePath));
    // The variable LOTSCOPE_PROXY wins over the settings file's proxy.
    if (settings.fetch.proxy.empty())
        settings.fetch.proxy = ChooseProxy("", std::getenv("LOTSCOPE_PROXY"), proxySetting);
    control = std::make_shared<engine::RunControl>();
    // Running from here, not from the worker's first step: a Cancel click before the thread gets
    // going is then a cancel request and never taken for the end of the run.
    control->running.store(true);
    lastJob = job;
    worker = new TMyThread(this, std::move(job), control, std::move(settings));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    workerThread = worker;
    worker->start();
}

// The job's searches from the ticks (none in seller mode, which walks the seller page alone) and
// the top category's code. A store that cannot be read gives the code "0", as a missing row does.
void TFrmMain::ResolveSearches(engine::SearchJob& job)
{
    category::ChosenSearches chosen;
    std::string error;
    category::ResolveChosenSearches(job.sellerMode ? std::string() : subCategories, categoryNodes, store,
                                    job.topCategory, chosen, error);
    job.topCategoryCode = chosen.topCategoryCode;
    job.searches = engine::SearchTargetsOf(chosen.searches);
}

// ---- The run's host calls (window thread, the worker waiting) ----

// The bar counts items: its range is set at the run's start (the searches times the items a search
// wants), so the engine's own step count only says when a search starts.
void TFrmMain::ResetProgress(int)
{
    if (hostCallsIgnored)
        return;
    ShowItemProgress();
}

void TFrmMain::StepProgress()
{
    if (hostCallsIgnored)
        return;
    // A seller's list is one search whose steps are its items, counted by ItemWritten.
    if (!lastJob.sellerMode)
        itemProgress.SearchStarted();
    ShowItemProgress();
}

void TFrmMain::ItemWritten()
{
    if (hostCallsIgnored)
        return;
    itemProgress.ItemWritten();
    ShowItemProgress();
}

void TFrmMain::ShowStatus(const std::string& textCp932)
{
    if (hostCallsIgnored)
        return;
    lblStatus->setText(FromCp932(textCp932));
}

void TFrmMain::NotifyRunEnd()
{
    if (hostCallsIgnored)
        return;
    OnRunEnded();
}

// ---- Run end ----

// The worker's final call: its work is done. The window forgets it and restores itself; a run that
// nobody stopped ends with the outcome the engine reports.
void TFrmMain::OnRunEnded()
{
    worker = nullptr;
    if (outcome == RunOutcome::Completed) {
        runResult = control ? control->result : engine::RunResult{};
        outcome = OutcomeOf(runResult.end);
    }
    FinishRun(outcome);
}

// The Cancel button during a run: asks, then tells the worker to stop; its final call restores the
// window. Once the worker has been told to stop, or has finished its work and its final call is on
// the way, a click changes nothing: the run ends, and is reported, exactly once.
void TFrmMain::btnCancelClick()
{
    const bool running = control && control->running.load();
    if (!running || outcome != RunOutcome::Completed)
        return;
    if (!dialogs.Question(this, QStringLiteral("中断確認"), QStringLiteral("取得処理を中断します。\nよろしいですか？"),
                          false))
        return;
    // The run may have ended while the question was open: then only the outcome changes.
    outcome = RunOutcome::Cancelled;
    if (worker)
        worker->RequestStop();
}

// Closing confirmed during a run: the worker is told to stop, and its final call saves the settings
// and ends the application. When the final call has already come (its end is being reported), the
// settings are saved and the application ends here.
void TFrmMain::StopRunForClose()
{
    const bool running = control && control->running.load();
    if (running) {
        if (outcome == RunOutcome::CloseRequested) {
            if (worker)
                worker->RequestStop();
            outcome = RunOutcome::CloseConfirmed;
        }
        return;
    }
    if (!worker)
        FinishRun(outcome);
    // Otherwise the worker has finished its work and its final call, on the way, ends the application.
}

RunOutcome TFrmMain::OutcomeOf(engine::RunEnd end)
{
    switch (end) {
    case engine::RunEnd::Done:
        return RunOutcome::Completed;
    case engine::RunEnd::NothingFound:
        return RunOutcome::NothingFound;
    case engine::RunEnd::Cancelled:
        return RunOutcome::Cancelled;
    case engine::RunEnd::SiteUnreachable:
        return RunOutcome::SiteUnreachable;
    case engine::RunEnd::SiteError:
        return RunOutcome::SiteError;
    case engine::RunEnd::OutputError:
        return RunOutcome::OutputFileFailed;
    case engine::RunEnd::LayoutNotRecognised:
        return RunOutcome::LayoutNotRecognised;
    case engine::RunEnd::InternalError:
        return RunOutcome::InternalError;
    }
    return RunOutcome::InternalError;
}

void TFrmMain::FinishRun(RunOutcome runOutcome)
{
    if (busyCursorShown) {
        QApplication::restoreOverrideCursor();
        busyCursorShown = false;
    }
    // The status line tells the end before any box asks or tells, and keeps telling it after.
    const QString endText =
        QString::fromStdString(RunEndStatusText(runOutcome, control ? control->result : engine::RunResult{}));
    lblStatus->setText(endText);
    lblStatus->repaint();
    switch (runOutcome) {
    case RunOutcome::Completed:
        QApplication::beep();
        QApplication::alert(this);
        if (dialogs.Question(this, QStringLiteral("処理確認"),
                             QStringLiteral("商品情報の取得が完了しました。\n保存したファイルを開きますか？"), true)) {
            if (QFileInfo::exists(outputPath)) {
                // Where no program takes CSV files, the user is told where the file is.
                if (!dialogs.OpenDocument(outputPath)) {
                    const QFileInfo file(outputPath);
                    dialogs.Information(this, QStringLiteral("処理確認"),
                                        QStringLiteral("CSVファイルを開くプログラムが見つかりませんでした。\n"
                                                       "ファイル: %1\nフォルダ: %2")
                                            .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
                }
            } else
                ShowError(QStringLiteral("該当するファイルが見つかりませんでした。"));
        }
        break;
    case RunOutcome::NothingFound:
        dialogs.Information(this, QStringLiteral("検索終了"),
                            QStringLiteral("該当する商品情報は見つかりませんでした。"));
        break;
    case RunOutcome::CloseRequested:
    case RunOutcome::CloseConfirmed:
        btnCancel->setEnabled(false);
        SaveSettings();
        EndApplication();
        return;
    case RunOutcome::SiteUnreachable:
        if (runResult.pageTooLarge)
            ShowError(QStringLiteral("ページが大きすぎます。\r\n%1").arg(QString::fromStdString(runResult.address)));
        else
            ShowError(QStringLiteral(
                "サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。"));
        break;
    case RunOutcome::OutputFileFailed:
        ShowError(QStringLiteral("保存先のファイルを作成できませんでした。"));
        break;
    case RunOutcome::SiteError:
        ShowError(QStringLiteral("サイトがエラーを返しました（HTTP %1）。\n時間をおいて再度お試しください。")
                      .arg(runResult.httpStatus));
        break;
    case RunOutcome::LayoutNotRecognised: {
        QString text =
            QStringLiteral("取得したページの形式を認識できませんでした。\nサイトの仕様が変更された可能性があります。");
        // The page is kept for the user to send in: the box says where.
        if (!runResult.path.empty())
            text += QStringLiteral("\n取得したページは %1 に保存されました。")
                        .arg(QFile::decodeName(QByteArray::fromStdString(runResult.path)));
        ShowError(text);
        break;
    }
    case RunOutcome::InternalError:
        ShowError(QString::fromStdString(runResult.message));
        break;
    case RunOutcome::Cancelled:
        break;
    }
    if (taskbarAvailable)
        SetTaskbarProgressState(tbpsNone);
    lblStatus->setText(endText);
    prgBar->setValue(0);

    UnlockFormAfterRun();
}

// The form and the category chooser are locked for the run, so the values the run reads stay as they
// were at its start. The three group boxes are locked as wholes: what is inside keeps its own state
// (price bounds, seller ID, image folder) for the run's end.
void TFrmMain::LockFormForRun()
{
    btnAction->setEnabled(false);
    btnClear->setEnabled(false);
    btnCancel->setEnabled(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{grp01, grp02, grp03, lblCtgr, cmbCtgr})
        widget->setEnabled(false);
    SetHintsEnabled(false);
    EnableCategoryTree(false);
}

void TFrmMain::UnlockFormAfterRun()
{
    btnAction->setEnabled(true);
    btnClear->setEnabled(true);
    btnCancel->setEnabled(false);
    for (QWidget* widget : std::initializer_list<QWidget*>{grp01, grp02, grp03, lblCtgr, cmbCtgr})
        widget->setEnabled(true);
    SetHintsEnabled(true);
    ApplyPriceKindRule();
    EnableCategoryTree(cmbCtgr->currentIndex() > 0);
    ApplySellerModeRule();
    ApplyImageFolderRule();
    UpdateActionButton();
}

void TFrmMain::EndApplication()
{
    ending = true;
    auto emitOnce = [this] {
        if (quitEmitted)
            return;
        quitEmitted = true;
        emit quitRequested();
    };
    // The worker is in its final call or about to return from it: the end waits until its thread
    // object is gone, so the application never ends under a thread that still runs.
    if (workerThread) {
        connect(workerThread, &QObject::destroyed, this, emitOnce);
        return;
    }
    QMetaObject::invokeMethod(this, emitOnce, Qt::QueuedConnection);
}

void TFrmMain::btnClearClick()
{
    if (!dialogs.Question(this, QStringLiteral("変更確認"),
                          QStringLiteral("設定した条件を初期化します。\nよろしいですか？"), false))
        return;
    lblStatus->setText(QString());
    QPalette palette = lblStatus->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    lblStatus->setPalette(palette);

    txtWord->clear();
    priceMinEdit->clear();
    priceMaxEdit->clear();
    priceMinEdit->setEnabled(false);
    priceMaxEdit->setEnabled(false);
    txtSeller->clear();
    txtSeller->setEnabled(false);
    txtDirPath->setText(QDir::homePath() + QLatin1Char('/'));
    txtDirPath->setEnabled(false);
    lblPrice2->setEnabled(false);
    lblPriceBar->setEnabled(false);
    lblSell->setEnabled(false);

    for (QComboBox* list : {cmbBuy, cmbPrice, cmbStatus, cmbSeller, cmbOrder})
        list->setCurrentIndex(0);
    for (QCheckBox* box : {chkCondition[1], chkCondition[2], chkCondition[3], chkCondition[4], chkCondition[5],
                           chkCondition[6], chkItem, chkSeller, chkDetail, chkImgSave})
        box->setChecked(false);
    btnDirPath->setEnabled(false);

    if (cmbCtgr->currentIndex() != 0) {
        cmbCtgr->setCurrentIndex(0);
        FillCategoryTree();
    }
}

// ---- Settings file ----

void TFrmMain::LoadSettings()
{
    // The proxy has no field in the form: it is read here and never written.
    proxySetting = ReadProxySetting(FileSystemPath(SettingsPath()));
    FormSettings settings;
    if (!ReadFormSettings(FileSystemPath(SettingsPath()), settings))
        return;

    txtWord->setText(FromCp932(settings.word));
    priceMinEdit->setText(FromCp932(settings.priceMin));
    priceMaxEdit->setText(FromCp932(settings.priceMax));
    txtSeller->setText(FromCp932(settings.sellerId));
    txtDirPath->setText(FromCp932(settings.imageDir));
    lastFolder = FromCp932(settings.lastFolder);
    // A position outside a list (a file edited by hand) leaves the list as it is.
    auto applyPosition = [](QComboBox* list, int position) {
        if (position >= 0 && position < list->count())
            list->setCurrentIndex(position);
    };
    applyPosition(cmbBuy, settings.buy);
    applyPosition(cmbStatus, settings.status);
    applyPosition(cmbSeller, settings.seller);
    applyPosition(cmbOrder, settings.order);
    for (int i = 1; i <= 6; ++i)
        chkCondition[i]->setChecked(settings.conditions[static_cast<size_t>(i - 1)]);
    chkSeller->setChecked(settings.checkSeller);
    chkDetail->setChecked(settings.checkDetail);
    chkImgSave->setChecked(settings.checkImage);

    if (settings.price == 1 || settings.price == 2) {
        cmbPrice->setCurrentIndex(settings.price);
        ApplyPriceKindRule();
    }

    if (settings.category > 0 && settings.category < cmbCtgr->count()) {
        cmbCtgr->setCurrentIndex(settings.category);
        FillCategoryTree();
        // A tree still being read takes its ticks when it arrives.
        if (nodes.empty() && CategoryReadGoing())
            pendingTicks = PendingTicks{settings.category, settings.treeList, settings.treeCodes};
        else
            RestoreTicks(settings.treeList, settings.treeCodes);
    }
}

void TFrmMain::SaveSettings()
{
    FormSettings settings;
    settings.word = ToCp932(Trimmed(txtWord->text()));
    settings.priceMin = ToCp932(Trimmed(priceMinEdit->text()));
    settings.priceMax = ToCp932(Trimmed(priceMaxEdit->text()));
    settings.sellerId = ToCp932(Trimmed(txtSeller->text()));
    settings.imageDir = ToCp932(Trimmed(txtDirPath->text()));
    settings.buy = cmbBuy->currentIndex();
    settings.price = cmbPrice->currentIndex();
    settings.status = cmbStatus->currentIndex();
    settings.seller = cmbSeller->currentIndex();
    settings.order = cmbOrder->currentIndex();
    settings.category = cmbCtgr->currentIndex();
    for (int i = 1; i <= 6; ++i)
        settings.conditions[static_cast<size_t>(i - 1)] = chkCondition[i]->isChecked();
    settings.checkSeller = chkSeller->isChecked();
    settings.checkDetail = chkDetail->isChecked();
    settings.checkImage = chkImgSave->isChecked();
    std::vector<bool> checked;
    checked.reserve(nodes.size());
    for (QTreeWidgetItem* node : nodes)
        checked.push_back(IsNodeChecked(node));
    settings.treeList = TreeListText(checked);
    settings.treeCodes = TreeCodesText(CheckedCodes());
    // Ticks waiting for their tree are kept as they were read.
    if (pendingTicks && pendingTicks->category == settings.category) {
        settings.treeList = pendingTicks->treeList;
        settings.treeCodes = pendingTicks->treeCodes;
    }
    settings.lastFolder = ToCp932(lastFolder);
    // Nothing is written when db/ is missing; a failed write never keeps the window from closing.
    WriteFormSettings(FileSystemPath(SettingsPath()), settings);
}

// ---- Developer commands that rebuild the category store ----

namespace {

category::BuilderCallbacks BuilderCallbacksFor(QWidget* window, QLabel* status, Dialogs& dialogs)
{
    category::BuilderCallbacks callbacks;
    callbacks.showStatus = [status](const std::string& text) {
        status->setText(QString::fromStdString(text));
        status->repaint();
    };
    callbacks.showMessage = [window, &dialogs](const std::string& message) {
        dialogs.Information(window, QStringLiteral("Lotscope"), QString::fromStdString(message));
    };
    callbacks.processEvents = [] { QCoreApplication::processEvents(); };
    return callbacks;
}

} // namespace

void TFrmMain::btnGetCategoryClick()
{
    category::BuilderSettings settings;
    settings.pagePath = FileSystemPath(baseFolder + QLatin1String(kBuilderPageRelativePath));
    category::BuildTopCategories(store, settings, BuilderCallbacksFor(this, lblStatus, dialogs));
}

void TFrmMain::btnGetCategory2Click()
{
    category::BuilderSettings settings;
    settings.pagePath = FileSystemPath(baseFolder + QLatin1String(kBuilderPageRelativePath));
    category::BuildSubCategories(store, settings, BuilderCallbacksFor(this, lblStatus, dialogs));
}
