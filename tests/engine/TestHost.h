// A run host for tests: records every call in order (texts as UTF-8).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/run/RunHost.h"
#include "web/Text.h"

namespace enginetest {

class RecordingHost : public engine::RunHost
{
  public:
    std::vector<std::string> calls;
    // Runs after a call is recorded (a test may request a stop from here).
    std::function<void(const std::string& call)> onCall;

    void ResetProgress(int maximum) override { Record("Reset " + std::to_string(maximum)); }
    void StepProgress() override { Record("Step"); }
    void ShowStatus(const std::string& text) override { Record("Status " + web::Cp932ToUtf8(text)); }
    void NotifyRunEnd() override { Record("End"); }
    // Counted, not recorded: the window's progress by items follows them.
    void ItemWritten() override { ++itemsWritten; }
    int itemsWritten = 0;

    // The calls whose text begins with prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        }
        return found;
    }

  protected:
    void Record(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }
};

} // namespace enginetest
