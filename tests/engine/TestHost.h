// A run host for tests: answers from tables and records every call in order (texts as UTF-8).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/RunHost.h"
#include "web/Text.h"

namespace enginetest {

class RecordingHost : public engine::RunHost
{
  public:
    std::map<int, std::string> topCategoryCodes;
    std::map<int, engine::TreeNodeInfo> treeNodes; // texts given in UTF-8, converted on reading
    std::vector<std::string> calls;
    // Runs after a call is recorded (a test may request a stop from here).
    std::function<void(const std::string& call)> onCall;

    std::string LookupTopCategoryCode(int topCategory) override
    {
        Record("Lookup " + std::to_string(topCategory));
        const auto found = topCategoryCodes.find(topCategory);
        return found == topCategoryCodes.end() ? "0" : found->second;
    }
    void ResetProgress(int maximum) override { Record("Reset " + std::to_string(maximum)); }
    void StepProgress() override { Record("Step"); }
    void ShowStatus(const std::string& text) override { Record("Status " + web::Cp932ToUtf8(text)); }
    std::optional<engine::TreeNodeInfo> ReadTreeNode(int position) override
    {
        Record("Node " + std::to_string(position));
        const auto found = treeNodes.find(position);
        if (found == treeNodes.end())
            return std::nullopt;
        engine::TreeNodeInfo node = found->second;
        node.text = web::Utf8ToCp932(node.text);
        node.parentText = web::Utf8ToCp932(node.parentText);
        return node;
    }
    void NotifyRunEnd() override { Record("End"); }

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

  private:
    void Record(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }
};

} // namespace enginetest
