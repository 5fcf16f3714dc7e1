// The window's side of the on-demand category reads: which categories to read (a top category, a
// node opened, or the refresh of both), one at a time through the loader, and the answers kept in
// the store on the window's thread. The newest request replaces whatever was going, so the tree
// never mixes two choices.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "app/CategoryChildrenLoader.h"
#include "category/CategoryStore.h"

class CategoryChildrenOnDemand : public QObject
{
    Q_OBJECT
  public:
    CategoryChildrenOnDemand(category::CategoryStore& store, CategoryChildrenLoader& loader, QObject* parent = nullptr);

    // The children of top category topId (code topCode), second level.
    void RequestTop(int topId, const std::string& topCode);
    // The children of the second-level category nodeCode under topId, third level.
    void RequestNode(int topId, const std::string& topCode, const std::string& nodeCode);
    // The top category again, then each of the opened second-level categories still under it.
    void Refresh(int topId, const std::string& topCode, const std::vector<std::string>& openedCodes);
    // Stops whatever is going or waiting; nothing more is stored or said.
    void Cancel();
    bool Busy() const { return loader.Busy() || !queue.empty(); }

  signals:
    // The store holds new rows under topId: the tree is to be built again.
    void stored(int topId, const QString& nodeCode);
    // A read failed; the store and the tree are as they were. statusText is for the status line.
    void failed(const QString& statusText);
    // Nothing is going any more (after the last stored or failed).
    void idle();

  private:
    void Next();
    void OnLoaded(const ChildrenRequest& request, const category::ChildrenFetch& fetch);
    bool HoldsSecondLevel(int topId, const std::string& code);

    category::CategoryStore& store;
    CategoryChildrenLoader& loader;
    std::deque<ChildrenRequest> queue;
};
