// The main window's category tree as the store holds it, and read from the site where the store
// does not know a category's children: a chosen top category without children, a node opened whose
// children were never read, and the refresh button. Ticks, opened nodes and the selection survive
// the tree being built again, by category code.
#include <algorithm>
#include <cstdlib>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "app/CategoryChildrenLoader.h"
#include "app/CategoryChildrenOnDemand.h"
#include "app/StatusTexts.h"
#include "app/TFrmMain.h"
#include "category/CategoryChildren.h"
#include "category/ChosenSearches.h"
#include "desktop/TaskbarProgress.h"
#include "settings/FormSettings.h"
#include "web/Text.h"

namespace {

QString FromCp932(const std::string& text)
{
    return QString::fromStdString(web::Cp932ToUtf8(text));
}

// Check changes made by code, which the tree's change handler leaves alone.
class TreeUpdating
{
  public:
    explicit TreeUpdating(int& counter) : counter(counter) { ++counter; }
    ~TreeUpdating() { --counter; }
    TreeUpdating(const TreeUpdating&) = delete;
    TreeUpdating& operator=(const TreeUpdating&) = delete;

  private:
    int& counter;
};

const QString& LoadingText()
{
    static const QString text = QString::fromStdString(ChildrenLoadingStatusText());
    return text;
}

} // namespace

void TFrmMain::BuildTreeNodes()
{
    TreeView->clear();
    nodes.clear();
    categoryNodes.clear();
    const int topCategory = cmbCtgr->currentIndex();
    const bool enabled = topCategory > 0;
    EnableCategoryTree(enabled);
    if (!enabled)
        return;

    TreeView->setUpdatesEnabled(false);
    std::vector<category::TreeRow> rows;
    std::string error;
    const bool read = store.TreeRows(topCategory, rows, error);
    categoryNodes = category::BuildCategoryTree(rows);
    for (const category::TreeNode& node : categoryNodes) {
        QTreeWidgetItem* item = node.level == 0 || node.parent < 0
                                    ? new QTreeWidgetItem(TreeView)
                                    : new QTreeWidgetItem(nodes[static_cast<size_t>(node.parent)]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setText(0, QStringLiteral(" ") + FromCp932(node.name));
        item->setCheckState(0, Qt::Unchecked);
        nodes.push_back(item);
    }
    MarkUnreadNodes();
    TreeView->setUpdatesEnabled(true);
    if (!read)
        ShowError(QString::fromStdString(error));
}

// A second-level node without children whose children were never read can be opened: opening it
// reads them. One that was read and has none is a leaf.
void TFrmMain::MarkUnreadNodes()
{
    std::string error;
    if (!category::ChildrenReadDates(store, readDates, error))
        readDates.clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem* item = nodes[i];
        const bool unread = categoryNodes[i].level == 0 && item->childCount() == 0 &&
                            readDates.count(web::Trim(categoryNodes[i].code)) == 0;
        item->setChildIndicatorPolicy(unread ? QTreeWidgetItem::ShowIndicator
                                             : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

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

std::string TFrmMain::TopCategoryCode(int topCategory)
{
    std::string code;
    std::string error;
    store.TopCategoryCode(topCategory, code, error);
    return web::Trim(code);
}

// The chosen top category's children, read when the store holds none.
void TFrmMain::StartCategoryRead()
{
    const int topCategory = cmbCtgr->currentIndex();
    if (topCategory <= 0 || !categoryNodes.empty() || worker)
        return;
    lblStatus->setText(LoadingText());
    ChildrenOnDemand().RequestTop(topCategory, TopCategoryCode(topCategory));
    UpdateActionButton();
}

// Nodes opened together (expand all) are not read: only a node the user opens on its own is. The
// check waits until the events of this turn are handled.
void TFrmMain::TreeViewItemExpanded(QTreeWidgetItem* node)
{
    if (treeUpdating > 0)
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
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found == nodes.end())
        return;
    if (worker || node->parent() || node->childCount() > 0 ||
        node->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        return;
    const int topCategory = cmbCtgr->currentIndex();
    lblStatus->setText(LoadingText());
    ChildrenOnDemand().RequestNode(topCategory, TopCategoryCode(topCategory),
                                   web::Trim(categoryNodes[static_cast<size_t>(found - nodes.begin())].code));
    UpdateActionButton();
}

void TFrmMain::btnCtgrRefreshClick()
{
    const int topCategory = cmbCtgr->currentIndex();
    if (topCategory <= 0 || worker)
        return;
    std::vector<std::string> opened;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (categoryNodes[i].level == 0 && nodes[i]->isExpanded())
            opened.push_back(web::Trim(categoryNodes[i].code));
    }
    lblStatus->setText(LoadingText());
    ChildrenOnDemand().Refresh(topCategory, TopCategoryCode(topCategory), opened);
    UpdateActionButton();
}

void TFrmMain::OnChildrenStored(int topCategory, const QString& nodeCode)
{
    if (topCategory != cmbCtgr->currentIndex())
        return;
    const bool first = nodes.empty();
    RebuildTreeKeepingState();
    if (!nodeCode.isEmpty()) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (categoryNodes[i].level == 0 && categoryNodes[i].code == nodeCode.toStdString())
                nodes[i]->setExpanded(true);
        }
    }
    // The ticks of the settings file for this category come with its first tree.
    if (first && pendingTicks && pendingTicks->category == topCategory) {
        const PendingTicks ticks = *pendingTicks;
        pendingTicks.reset();
        RestoreTicks(ticks.treeList, ticks.treeCodes);
    } else if (first && !nodes.empty()) {
        TreeView->setCurrentItem(nodes.front());
    }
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

// The tree built again from the store: what was ticked, opened and selected stays so by code.
void TFrmMain::RebuildTreeKeepingState()
{
    TreeUpdating updating(treeUpdating);
    const std::vector<std::string> ticked = CheckedCodes();
    std::vector<std::string> opened;
    std::string selected;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->isExpanded())
            opened.push_back(categoryNodes[i].code);
        if (nodes[i] == TreeView->currentItem())
            selected = categoryNodes[i].code;
    }
    const int scroll = TreeView->verticalScrollBar()->value();
    BuildTreeNodes();
    std::vector<std::string> codes;
    std::vector<int> parents;
    for (const category::TreeNode& node : categoryNodes) {
        codes.push_back(node.code);
        parents.push_back(node.parent);
    }
    if (const std::optional<TreeListPlan> plan = TreeCodesRestore(TreeCodesText(ticked), codes, parents)) {
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->setCheckState(0, plan->checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string& code = categoryNodes[i].code;
        if (std::find(opened.begin(), opened.end(), code) != opened.end())
            nodes[i]->setExpanded(true);
        if (!selected.empty() && code == selected)
            TreeView->setCurrentItem(nodes[i]);
    }
    TreeView->verticalScrollBar()->setValue(scroll);
    SyncSelectAllBox();
    UpdateTickCount();
}

