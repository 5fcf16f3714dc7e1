// Reads one category's children from its listing page off the window's thread. The window asks,
// goes on, and gets the answer as a signal on its own thread; a newer request replaces an older one
// (the older download is stopped and its answer never delivered), and destroying the loader stops
// its downloads and waits for them, which the stop flag makes a matter of a second at most.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "category/CategoryChildren.h"

struct ChildrenRequest
{
    int serial = 0;                     // set by Load: the request's number
    int topCategory = 0;                // the top category's ID
    std::string code;                   // the category whose children are read
    std::vector<std::string> ancestors; // codes above it, never taken as its children
    bool secondLevel = true;            // children of the top category (second level), else of code
};

class CategoryChildrenLoader : public QObject
{
    Q_OBJECT
  public:
    // pagePrefix: the start of each download's own page file ("<base>/db/tmp-"), made exclusively.
    CategoryChildrenLoader(std::string pagePrefix, web::FetchOptions fetch, int pauseMilliseconds,
                           QObject* parent = nullptr);
    ~CategoryChildrenLoader() override;
    CategoryChildrenLoader(const CategoryChildrenLoader&) = delete;
    CategoryChildrenLoader& operator=(const CategoryChildrenLoader&) = delete;

    // Starts reading request's children; a request still going is stopped and forgotten. Returns
    // the request's serial.
    int Load(ChildrenRequest request);
    // Stops every download; none of them answers.
    void Cancel();
    // A request is going whose answer has not been delivered.
    bool Busy() const { return pendingSerial != 0; }

  signals:
    // The answer to the latest request, on the loader's thread.
    void loaded(const ChildrenRequest& request, const category::ChildrenFetch& fetch);

  private:
    struct Download
    {
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<bool>> finished;
        std::thread thread;
    };

    void Deliver(const ChildrenRequest& request, const category::ChildrenFetch& fetch);
    void JoinFinished();

    const std::string pagePrefix;
    const web::FetchOptions fetch;
    const int pauseMilliseconds;
    std::vector<Download> downloads;
    int lastSerial = 0;
    int pendingSerial = 0; // the request whose answer is awaited; 0 when none
};
