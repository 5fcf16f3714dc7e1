// The category chooser of the main window: the top category list, the tree of its sub-categories
// with the family rules of the check boxes (a node checks its children; a parent is checked while
// all its children are), the select-all box and the expand and collapse buttons.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include "category/CategoryStore.h"
#include "category/CategoryTree.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class CategoryChooser
{
  public:
    struct Controls
    {
        QComboBox* combo;
        QTreeWidget* tree;
        QCheckBox* selectAll;
        QToolButton* expand;
        QToolButton* collapse;
        QPushButton* refresh; // reads the chosen top category again from the site
    };

    // showError shows a message box with the store's error.
    CategoryChooser(const Controls& controls, category::CategoryStore& store,
                    std::function<void(const QString&)> showError);
    // Connects the controls' signals to the rules; context owns the connections.
    void Connect(QWidget* context);

    // The top categories from the store; the store's error, or empty.
    QString FillCombo();
    // The tree of the chosen top category (empty and disabled for "all categories"); then
    // treeFilled, when set, is told (the window reads from the site what the store lacks).
    void FillTree();
    std::function<void()> treeFilled;
    // The tree built again from the store (children were read): ticks, opened nodes, the selection
    // and the scroll position stay, by category code.
    void Rebuild();
    // A second-level node without children whose children the store has never read: opening it
    // reads them.
    bool IsUnread(QTreeWidgetItem* node) const;
    // Check changes made by code are going on (the tree's own signals are not the user's).
    bool IsUpdating() const { return updating_ > 0; }
    // The tree, the select-all box and the expand and collapse buttons work only with a top category.
    void Enable(bool enabled);

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    const std::vector<QTreeWidgetItem*>& Nodes() const { return nodes_; }
    const std::vector<category::TreeNode>& CategoryNodes() const { return categoryNodes_; }
    QTreeWidgetItem* NodeAt(int index) const;
    bool IsNodeChecked(QTreeWidgetItem* node) const;
    void SetNodeChecked(QTreeWidgetItem* node, bool checked);
    void UpdateParentCheck(QTreeWidgetItem* node, bool checked);
    void CheckNodeWithFamily(QTreeWidgetItem* node, bool checked);
    void SyncSelectAllBox();
    void SelectNode(QTreeWidgetItem* node);

    // The chosen tree positions, each followed by "," ("0,5,7,"); a checked node under a checked
    // parent is left out (the parent stands for it).
    std::string Ticks() const;
    // The searches the ticks make (the entries of Ticks).
    int TickCount() const;
    // The codes of every checked node, in tree order.
    std::vector<std::string> CheckedCodes() const;

    // The settings file's category, tree list ("1,0,1,...") and tree codes: the top category chosen,
    // its tree filled and checked as saved (by the codes the tree holds, else by position), the
    // select-all box and the selected node restored. A category outside the list leaves the chooser
    // as it is.
    void ApplySettings(int category, const std::string& treeList, const std::string& treeCodes);
    // The ticks of the settings file applied to the tree as it stands.
    void RestoreTicks(const std::string& treeList, const std::string& treeCodes);
    // The tree list the settings file keeps.
    std::string TreeList() const;

    // The user's actions.
    void TopCategoryChosen();
    void SelectAllToggled();
    void ExpandOrCollapse(QToolButton* button);
    void TreeItemChanged(QTreeWidgetItem* node, int column);

  private:
    void MarkUnreadNodes();

    Controls controls_;
    category::CategoryStore& store_;
    std::function<void(const QString&)> showError_;
    std::vector<QTreeWidgetItem*> nodes_;
    std::vector<category::TreeNode> categoryNodes_; // the categories of nodes_, index for index
    int updating_ = 0;                              // programmatic check changes in progress
    std::map<std::string, std::string> readDates_;  // codes whose children the store has read, and when
};
