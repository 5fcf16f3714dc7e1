// The worker thread and the run host it hands to the engine: every host call is carried out on the
// window's thread while the worker waits.
#include "app/TMyThread.h"

#include <utility>

#include "app/TFrmMain.h"
#include "engine/run/RunHost.h"

namespace {

// Each override hands its call to the window's thread with a blocking queued call, so the engine's
// thread waits until the window has run it. Because of that wait, the lambdas may capture maximum
// and text by reference.
class WindowRunHost : public engine::RunHost
{
  public:
    explicit WindowRunHost(TFrmMain* window) : window(window) {}

    void ResetProgress(int maximum) override
    {
        OnWindow([&] { window->ResetProgress(maximum); });
    }
    void StepProgress() override
    {
        OnWindow([&] { window->StepProgress(); });
    }
    void ShowStatus(const std::string& text) override
    {
        OnWindow([&] { window->ShowStatus(text); });
    }
    void ItemWritten() override
    {
        OnWindow([&] { window->ItemWritten(); });
    }
    void NotifyRunEnd() override
    {
        OnWindow([&] { window->NotifyRunEnd(); });
    }

  private:
    // Must be called from a thread other than the window's, because a blocking queued call made on
    // the receiver's own thread deadlocks.
    template <typename Call> void OnWindow(Call call)
    {
        QMetaObject::invokeMethod(window, std::move(call), Qt::BlockingQueuedConnection);
    }

    TFrmMain* window;
};

} // namespace

TMyThread::TMyThread(TFrmMain* window, engine::SearchJob job, std::shared_ptr<engine::RunControl> control,
                     engine::EngineSettings settings)
    : window(window), job(std::move(job)), control(std::move(control)), settings(std::move(settings))
{
}

void TMyThread::RequestStop()
{
    // Only sets the flag; the run ends when the engine next polls it.
    control->stopRequested.store(true);
}

void TMyThread::run()
{
    WindowRunHost host(window);
    engine::Execute(job, host, *control, settings);
}
