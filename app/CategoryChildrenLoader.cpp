// The worker of the on-demand category reads: one thread per download, each with its own stop flag
// and page file.
#include "app/CategoryChildrenLoader.h"

#include <unistd.h>

#include <utility>

#include "category/TodayCategoryBuilder.h"
#include "web/PageFile.h"
#include "web/TempFile.h"

CategoryChildrenLoader::CategoryChildrenLoader(std::string pagePrefix, web::FetchOptions fetch, int pauseMilliseconds,
                                               QObject* parent)
    : QObject(parent), pagePrefix(std::move(pagePrefix)), fetch(std::move(fetch)), pauseMilliseconds(pauseMilliseconds)
{
}

CategoryChildrenLoader::~CategoryChildrenLoader()
{
    Cancel();
    for (Download& download : downloads) {
        if (download.thread.joinable())
            download.thread.join();
    }
}

int CategoryChildrenLoader::Load(ChildrenRequest request)
{
    Cancel();
    JoinFinished();
    request.serial = ++lastSerial;
    pendingSerial = request.serial;

    Download download;
    download.stop = std::make_shared<std::atomic<bool>>(false);
    download.finished = std::make_shared<std::atomic<bool>>(false);
    category::ChildrenFetchSettings settings;
    settings.fetch = fetch;
    settings.fetch.stopFlag = download.stop.get();
    settings.fetch.session = nullptr; // a session belongs to one thread
    settings.pauseMilliseconds = pauseMilliseconds;
    const std::string prefix = pagePrefix + std::to_string(::getpid()) + "-";
    download.thread =
        std::thread([this, request, settings, prefix, stop = download.stop, finished = download.finished]() mutable {
            category::ChildrenFetch result;
            result.address = category::CategoryListAddress(request.code);
            std::string path;
            const int fd = web::CreateUniqueFile(prefix, ".dat", 0600, path);
            if (fd >= 0) {
                ::close(fd);
                settings.pagePath = path;
                result =
                    category::FetchCategoryChildren(request.code, request.ancestors, request.secondLevel, settings);
                web::RemoveFile(path);
            }
            // Queued to the loader's thread; a loader being destroyed waits for this thread first, and
            // an event left for it is dropped with it.
            if (!stop->load())
                QMetaObject::invokeMethod(
                    this, [this, request, result] { Deliver(request, result); }, Qt::QueuedConnection);
            finished->store(true);
        });
    downloads.push_back(std::move(download));
    return request.serial;
}

void CategoryChildrenLoader::Cancel()
{
    pendingSerial = 0;
    for (Download& download : downloads)
        download.stop->store(true);
}

void CategoryChildrenLoader::Deliver(const ChildrenRequest& request, const category::ChildrenFetch& result)
{
    JoinFinished();
    // Only the latest request answers: an older one's tree would mix with the newer one's.
    if (request.serial != pendingSerial)
        return;
    pendingSerial = 0;
    emit loaded(request, result);
}

void CategoryChildrenLoader::JoinFinished()
{
    for (auto it = downloads.begin(); it != downloads.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = downloads.erase(it);
        } else {
            ++it;
        }
    }
}
