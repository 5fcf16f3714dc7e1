// A run host that shows nothing: for runs in tests, fuzz targets and benchmarks that need no window.
#pragma once

#include <optional>
#include <string>

#include "engine/RunHost.h"

namespace testsupport {

class QuietRunHost : public engine::RunHost
{
  public:
    std::string LookupTopCategoryCode(int) override { return "0"; }
    void ResetProgress(int) override {}
    void StepProgress() override {}
    void ShowStatus(const std::string&) override {}
    std::optional<engine::TreeNodeInfo> ReadTreeNode(int) override { return std::nullopt; }
    void NotifyRunEnd() override { ++runEnds; }

    int runEnds = 0;
};

} // namespace testsupport
