// PerfMonitor: windows of real time, the smoothed per-frame rates and their average.
#include <cmath>
#include <vector>

#include "common/AllocationCounter.h"
#include "engine/Time.h"
#include "perf/PerfFixture.h"

namespace perftest {
namespace {

class PerfMonitorTest : public PerfFixture {};

TEST_F(PerfMonitorTest, NewComponentHasTheDesignDefaults) {
    PerfMonitor m;
    EXPECT_FALSE(m.debug);
    EXPECT_EQ(m.measureIntervalSec, 5.0f);
    EXPECT_EQ(m.deltaTime, 0.0f);
    EXPECT_EQ(m.averageFPS, 0.0f);
    EXPECT_EQ(m.fpss, 0.0f);
    EXPECT_EQ(m.count, 0);
}

TEST_F(PerfMonitorTest, WindowsAreFiveSecondsOfRealTimeBackToBack) {
    Load({.manager = false});
    // Quarter seconds add up exactly. The first frame starts the monitor at real time 0.25, so
    // the first window ends at 5.25 (frame 21, which is still counted), the next at 10.25.
    std::vector<long> endFrames;
    monitor->OnMeasured.Subscribe([&](float) { endFrames.push_back(engine::Time::frameCount()); });
    Step(0.25f);
    EXPECT_FLOAT_EQ(monitor->nextT, 5.25f);
    Step(0.25f, 60);
    EXPECT_EQ(endFrames, (std::vector<long>{21, 41, 61}));
    EXPECT_EQ(measured.size(), 3u);
}

TEST_F(PerfMonitorTest, AverageIsTheMeanOfTheSmoothedPerFrameRates) {
    Load({.manager = false});
    monitor->measureIntervalSec = 1.0f; // before the monitor starts: the window ends at 1.5
    // The smoothed frame time moves a tenth of the way to each frame's time, from 0:
    //   0.5 s -> 0.05 (20 per second), 0.25 s -> 0.07 (14.2857), 1.0 s -> 0.163 (6.1350);
    // the window's rate is their mean, 13.4736 (not 3 frames in 1.75 s).
    Step(0.5f);
    Step(0.25f);
    EXPECT_TRUE(measured.empty());
    Step(1.0f);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_NEAR(measured[0], 13.4736f, 1e-3f);
    EXPECT_EQ(monitor->averageFPS, measured[0]);
    EXPECT_NEAR(monitor->deltaTime, 0.163f, 1e-6f);
    // A new window began at the frame that ended the last one.
    EXPECT_EQ(monitor->count, 0);
    EXPECT_EQ(monitor->fpss, 0.0f);
    EXPECT_FLOAT_EQ(monitor->nextT, 2.75f);
}

TEST_F(PerfMonitorTest, FirstWindowOfARunReadsHighThenTheRateSettles) {
    Load({.manager = false});
    const float dt = 1.0f / 60.0f;
    const float first = StepUntilMeasured(dt);
    const float second = StepUntilMeasured(dt);
    // The smoothing starts from 0: the first frames give rates of 600, 316, 221 ... per second.
    EXPECT_GT(first, 63.0f);
    EXPECT_NEAR(second, 60.0f, 0.01f);
    EXPECT_NEAR(monitor->deltaTime, dt, 1e-6f);
}

TEST_F(PerfMonitorTest, PausedGameIsMeasuredLikePlay) {
    Load({.manager = false});
    engine::Time::SetTimeScale(0.0f);
    const float dt = 1.0f / 30.0f;
    StepUntilMeasured(dt);
    EXPECT_NEAR(StepUntilMeasured(dt), 30.0f, 0.01f);
    EXPECT_EQ(engine::Time::time(), 0.0f);
}

TEST_F(PerfMonitorTest, RestartBeginsAFullWindowNow) {
    Load({.manager = false});
    Step(0.25f, 10); // real time 2.5, halfway through the first window
    ASSERT_GT(monitor->count, 0);
    monitor->Restart();
    EXPECT_EQ(monitor->count, 0);
    EXPECT_EQ(monitor->fpss, 0.0f);
    EXPECT_FLOAT_EQ(monitor->nextT, 7.5f);
    Step(0.25f, 19); // 7.25
    EXPECT_TRUE(measured.empty());
    Step(0.25f); // 7.5
    ASSERT_EQ(measured.size(), 1u);
}

TEST_F(PerfMonitorTest, MeasureIntervalIsTheSceneValue) {
    Load({.manager = false});
    monitor->measureIntervalSec = 1.0f; // before the monitor starts
    Step(0.25f, 9); // starts at 0.25: windows end at 1.25 and 2.25
    EXPECT_EQ(measured.size(), 2u);
}

TEST_F(PerfMonitorTest, LongFrameEndsOneWindowOnly) {
    Load({.manager = false});
    Step(0.25f);
    Step(12.0f); // more than two windows in one frame
    EXPECT_EQ(measured.size(), 1u);
    EXPECT_FLOAT_EQ(monitor->nextT, 12.25f + 5.0f);
}

TEST_F(PerfMonitorTest, ZeroFrameTimesGiveNoSampleAndNoInfinity) {
    Load({.manager = false});
    // A runner that steps without time (a frame of 0 s) before the first real frame: the smoothed
    // time is still 0, which would be an infinite rate. Those frames are not samples.
    Step(0.0f, 5);
    EXPECT_EQ(monitor->count, 0);
    EXPECT_EQ(monitor->fpss, 0.0f);
    Step(0.5f, 10); // the window ends at 5 s
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_TRUE(std::isfinite(measured[0]));
    EXPECT_EQ(monitor->count, 0);
}

TEST_F(PerfMonitorTest, WindowOfOnlyZeroFrameTimesRaisesNothing) {
    Load({.manager = false});
    Step(0.0f);
    monitor->measureIntervalSec = 0.0f; // every frame ends a window
    monitor->Restart();
    Step(0.0f, 3);
    EXPECT_TRUE(measured.empty());
    EXPECT_EQ(monitor->averageFPS, 0.0f);
}

TEST_F(PerfMonitorTest, DisabledMonitorDoesNotMeasure) {
    Load({.manager = false});
    Step(0.25f);
    monitor->SetEnabled(false);
    Step(0.25f, 40);
    EXPECT_TRUE(measured.empty());
    EXPECT_EQ(monitor->count, 1);
}

TEST_F(PerfMonitorTest, SteadyFramesAllocateNothing) {
    if (!AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted in this build";
    Load({.manager = false});
    measured.reserve(8); // the test's own record of the events
    Step(1.0f / 60.0f, 10);
    const long before = AllocationCounter::Total();
    Step(1.0f / 60.0f, 400); // includes a window end and its event
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    EXPECT_EQ(measured.size(), 1u);
}

} // namespace
} // namespace perftest
