/*
 * Ties the main window's category controls to the category store. The combo lists the top
 * categories, and the chosen one's rows become a tree whose items nodes_ keeps index for index
 * with categoryNodes_. Check changes made by code are counted in updating_ by the Updating guard,
 * and TreeItemChanged ignores them, so the family rules and the select-all sync run only on the
 * user's toggles. Rebuild records ticks, opened nodes, the selection and the scroll position by
 * code, refills the tree through FillTree with treeFilled held back, and puts them back. Settings
 * are restored by code through TreeCodesRestore, by position through TreeListRestore otherwise,
 * and saved through TreeListText.
 */
#include "app/CategoryChooser.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include "category/CategoryChildren.h"
#include "settings/FormSettings.h"
#include "web/Text.h"

namespace {

// The expand button's tag in the designed form.
constexpr int kExpandTag = 1;

QString FromCp932(const std::string& text)
{
    return QString::fromStdString(web::Cp932ToUtf8(text));
}

// A simple RAII counter for the programmatic check changes of the tree.
class Updating
{
  public:
    // The counter rises for the guard's lifetime and falls when it leaves scope, so guards nest
    // (Rebuild's and SetNodeChecked's inside FillTree's work) and updating_ ends where it started.
    explicit Updating(int& counter) : counter(counter) { ++counter; }
    ~Updating() { --counter; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

  private:
    int& counter;
};

} // namespace

CategoryChooser::CategoryChooser(const Controls& controls, category::CategoryStore& store,
                                 std::function<void(const QString&)> showError)
    : controls_(controls), store_(store), showError_(std::move(showError))
{
}

void CategoryChooser::Connect(QWidget* context)
{
    // A list's handler runs only when the user chooses an item; a check box's on every change.
    QObject::connect(controls_.combo, &QComboBox::activated, context, [this] { TopCategoryChosen(); });
    // toggled also fires when code calls setChecked; SyncSelectAllBox blocks it, but
    // TopCategoryChosen and RestoreTicks set the box with signals on, which runs SelectAllToggled
    // over every node.
    QObject::connect(controls_.selectAll, &QCheckBox::toggled, context, [this] { SelectAllToggled(); });
    QObject::connect(controls_.expand, &QToolButton::clicked, context, [this] { ExpandOrCollapse(controls_.expand); });
    QObject::connect(controls_.collapse, &QToolButton::clicked, context,
                     [this] { ExpandOrCollapse(controls_.collapse); });
    QObject::connect(controls_.tree, &QTreeWidget::itemChanged, context,
                     [this](QTreeWidgetItem* node, int column) { TreeItemChanged(node, column); });
}

QString CategoryChooser::FillCombo()
{
    QComboBox* combo = controls_.combo;
    combo->clear();
    std::vector<std::string> names;
    std::string error;
    // On a store error the combo stays empty and the error text goes back to the caller.
    if (!store_.TopCategoryNames(names, error))
        return QString::fromStdString(error);
    for (const std::string& name : names)
        combo->addItem(FromCp932(name));
    // Index 0 is chosen first, and FillTree gives index 0 an empty, disabled tree.
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    return QString();
}

void CategoryChooser::FillTree()
{
    QTreeWidget* tree = controls_.tree;
    // Held through the whole fill, so the itemChanged raised by each setCheckState below does not
    // run the family rules.
    Updating updating(updating_);
    tree->clear();
    nodes_.clear();
    categoryNodes_.clear();
    // The combo's index is passed to the store as the top category; index 0 only clears the tree
    // and disables its controls.
    const int topCategory = controls_.combo->currentIndex();
    const bool enabled = topCategory > 0;
    Enable(enabled);
    if (!enabled)
        return;

    // Painting is off while items are added and the indicators set, and turned back on before any
    // error box appears.
    tree->setUpdatesEnabled(false);
    std::vector<category::TreeRow> rows;
    std::string error;
    // A failed read still builds the tree from rows as the store left them; the error is shown
    // after the tree is drawn.
    const bool read = store_.TreeRows(topCategory, rows, error);
    categoryNodes_ = category::BuildCategoryTree(rows);
    for (const category::TreeNode& node : categoryNodes_) {
        // node.parent must index a node listed earlier, because nodes_ holds only the items made
        // so far; level 0 or a negative parent makes a top-level item.
        QTreeWidgetItem* item = node.level == 0 || node.parent < 0
                                    ? new QTreeWidgetItem(tree)
                                    : new QTreeWidgetItem(nodes_[static_cast<size_t>(node.parent)]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setText(0, QStringLiteral(" ") + FromCp932(node.name));
        item->setCheckState(0, Qt::Unchecked);
        nodes_.push_back(item);
    }
    MarkUnreadNodes();
    tree->setUpdatesEnabled(true);
    if (!read)
        showError_(QString::fromStdString(error));
    // treeFilled is optional, and Rebuild clears it around its own call.
    if (treeFilled)
        treeFilled();
}

void CategoryChooser::MarkUnreadNodes()
{
    std::string error;
    // When the dates cannot be read, readDates_ is emptied, so every childless top-level node
    // shows as unread.
    if (!category::ChildrenReadDates(store_, readDates_, error))
        readDates_.clear();
    for (QTreeWidgetItem* item : nodes_)
        item->setChildIndicatorPolicy(IsUnread(item) ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool CategoryChooser::IsUnread(QTreeWidgetItem* node) const
{
    // Finds the item's index by a linear search; an item not in nodes_, a child item or one that
    // already has children is never unread.
    const auto found = std::find(nodes_.begin(), nodes_.end(), node);
    if (found == nodes_.end() || node->parent() || node->childCount() > 0)
        return false;
    const category::TreeNode& category = categoryNodes_[static_cast<size_t>(found - nodes_.begin())];
    return readDates_.count(web::Trim(category.code)) == 0;
}

void CategoryChooser::Rebuild()
{
    QTreeWidget* tree = controls_.tree;
    // Everything is recorded by code before FillTree clears the tree, since the items in nodes_ do
    // not survive the clear.
    const std::vector<std::string> ticked = CheckedCodes();
    std::vector<std::string> opened;
    std::string selected;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i]->isExpanded())
            opened.push_back(categoryNodes_[i].code);
        if (nodes_[i] == tree->currentItem())
            selected = categoryNodes_[i].code;
    }
    const int scroll = tree->verticalScrollBar()->value();
    // treeFilled is moved out and put back after the refill, so FillTree does not tell the window
    // to read the same choice again.
    const std::function<void()> told = std::move(treeFilled);
    treeFilled = nullptr; // the same choice: nothing for the window to start
    FillTree();
    treeFilled = told;
    Updating updating(updating_);
    std::vector<std::string> codes;
    std::vector<int> parents;
    for (const category::TreeNode& node : categoryNodes_) {
        codes.push_back(web::Trim(node.code));
        parents.push_back(node.parent);
    }
    // The old ticks go through the same text form the settings use, matched against the new codes
    // and parents; with no plan the nodes stay as FillTree left them, unchecked.
    if (const std::optional<TreeListPlan> plan = TreeCodesRestore(TreeCodesText(ticked), codes, parents)) {
        for (size_t i = 0; i < nodes_.size(); ++i)
            nodes_[i]->setCheckState(0, plan->checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const std::string& code = categoryNodes_[i].code;
        if (std::find(opened.begin(), opened.end(), code) != opened.end())
            nodes_[i]->setExpanded(true);
        if (!selected.empty() && code == selected)
            tree->setCurrentItem(nodes_[i]);
    }
    // The scroll position is restored only after nodes are expanded, since expanding changes the
    // scroll range.
    tree->verticalScrollBar()->setValue(scroll);
    // The select-all box follows the restored ticks without running SelectAllToggled.
    SyncSelectAllBox();
}

void CategoryChooser::Enable(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{controls_.tree, controls_.selectAll, controls_.collapse,
                                                           controls_.expand, controls_.refresh})
        widget->setEnabled(enabled);
}

QTreeWidgetItem* CategoryChooser::NodeAt(int index) const
{
    // A negative or too-large index gives nullptr, which RestoreTicks uses to skip selecting.
    if (index < 0 || index >= NodeCount())
        return nullptr;
    return nodes_[static_cast<size_t>(index)];
}

bool CategoryChooser::IsNodeChecked(QTreeWidgetItem* node) const
{
    // A partially checked box counts as checked.
    return node->checkState(0) != Qt::Unchecked;
}

void CategoryChooser::SetNodeChecked(QTreeWidgetItem* node, bool checked)
{
    Updating updating(updating_);
    // Guarded so the itemChanged this raises does not come back into TreeItemChanged.
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CategoryChooser::UpdateParentCheck(QTreeWidgetItem* node, bool checked)
{
    QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return;
    // Unchecking a child always unchecks its parent; checking one checks the parent only when
    // every sibling is checked. Only one level up is changed.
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

void CategoryChooser::CheckNodeWithFamily(QTreeWidgetItem* node, bool checked)
{
    SetNodeChecked(node, checked);
    UpdateParentCheck(node, checked);
    // Only the direct children follow the node; deeper nodes are left as they are.
    for (int i = 0; i < node->childCount(); ++i)
        SetNodeChecked(node->child(i), checked);
}

void CategoryChooser::SyncSelectAllBox()
{
    // An empty tree never counts as all checked.
    const bool allChecked = !nodes_.empty() && std::all_of(nodes_.begin(), nodes_.end(),
                                                           [this](QTreeWidgetItem* n) { return IsNodeChecked(n); });
    QCheckBox* selectAll = controls_.selectAll;
    // Signals are blocked so setChecked here does not run SelectAllToggled and re-tick every node.
    const QSignalBlocker detached(selectAll);
    if (selectAll->isChecked() && !allChecked)
        selectAll->setChecked(false);
    else if (!selectAll->isChecked() && allChecked)
        selectAll->setChecked(true);
}

void CategoryChooser::SelectNode(QTreeWidgetItem* node)
{
    controls_.tree->setCurrentItem(node);
}

std::string CategoryChooser::Ticks() const
{
    std::string ticks;
    for (int i = 0; i < NodeCount(); ++i) {
        QTreeWidgetItem* node = nodes_[static_cast<size_t>(i)];
        // For example, parent 0 checked with children 1 and 2 checked, and child 4 checked under
        // unchecked parent 3, gives "0,4,".
        if (node->parent() && IsNodeChecked(node->parent()))
            continue;
        if (IsNodeChecked(node))
            ticks += std::to_string(i) + ",";
    }
    return ticks;
}

int CategoryChooser::TickCount() const
{
    const std::string ticks = Ticks();
    // One comma per entry: "0,4," gives 2.
    return static_cast<int>(std::count(ticks.begin(), ticks.end(), ','));
}

std::vector<std::string> CategoryChooser::CheckedCodes() const
{
    std::vector<std::string> codes;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (IsNodeChecked(nodes_[i]))
            codes.push_back(web::Trim(categoryNodes_[i].code));
    }
    return codes;
}

// The tree has toggled a box (a click on the box, or Space on the selected node): apply the family
// rules to the new state. Changes made here are not user toggles and are ignored.
void CategoryChooser::TreeItemChanged(QTreeWidgetItem* node, int column)
{
    // updating_ above zero means the change came from code; only column 0 holds the box.
    if (updating_ > 0 || column != 0)
        return;
    CheckNodeWithFamily(node, IsNodeChecked(node));
    SyncSelectAllBox();
}

void CategoryChooser::TopCategoryChosen()
{
    FillTree();
    // If the box was checked this runs SelectAllToggled, which unchecks nodes FillTree already
    // left unchecked.
    controls_.selectAll->setChecked(false);
    if (!nodes_.empty()) {
        SelectNode(nodes_.front());
        controls_.tree->setFocus();
    }
}

void CategoryChooser::SelectAllToggled()
{
    const bool checked = controls_.selectAll->isChecked();
    for (QTreeWidgetItem* node : nodes_)
        SetNodeChecked(node, checked);
}

void CategoryChooser::ExpandOrCollapse(QToolButton* button)
{
    QTreeWidget* tree = controls_.tree;
    // An empty tree has nothing to open, select or scroll to.
    if (!button || nodes_.empty())
        return;
    tree->setUpdatesEnabled(false);
    // The tag property from the designed form picks expanding; any other tag collapses.
    if (button->property("tag").toInt() == kExpandTag)
        tree->expandAll();
    else
        tree->collapseAll();
    tree->setUpdatesEnabled(true);
    SelectNode(nodes_.front());
    tree->scrollToItem(nodes_.front(), QAbstractItemView::PositionAtTop);
    tree->setFocus();
}

void CategoryChooser::ApplySettings(int category, const std::string& treeList, const std::string& treeCodes)
{
    // Index 0 and indexes outside the list are ignored, leaving the chooser as it is.
    if (category <= 0 || category >= controls_.combo->count())
        return;
    controls_.combo->setCurrentIndex(category);
    FillTree();
    RestoreTicks(treeList, treeCodes);
}

// By the codes the tree holds, else (a file of before, or codes that are all junk) by position.
void CategoryChooser::RestoreTicks(const std::string& treeList, const std::string& treeCodes)
{
    std::vector<std::string> codes;
    std::vector<int> parents;
    for (const category::TreeNode& node : categoryNodes_) {
        codes.push_back(web::Trim(node.code));
        parents.push_back(node.parent);
    }
    const std::optional<TreeListPlan> byCode = TreeCodesRestore(treeCodes, codes, parents);
    // Positions are used only when TreeCodesRestore gives no plan.
    const TreeListPlan plan = byCode ? *byCode : TreeListRestore(treeList, NodeCount());
    for (int i = 0; i < NodeCount(); ++i) {
        // Only checks boxes, without the family rules; the plan itself holds the parents' state.
        if (plan.checked[static_cast<size_t>(i)])
            SetNodeChecked(NodeAt(i), true);
    }
    // For a partial plan, each parent that is unchecked but has a checked child is opened so that
    // tick can be seen.
    if (plan.partial) {
        for (QTreeWidgetItem* node : nodes_) {
            if (node->parent() && IsNodeChecked(node) && !IsNodeChecked(node->parent()))
                node->parent()->setExpanded(true);
        }
    }
    // This runs SelectAllToggled, which checks every node.
    if (plan.allChecked)
        controls_.selectAll->setChecked(true);
    if (QTreeWidgetItem* selected = NodeAt(plan.selectNode))
        SelectNode(selected);
}

std::string CategoryChooser::TreeList() const
{
    std::vector<bool> checked;
    checked.reserve(nodes_.size());
    for (QTreeWidgetItem* node : nodes_)
        checked.push_back(IsNodeChecked(node));
    // One entry for every node in tree order, checked or not, unlike Ticks, which leaves out
    // children of checked parents.
    return TreeListText(checked);
}
