// The main window's run: the start from the form, the host calls the worker makes on the window's
// thread (progress by items, status line), and the end (status line, message or 落札相場 window,
// the form unlocked).
#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/CategoryChooser.h"
#include "app/ClosedPricesWindow.h"
#include "app/Dialogs.h"
#include "app/FormText.h"
#include "app/RunMessages.h"
#include "app/SearchForm.h"
#include "app/StatusTexts.h"
#include "app/TFrmMain.h"
#include "app/TMyThread.h"
#include "category/ChosenSearches.h"
#include "desktop/TaskbarProgress.h"
#include "engine/output/OutputFile.h"
#include "engine/run/JobCheck.h"
#include "engine/run/PageWalker.h"
#include "web/Text.h"

namespace {

// Each run makes its own page file beside this name: db/tmp-<pid>-<random>.dat.
const char* const kTempPageRelativePath = "db/tmp.dat";

} // namespace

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
                       job.maxItems);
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
