// The end steps of a run when an error escapes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Fixtures.h"
#include "engine/run/Worker.h"
#include "web/Fetch.h"
#include "web/PageFile.h"

namespace {

using namespace enginetest;

class ThrowingHost : public RecordingHost
{
  public:
    void StepProgress() override
    {
        RecordingHost::StepProgress();
        throw std::runtime_error("progress bar gone");
    }
};

TEST(WorkerTest, ErrorInsideTheRunStillEndsIt)
{
    // Nothing may leave the machine should the run get as far as a download.
    ::setenv("LOTSCOPE_CONNECT_TO", ":443:127.0.0.1:1,:80:127.0.0.1:1", 1);
    web::InitNetwork();
    RunFixture fixture;
    ThrowingHost host;
    fixture.job.topCategory = 3;
    // A file of the shared name may be another program's: the run makes and removes its own.
    std::ofstream(fixture.settings.tempPagePath) << "old page";

    const engine::RunResult result = engine::Execute(fixture.job, host, fixture.control, fixture.settings);

    // The error is the run's outcome, with its text, never "nothing found".
    EXPECT_EQ(result.end, engine::RunEnd::InternalError);
    EXPECT_EQ(result.message, "progress bar gone");
    EXPECT_EQ(fixture.control.result.end, engine::RunEnd::InternalError);
    EXPECT_FALSE(fixture.control.running.load());
    EXPECT_EQ(ReadFileBytes(fixture.settings.tempPagePath), "old page");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Reset 1", "Step", "End"}));
    // No row: the run that failed leaves no file where there was none, and no temporary file.
    EXPECT_FALSE(std::filesystem::exists(fixture.job.outputPath));
    for (const auto& entry : std::filesystem::directory_iterator(fixture.dir.Path())) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

TEST(WorkerTest, RunningIsSetDuringTheRunAndClearedBeforeTheEndCall)
{
    ::setenv("LOTSCOPE_CONNECT_TO", ":443:127.0.0.1:1,:80:127.0.0.1:1", 1);
    web::InitNetwork();
    RunFixture fixture;
    fixture.job.sellerMode = true;
    fixture.job.sellerId = "s";
    std::vector<bool> runningSeen;
    fixture.host.onCall = [&](const std::string&) { runningSeen.push_back(fixture.control.running.load()); };

    engine::Execute(fixture.job, fixture.host, fixture.control, fixture.settings);

    EXPECT_EQ(fixture.host.calls.back(), "End");
    EXPECT_EQ(runningSeen, (std::vector<bool>{true, false})); // the status line, then the end call
    EXPECT_EQ(fixture.control.result.end, engine::RunEnd::SiteUnreachable);
}

} // namespace
