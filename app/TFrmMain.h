// The main window: search form, category chooser and tree, run start and end, settings file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/CategoryChooser.h"
#include "app/ItemProgress.h"
#include "app/RunOutcome.h"
#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "engine/run/SearchJob.h"
#include "engine/run/Worker.h"
#include "ui_TFrmMain.h"

class CategoryChildrenLoader;
class CategoryChildrenOnDemand;
class SearchForm;
class QTreeWidgetItem;

class Dialogs;
class TMyThread;

// The designed form (TFrmMain.ui) gives the window its controls under their design names.
class TFrmMain : public QWidget, private Ui::FrmMain
{
    Q_OBJECT
  public:
    // baseFolder holds db/ (lt_data.db, lt.ini, each run's page file tmp-<pid>-<random>.dat) and the
    // builder's tmp.dat; it ends in "/".
    // Empty means the executable's folder.
    explicit TFrmMain(Dialogs& dialogs, const QString& baseFolder = QString(), QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Window state that the run and the tests look at.
    bool CategoryStorePresent() const { return categoryStorePresent; }
    RunOutcome Outcome() const { return outcome; }
    const QString& OutputPath() const { return outputPath; }
    const std::string& SubCategories() const { return subCategories; }
    // The job handed to the last worker started.
    const engine::SearchJob& LastJob() const { return lastJob; }
    bool TaskbarAvailable() const { return taskbarAvailable; }
    // A worker thread of this window still exists (it may be finishing its last call).
    bool WorkerAlive() const;
    QString SettingsPath() const;
    // Engine settings of the next run (tests shorten the pause and the timeouts).
    void SetEngineSettings(const engine::EngineSettings& settings) { engineSettings = settings; }
    const engine::EngineSettings& EngineSettingsOfRuns() const { return engineSettings; }

    // The run's host calls, carried out on the window thread.
    void ResetProgress(int maximum);
    void StepProgress();
    void ShowStatus(const std::string& textCp932);
    void ItemWritten();
    void NotifyRunEnd();

    // A category's children are being read from the site (a run cannot start meanwhile).
    bool CategoryReadGoing() const;

    // Category tree nodes, in flat index order (each top node followed by its children).
    int NodeCount() const { return chooser->NodeCount(); }
    // What each node stands for (name, code, level, parent), in the same order.
    const std::vector<category::TreeNode>& CategoryNodes() const { return chooser->CategoryNodes(); }
    QTreeWidgetItem* NodeAt(int index) const { return chooser->NodeAt(index); }
    bool IsNodeChecked(QTreeWidgetItem* node) const { return chooser->IsNodeChecked(node); }
    void SetNodeChecked(QTreeWidgetItem* node, bool checked) { chooser->SetNodeChecked(node, checked); }
    void UpdateParentCheck(QTreeWidgetItem* node, bool checked) { chooser->UpdateParentCheck(node, checked); }
    void CheckNodeWithFamily(QTreeWidgetItem* node, bool checked) { chooser->CheckNodeWithFamily(node, checked); }
    void SyncSelectAllBox() { chooser->SyncSelectAllBox(); }

    void FillCategoryCombo();
    void FillCategoryTree();
    void LoadSettings();
    void SaveSettings();

  signals:
    // The application is to end (missing database, or a run ended by closing the window). Emitted
    // only once no worker of this window is left.
    void quitRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetFontPixelSizes();
    void PrepareHelpIcons();
    void KeepInputMethodsAway();
    void ConnectHandlers();
    void FormCreate();
    void AfterShow();
    void FormCloseQuery(bool& canClose);

    void btnActionClick();
    void btnCancelClick();
    void btnClearClick();
    void btnDirPathClick();
    void txtWordDblClick();

    void ResolveSearches(engine::SearchJob& job);
    void LockFormForRun();
    void UnlockFormAfterRun();
    // After a closed search with rows: the 落札相場 window in place of the completion question.
    void ShowClosedPrices();

    void OnRunEnded();
    void StopRunForClose();
    void FinishRun(RunOutcome runOutcome);
    void SetHintsEnabled(bool enabled);
    void EndApplication();
    void ShowError(const QString& message);

    // The tree read on demand (TFrmMainTree.cpp).
    CategoryChildrenOnDemand& ChildrenOnDemand();
    void CancelCategoryRead();
    void OnTreeFilled();
    void TreeViewItemExpanded(QTreeWidgetItem* node);
    void ReadOpenedNode(QTreeWidgetItem* node);
    void btnCtgrRefreshClick();
    void OnChildrenStored(int topCategory, const QString& nodeCode);
    void OnChildrenFailed(const QString& statusText);
    void OnChildrenIdle();
    void UpdateTickCount();
    void UpdateActionButton();
    std::string TopCategoryCode(int topCategory);
    void ShowItemProgress();

    Dialogs& dialogs;
    const QString baseFolder;

    // Members shared with the run.
    TMyThread* worker = nullptr; // the current run's worker, forgotten at its final call
    bool taskbarAvailable = false;
    std::shared_ptr<engine::RunControl> control; // running, itemsWritten and the stop flag of the run
    QString outputPath;
    QString lastFolder; // the folder of the last file chosen in the save dialog (LastFolder)
    std::string subCategories;
    std::string proxySetting; // Proxy of the settings file, read at start

    bool categoryStorePresent = false;
    QString storeError; // the store exists but cannot be used
    RunOutcome outcome = RunOutcome::Completed;
    engine::RunResult runResult; // the engine's outcome of the last run that ended by itself
    bool busyCursorShown = false;

    category::CategoryStore store;
    engine::EngineSettings engineSettings;
    engine::SearchJob lastJob;
    std::unique_ptr<SearchForm> form;         // the search form
    std::unique_ptr<CategoryChooser> chooser; // the top category list and the tree
    QPointer<TMyThread> workerThread;         // alive until the thread object is deleted
    // The ticks of the settings file for a category whose tree is still being read at start.
    struct PendingTicks
    {
        int category = 0;
        std::string treeList;
        std::string treeCodes;
    };
    std::optional<PendingTicks> pendingTicks;
    ItemProgress itemProgress;
    std::vector<QTreeWidgetItem*> openedThisTurn;           // nodes opened since the events were last handled
    std::unique_ptr<CategoryChildrenLoader> childrenLoader; // made at the first read
    std::unique_ptr<CategoryChildrenOnDemand> childrenOnDemand;
    bool afterShowPosted = false;
    bool ending = false; // the application is ending: no more questions, no more host calls
    bool quitEmitted = false;
    bool hostCallsIgnored = false; // the window is being destroyed
};
