// The main window: start-up, close, settings and the form's buttons; the run's start, host calls and
// end are in TFrmMainRun.cpp, the tree read on demand in TFrmMainTree.cpp; the search form
// (SearchForm), the category chooser (CategoryChooser), the outcome messages (RunMessages) and the
// rebuild buttons (RebuildButton) live in their own files.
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
#include "app/CategoryChooser.h"
#include "app/Dialogs.h"
#include "app/FormText.h"
#include "app/HintStyle.h"
#include "app/SearchForm.h"
#include "app/SpacedRowDelegate.h"
#include "app/SubCategoryRebuild.h"
#include "app/TMyEdit.h"
#include "app/TMyThread.h"
#include "app/TopCategoryRebuild.h"
#include "category/CategoryBuilder.h"
#include "category/CategoryTree.h"
#include "desktop/TaskbarProgress.h"
#include "settings/FormSettings.h"
#include "web/Text.h"

namespace {

const char* const kDatabaseRelativePath = "db/lt_data.db";
const char* const kBuilderPageRelativePath = "tmp.dat";

} // namespace

TFrmMain::TFrmMain(Dialogs& dialogs, const QString& baseFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs(dialogs),
      baseFolder(baseFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : baseFolder)
{
    setupUi(this);
    move(0, 0);
    form = std::make_unique<SearchForm>(static_cast<Ui::FrmMain&>(*this));
    chooser = std::make_unique<CategoryChooser>(
        CategoryChooser::Controls{cmbCtgr, TreeView, chkItem, spbExpand, spbCollapse, btnCtgrRefresh}, store,
        [this](const QString& message) { ShowError(message); });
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
    form->Connect(this);
    chooser->Connect(this);
    // What the store does not know of the chosen category is read from the site (TFrmMainTree.cpp).
    chooser->treeFilled = [this] { OnTreeFilled(); };
    // Every change of a box, by the user or by code, counts the ticks again.
    connect(TreeView, &QTreeWidget::itemChanged, this, [this] { UpdateTickCount(); });
    connect(TreeView, &QTreeWidget::itemExpanded, this, &TFrmMain::TreeViewItemExpanded);
    connect(btnCtgrRefresh, &QPushButton::clicked, this, &TFrmMain::btnCtgrRefreshClick);
    // The developer buttons that rebuild the category store (children of the window).
    const std::string builderPage = FileSystemPath(baseFolder + QLatin1String(kBuilderPageRelativePath));
    new TopCategoryRebuild(btnGetCategory, this, lblStatus, dialogs, store, builderPage);
    new SubCategoryRebuild(btnGetCategory2, this, lblStatus, dialogs, store, builderPage);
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

// ---- Category chooser (CategoryChooser) ----

void TFrmMain::FillCategoryCombo()
{
    const QString error = chooser->FillCombo();
    if (!error.isEmpty())
        storeError = error;
}

void TFrmMain::FillCategoryTree()
{
    chooser->FillTree();
}

// ---- Search form ----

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

    form->Clear();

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

    form->Apply(settings);
    lastFolder = FromCp932(settings.lastFolder);

    chooser->ApplySettings(settings.category, settings.treeList, settings.treeCodes);
    // A tree still being read takes its ticks when it arrives.
    if (chooser->NodeCount() == 0 && CategoryReadGoing() && settings.category == cmbCtgr->currentIndex())
        pendingTicks = PendingTicks{settings.category, settings.treeList, settings.treeCodes};
}

void TFrmMain::SaveSettings()
{
    FormSettings settings;
    form->Fill(settings);
    settings.treeList = chooser->TreeList();
    settings.treeCodes = TreeCodesText(chooser->CheckedCodes());
    // Ticks waiting for their tree are kept as they were read.
    if (pendingTicks && pendingTicks->category == settings.category) {
        settings.treeList = pendingTicks->treeList;
        settings.treeCodes = pendingTicks->treeCodes;
    }
    settings.lastFolder = ToCp932(lastFolder);
    // Nothing is written when db/ is missing; a failed write never keeps the window from closing.
    WriteFormSettings(FileSystemPath(SettingsPath()), settings);
}
