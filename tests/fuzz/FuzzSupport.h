// Shared pieces of the fuzz targets: the input as page lines, the record's invariant, and a quiet
// simple run for the listing parsers (no network, rows to /dev/null).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ItemRecord.h"
#include "engine/pages/DetailText.h"
#include "engine/run/RunHost.h"
#include "engine/run/RunState.h"
#include "tests/support/QuietRunHost.h"

namespace fuzz {

inline web::PageLines Lines(const uint8_t* data, size_t size)
{
    return engine::detail::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
}

// A CSV row stays one line: no field may hold a line break.
inline void CheckRecord(const engine::ItemRecord& record)
{
    for (const std::string& field : record.fields) {
        if (field.find_first_of("\r\n") != std::string::npos)
            __builtin_trap();
    }
}

using QuietHost = testsupport::QuietRunHost;

// A simple run without images whose rows go to /dev/null.
struct QuietRun
{
    explicit QuietRun(bool sellerMode)
    {
        job.sellerMode = sellerMode;
        job.sellerId = "seller";
        job.outputPath = "/dev/null";
        settings.tempPagePath = "/dev/null";
        settings.pauseMilliseconds = 0;
        settings.fetchedAtStamp = [] { return std::string("2024/05/01 09:07"); };
        run.outputFile.Open(job.outputPath);
    }

    engine::SearchJob job;
    QuietHost host;
    engine::RunControl control;
    engine::EngineSettings settings;
    engine::RunState run{job, host, control, settings};
};

} // namespace fuzz
