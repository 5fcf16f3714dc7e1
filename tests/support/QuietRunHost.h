// A run host that shows nothing: for runs in tests, fuzz targets and benchmarks that need no window.
#pragma once

#include <string>

#include "engine/run/RunHost.h"

namespace testsupport {

class QuietRunHost : public engine::RunHost
{
  public:
    void ResetProgress(int) override {}
    void StepProgress() override {}
    void ShowStatus(const std::string&) override {}
    void NotifyRunEnd() override { ++runEnds; }

    int runEnds = 0;
};

} // namespace testsupport
