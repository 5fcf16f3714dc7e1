// The main window's side of the category tree read on demand: where the store does not know a
// category's children (a chosen top category without children, a node opened whose children were
// never read, the refresh button) they are read from the site off the window's thread, said in the
// status line, and the chooser builds its tree again; no run starts meanwhile.
#include <algorithm>
#include <cstdlib>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "app/CategoryChildrenLoader.h"
#include "app/CategoryChildrenOnDemand.h"
#include "app/CategoryChooser.h"
#include "app/StatusTexts.h"
#include "app/TFrmMain.h"
#include "category/ChosenSearches.h"
#include "desktop/TaskbarProgress.h"
#include "settings/FormSettings.h"
#include "web/Text.h"

namespace {

const QString& LoadingText()
{
    static const QString text = QString::fromStdString(ChildrenLoadingStatusText());
    return text;
}

} // namespace

CategoryChildrenOnDemand& TFrmMain::ChildrenOnDemand()
{
    if (!childrenOnDemand) {
        // The reads go the way the run's downloads go: the same limits, pause and proxy.
        web::FetchOptions fetch = engineSettings.fetch;
        if (fetch.proxy.empty())
            fetch.proxy = ChooseProxy("", std::getenv("LOTSCOPE_PROXY"), proxySetting);
        childrenLoader = std::make_unique<CategoryChildrenLoader>(
            QFile::encodeName(baseFolder).toStdString() + "db/tmp-", fetch, engineSettings.pauseMilliseconds);
        childrenOnDemand = std::make_unique<CategoryChildrenOnDemand>(store, *childrenLoader);
        connect(childrenOnDemand.get(), &CategoryChildrenOnDemand::stored, this, &TFrmMain::OnChildrenStored);
        connect(childrenOnDemand.get(), &CategoryChildrenOnDemand::failed, this, &TFrmMain::OnChildrenFailed);
        connect(childrenOnDemand.get(), &CategoryChildrenOnDemand::idle, this, &TFrmMain::OnChildrenIdle);
    }
    return *childrenOnDemand;
}

bool TFrmMain::CategoryReadGoing() const
{
    return childrenOnDemand && childrenOnDemand->Busy();
}

void TFrmMain::CancelCategoryRead()
{
    if (childrenOnDemand)
        childrenOnDemand->Cancel();
    if (lblStatus->text() == LoadingText())
        lblStatus->setText(QString());
    UpdateActionButton();
}

// The chooser has built a tree for a new choice: whatever was read for the choice before is dropped,
// and a top category whose children the store does not hold is read.
void TFrmMain::OnTreeFilled()
{
    CancelCategoryRead();
    pendingTicks.reset();
    UpdateTickCount();
    const int topCategory = cmbCtgr->currentIndex();
    if (topCategory <= 0 || chooser->NodeCount() > 0 || worker)
        return;
    lblStatus->setText(LoadingText());
    ChildrenOnDemand().RequestTop(topCategory, TopCategoryCode(topCategory));
    UpdateActionButton();
}

std::string TFrmMain::TopCategoryCode(int topCategory)
{
    std::string code;
    std::string error;
    store.TopCategoryCode(topCategory, code, error);
    return web::Trim(code);
}

// Nodes opened together (expand all) are not read: only a node the user opens on its own is. The
// check waits until the events of this turn are handled.
void TFrmMain::TreeViewItemExpanded(QTreeWidgetItem* node)
{
    if (chooser->IsUpdating())
        return; // the tree being built again opens what was open
    openedThisTurn.push_back(node);
    if (openedThisTurn.size() > 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::vector<QTreeWidgetItem*> opened = std::move(openedThisTurn);
            openedThisTurn.clear();
            if (opened.size() == 1)
                ReadOpenedNode(opened.front());
        },
        Qt::QueuedConnection);
}

void TFrmMain::ReadOpenedNode(QTreeWidgetItem* node)
{
    // The node may have gone with a tree built again meanwhile.
    const std::vector<QTreeWidgetItem*>& nodes = chooser->Nodes();
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found == nodes.end() || worker || !chooser->IsUnread(node))
        return;
    const int topCategory = cmbCtgr->currentIndex();
    lblStatus->setText(LoadingText());
    ChildrenOnDemand().RequestNode(
        topCategory, TopCategoryCode(topCategory),
        web::Trim(chooser->CategoryNodes()[static_cast<size_t>(found - nodes.begin())].code));
    UpdateActionButton();
}

void TFrmMain::btnCtgrRefreshClick()
{
    const int topCategory = cmbCtgr->currentIndex();
    if (topCategory <= 0 || worker)
        return;
    std::vector<std::string> opened;
    const std::vector<QTreeWidgetItem*>& nodes = chooser->Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (chooser->CategoryNodes()[i].level == 0 && nodes[i]->isExpanded())
            opened.push_back(web::Trim(chooser->CategoryNodes()[i].code));
    }
    lblStatus->setText(LoadingText());
    ChildrenOnDemand().Refresh(topCategory, TopCategoryCode(topCategory), opened);
    UpdateActionButton();
}

void TFrmMain::OnChildrenStored(int topCategory, const QString& nodeCode)
{
    if (topCategory != cmbCtgr->currentIndex())
        return;
    const bool first = chooser->NodeCount() == 0;
    chooser->Rebuild();
    if (!nodeCode.isEmpty()) {
        const std::vector<QTreeWidgetItem*>& nodes = chooser->Nodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const category::TreeNode& node = chooser->CategoryNodes()[i];
            if (node.level == 0 && web::Trim(node.code) == nodeCode.toStdString())
                nodes[i]->setExpanded(true);
        }
    }
    // The ticks of the settings file for this category come with its first tree.
    if (first && pendingTicks && pendingTicks->category == topCategory) {
        const PendingTicks ticks = *pendingTicks;
        pendingTicks.reset();
        chooser->RestoreTicks(ticks.treeList, ticks.treeCodes);
    } else if (first && chooser->NodeCount() > 0) {
        chooser->SelectNode(chooser->NodeAt(0));
    }
    UpdateTickCount();
}

void TFrmMain::OnChildrenFailed(const QString& statusText)
{
    lblStatus->setText(statusText);
}

void TFrmMain::OnChildrenIdle()
{
    if (lblStatus->text() == LoadingText())
        lblStatus->setText(QString());
    UpdateActionButton();
}

// No run starts while a category is being read; the run's own lock and unlock decide otherwise.
void TFrmMain::UpdateActionButton()
{
    if (worker || btnCancel->isEnabled())
        return;
    btnAction->setEnabled(!CategoryReadGoing());
}

// The label under the tree while more categories are ticked than a run searches.
void TFrmMain::UpdateTickCount()
{
    lblTicks->setText(QString::fromStdString(TickCountText(chooser->TickCount(), category::kMaxSearches)));
}

void TFrmMain::ShowItemProgress()
{
    prgBar->setRange(0, std::max(itemProgress.Maximum(), 1));
    prgBar->setValue(itemProgress.Position());
    if (taskbarAvailable)
        SetTaskbarProgressValue(prgBar->value(), prgBar->maximum());
}
