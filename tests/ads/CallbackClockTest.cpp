// The ad network's clock on its own: callbacks in due order, pumped or on its own thread, a
// throwing callback logged, and the delivery hold that lets a listener go safely.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "platform/ads/CallbackClock.h"

using platform::ads::CallbackClock;
using ::testing::ElementsAre;

namespace {

TEST(CallbackClockTest, PumpedCallbacksRunWhenDueInDueOrderThenScheduleOrder) {
    // With false the clock has no thread, so callbacks run inside Pump, on the test's own thread.
    CallbackClock clock(false);
    std::vector<std::string> ran;
    clock.Schedule(2.0, [&] { ran.push_back("late"); });
    clock.Schedule(1.0, [&] { ran.push_back("first of two"); });
    clock.Schedule(1.0, [&] {
        ran.push_back("second of two");
        // Due at once while the clock stands at 1.0, so the Pump already running picks it up too.
        // That makes its count three: the two due at 1.0 and this one.
        clock.Schedule(0.0, [&] { ran.push_back("scheduled meanwhile"); });
    });
    clock.Schedule(0.0, [&] { ran.push_back("now"); });
    EXPECT_EQ(clock.Pump(), 1u);
    clock.Advance(-5.0);
    EXPECT_EQ(clock.Now(), 0.0) << "the clock never runs back";
    clock.Advance(1.0);
    EXPECT_EQ(clock.Pump(), 3u);
    EXPECT_EQ(clock.Pending(), 1u);
    clock.Advance(1.0);
    EXPECT_EQ(clock.Pump(), 1u);
    EXPECT_THAT(ran, ElementsAre("now", "first of two", "second of two", "scheduled meanwhile", "late"));
}

TEST(CallbackClockTest, ACallbackThatThrowsIsLoggedAndTheRestStillRun) {
    CallbackClock clock(false);
    bool after = false;
    clock.Schedule(0.0, [] { throw std::runtime_error("the listener broke"); });
    clock.Schedule(0.0, [&] { after = true; });
    // Drops earlier log lines, so that TakeFailures below sees just this test's.
    LogCapture::Take();
    // The throwing callback counts as run, hence two.
    EXPECT_EQ(clock.Pump(), 2u);
    EXPECT_TRUE(after);
    EXPECT_THAT(LogCapture::TakeFailures(), ElementsAre("LocalAdNetwork: Can't deliver an ad network callback: the listener broke"));
}

TEST(CallbackClockTest, ItsOwnThreadRunsTheCallbacksAndWaitsWhileDeliveryIsHeld) {
    CallbackClock clock(true);
    std::mutex mutex;
    std::condition_variable done;
    std::thread::id ranOn;
    bool ran = false;
    {
        // Taken before Schedule, so the clock's thread can't get to the callback first. It is
        // released at the end of the block, after the lock declared later has let go of the mutex
        // the callback needs.
        const auto hold = clock.HoldDelivery();
        clock.Schedule(0.0, [&] {
            std::lock_guard lock(mutex);
            ranOn = std::this_thread::get_id();
            ran = true;
            done.notify_all();
        });
        EXPECT_EQ(clock.Pump(), 0u) << "nothing to pump with a thread of its own";
        std::unique_lock lock(mutex);
        // The wait gives up the mutex meanwhile, so a callback let through by mistake could set
        // ran and be caught here.
        EXPECT_FALSE(done.wait_for(lock, std::chrono::milliseconds(50), [&] { return ran; })) << "ran while held";
    }
    // The predicate is checked before waiting, so a callback that ran between the two blocks isn't
    // missed.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return ran; }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(CallbackClockTest, StoppingDropsTheCallbacksNotYetRun) {
    CallbackClock clock(false);
    bool ran = false;
    clock.Schedule(0.0, [&] { ran = true; });
    clock.Stop();
    EXPECT_EQ(clock.Pump(), 0u);
    EXPECT_FALSE(ran);
}

} // namespace