std::vector<std::string> TFrmMain::CheckedCodes() const
{
    std::vector<std::string> codes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (IsNodeChecked(nodes[i]))
            codes.push_back(web::Trim(categoryNodes[i].code));
    }
    return codes;
}

// The ticks of the settings file: by the codes the tree holds, else by position (a file of before,
// or one whose codes are all junk).
void TFrmMain::RestoreTicks(const std::string& treeList, const std::string& treeCodes)
{
    std::vector<std::string> codes;
    std::vector<int> parents;
    for (const category::TreeNode& node : categoryNodes) {
        codes.push_back(web::Trim(node.code));
        parents.push_back(node.parent);
    }
    const std::optional<TreeListPlan> byCode = TreeCodesRestore(treeCodes, codes, parents);
    const TreeListPlan plan = byCode ? *byCode : TreeListRestore(treeList, NodeCount());
    for (int i = 0; i < NodeCount(); ++i) {
        if (plan.checked[static_cast<size_t>(i)])
            SetNodeChecked(nodes[static_cast<size_t>(i)], true);
    }
    if (plan.partial) {
        for (QTreeWidgetItem* node : nodes) {
            if (node->parent() && IsNodeChecked(node) && !IsNodeChecked(node->parent()))
                node->parent()->setExpanded(true);
        }
    }
    if (plan.allChecked)
        chkItem->setChecked(true);
    if (QTreeWidgetItem* selected = NodeAt(plan.selectNode))
        SelectNode(selected);
    UpdateTickCount();
}

// The label under the tree while more categories are ticked than a run searches.
void TFrmMain::UpdateTickCount()
{
    int ticked = 0;
    for (QTreeWidgetItem* node : nodes) {
        if (IsNodeChecked(node) && !(node->parent() && IsNodeChecked(node->parent())))
            ++ticked;
    }
    lblTicks->setText(QString::fromStdString(TickCountText(ticked, category::kMaxSearches)));
}

void TFrmMain::ShowItemProgress()
{
    prgBar->setRange(0, std::max(itemProgress.Maximum(), 1));
    prgBar->setValue(itemProgress.Position());
    if (taskbarAvailable)
        SetTaskbarProgressValue(prgBar->value(), prgBar->maximum());
}
