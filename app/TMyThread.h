// The worker thread of one run: runs the engine with the window as its host.
#pragma once

#include <memory>

#include <QThread>

#include "engine/run/SearchJob.h"
#include "engine/run/Worker.h"

class TFrmMain;

class TMyThread : public QThread
{
    Q_OBJECT
  public:
    // control is shared with the window: the stop request goes in, running and itemsWritten come out.
    TMyThread(TFrmMain* window, engine::SearchJob job, std::shared_ptr<engine::RunControl> control,
              engine::EngineSettings settings);

    // The terminate request; the engine polls it between searches, while scanning a page and
    // between items.
    void RequestStop();

  protected:
    void run() override;

  private:
    TFrmMain* window;
    const engine::SearchJob job;
    const std::shared_ptr<engine::RunControl> control;
    const engine::EngineSettings settings;
};
