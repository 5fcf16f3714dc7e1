// The main window: start-up and close, the run start and stop, the run's host calls and its end; the
// search form (SearchForm), the category chooser (CategoryChooser), the outcome messages
// (RunMessages) and the rebuild buttons (RebuildButton) live in their own files.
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
#include "app/ClosedPricesWindow.h"
#include "app/Dialogs.h"
#include "app/FormText.h"
#include "app/HintStyle.h"
#include "app/RunMessages.h"
#include "app/SearchForm.h"
#include "app/SpacedRowDelegate.h"
#include "app/StatusTexts.h"
#include "app/SubCategoryRebuild.h"
#include "app/TMyEdit.h"
#include "app/TMyThread.h"
#include "app/TopCategoryRebuild.h"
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

void TFrmMain::btnActionClick()
{
    // The tree may change under the ticks while a category is read.
    if (CategoryReadGoing())
        return;
    engine::TypedSearchText typed;
    engine::SearchJob job = form->Job(typed);

    const std::string priceMinBefore = job.priceMin;
    const std::string priceMaxBefore = job.priceMax;
    const std::string imageDirBefore = job.imageDir;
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
        subCategories = chooser->Ticks();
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
    outputPath = (job.closedSearch ? QStringLiteral("ヤフオク落札相場") : QStringLiteral("ヤフオク商品一覧")) + suffix +
                 QStringLiteral(".csv");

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
    category::ResolveChosenSearches(job.sellerMode ? std::string() : subCategories, CategoryNodes(), store,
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

void TFrmMain::FinishRun(RunOutcome runOutcome)
{
    if (busyCursorShown) {
        QApplication::restoreOverrideCursor();
        busyCursorShown = false;
    }
    if (runOutcome == RunOutcome::CloseRequested || runOutcome == RunOutcome::CloseConfirmed) {
        btnCancel->setEnabled(false);
        SaveSettings();
        EndApplication();
        return;
    }
    // The status line tells the end before any box asks or tells, and keeps telling it after.
    const QString endText =
        QString::fromStdString(RunEndStatusText(runOutcome, control ? control->result : engine::RunResult{}));
    lblStatus->setText(endText);
    lblStatus->repaint();
    const RunMessage message = MessageOf(runOutcome, runResult);
    if (message.icon == MessageIcon::Question && lastJob.closedSearch && !runResult.closed.rows.empty()) {
        // A closed search with rows: the 落札相場 window in place of the completion question.
        QApplication::beep();
        QApplication::alert(this);
        ShowClosedPrices();
    } else if (message.icon == MessageIcon::Question) {
        QApplication::beep();
        QApplication::alert(this);
        if (dialogs.Question(this, message.caption, message.text, true)) {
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
    } else if (message.icon == MessageIcon::Information) {
        dialogs.Information(this, message.caption, message.text);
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
    chooser->Enable(false);
}

void TFrmMain::UnlockFormAfterRun()
{
    btnAction->setEnabled(true);
    btnClear->setEnabled(true);
    btnCancel->setEnabled(false);
    for (QWidget* widget : std::initializer_list<QWidget*>{grp01, grp02, grp03, lblCtgr, cmbCtgr})
        widget->setEnabled(true);
    SetHintsEnabled(true);
    form->ApplyPriceKindRule();
    chooser->Enable(cmbCtgr->currentIndex() > 0);
    form->ApplySellerModeRule();
    form->ApplyImageFolderRule();
    form->ApplyClosedSearchRule();
    UpdateActionButton();
}

void TFrmMain::ShowClosedPrices()
{
    auto* window = new ClosedPricesWindow(runResult.closed, dialogs, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlag(Qt::Window, true);
    window->show();
    window->raise();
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
