// Reading category children on demand, one request after the other, and keeping them.
#include "app/CategoryChildrenOnDemand.h"

#include "app/StatusTexts.h"

CategoryChildrenOnDemand::CategoryChildrenOnDemand(category::CategoryStore& store, CategoryChildrenLoader& loader,
                                                   QObject* parent)
    : QObject(parent), store(store), loader(loader)
{
    // Answers reach this object through the loader's signal, so each one is stored here, on this
    // object's thread, before the next read starts.
    connect(&loader, &CategoryChildrenLoader::loaded, this, &CategoryChildrenOnDemand::OnLoaded);
}

void CategoryChildrenOnDemand::RequestTop(int topId, const std::string& topCode)
{
    // With no opened codes the queue holds only the second-level read of the top category.
    Refresh(topId, topCode, {});
}

void CategoryChildrenOnDemand::RequestNode(int topId, const std::string& topCode, const std::string& nodeCode)
{
    // Emptying the queue and stopping the loader first means an earlier choice neither reads on
    // nor stores its answer.
    Cancel();
    ChildrenRequest request;
    request.topCategory = topId;
    request.code = nodeCode;
    // The top code is the only ancestor, so it is never taken as one of the node's children.
    request.ancestors = {topCode};
    request.secondLevel = false;
    queue.push_back(request);
    Next();
}

void CategoryChildrenOnDemand::Refresh(int topId, const std::string& topCode,
                                       const std::vector<std::string>& openedCodes)
{
    Cancel();
    ChildrenRequest top;
    top.topCategory = topId;
    top.code = topCode;
    top.secondLevel = true;
    // The top category is queued first: the opened codes are checked against the rows its read
    // stores, when Next reaches each of them.
    queue.push_back(top);
    for (const std::string& code : openedCodes) {
        ChildrenRequest node;
        node.topCategory = topId;
        node.code = code;
        node.ancestors = {topCode};
        node.secondLevel = false;
        queue.push_back(node);
    }
    Next();
}

void CategoryChildrenOnDemand::Cancel()
{
    queue.clear();
    loader.Cancel();
}

void CategoryChildrenOnDemand::Next()
{
    // Pops requests until one is handed to the loader; OnLoaded calls Next again after storing, so
    // the reads run one after another. Once the queue is empty, idle is emitted.
    while (!queue.empty()) {
        ChildrenRequest request = queue.front();
        queue.pop_front();
        // A node the top category's new rows no longer hold has nothing to read.
        if (!request.secondLevel && !HoldsSecondLevel(request.topCategory, request.code))
            continue;
        loader.Load(request);
        return;
    }
    emit idle();
}

bool CategoryChildrenOnDemand::HoldsSecondLevel(int topId, const std::string& code)
{
    std::vector<category::TreeRow> rows;
    std::string error;
    // A store error counts as the code not being held, so that request is skipped.
    if (!store.TreeRows(topId, rows, error))
        return false;
    for (const category::TreeRow& row : rows) {
        if (row.ct2Code == code)
            return true;
    }
    return false;
}

void CategoryChildrenOnDemand::OnLoaded(const ChildrenRequest& request, const category::ChildrenFetch& fetch)
{
    if (fetch.status != category::ChildrenStatus::Read) {
        // A read that failed ends the refresh: the rest would fail the same way.
        queue.clear();
        // The failure text is built from the read's status and its HTTP status.
        emit failed(QString::fromStdString(ChildrenFailureStatusText(fetch.status, fetch.httpStatus)));
        emit idle();
        return;
    }
    std::string error;
    // The children are kept together with today's date, the second level by StoreSecondLevel and a
    // node's children by StoreThirdLevel.
    const std::string today = category::LocalDate();
    const bool kept =
        request.secondLevel
            ? category::StoreSecondLevel(store, request.topCategory, request.code, fetch.children, today, error)
            : category::StoreThirdLevel(store, request.topCategory, request.code, fetch.children, today, error);
    if (!kept) {
        queue.clear();
        emit failed(QString::fromStdString(ChildrenStoreFailureText()));
        emit idle();
        return;
    }
    // An empty node code says the top category's second level was stored; otherwise it is the code
    // of the node whose children were stored.
    emit stored(request.topCategory, request.secondLevel ? QString() : QString::fromStdString(request.code));
    Next();
}
