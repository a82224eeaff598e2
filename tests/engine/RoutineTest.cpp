/*
 * Starts coroutines on a component, steps the engine frame by frame and checks in which frame they
 * begin, resume and end. The Record coroutine writes its tag and the frame number into trace
 * before and after a wait, so an expected list pins both order and timing. Other tests use endless
 * loops to see what a stop, a deactivation or a destroy cuts off. Delayed calls made with Invoke
 * are checked to be separate from routines, and the last test drives a routine with RunSync,
 * without the fixture.
 */
#include "EngineFixture.h"
#include "common/LogCapture.h"

using namespace engine;
using enginetest::EngineTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class Host : public Component {};

class RoutineTest : public EngineTest {
protected:
    // Built in the constructor, after the EngineTest base, so the host exists before the first
    // frame and routines started at the top of a test begin at frame 0.
    Host& host = GameObject::Create("host").AddComponent<Host>();
    std::vector<std::string> trace;

    // Both parameters are taken by value: a coroutine keeps its parameters in its own frame, so
    // they outlive the caller's temporaries while the routine is suspended.
    Routine Record(std::string tag, detail::WaitAwaiter wait) {
        trace.push_back(tag + ":begin@" + std::to_string(Time::frameCount()));
        co_await std::move(wait);
        trace.push_back(tag + ":end@" + std::to_string(Time::frameCount()));
    }
};

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWait) {
    host.StartCoroutine(Record("a", NextFrame()));
    // No frame has been stepped yet: the body ran inside StartCoroutine as far as its co_await.
    EXPECT_THAT(trace, ElementsAre("a:begin@0"));
    Steps(1);
    EXPECT_THAT(trace, ElementsAre("a:begin@0", "a:end@1"));
    EXPECT_EQ(engine.runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAfterLateUpdate) {
    struct Late : Component {
        std::vector<std::string>* out;
        void LateUpdate() override { out->push_back("late"); }
    };
    auto& late = host.gameObject().AddComponent<Late>();
    late.out = &trace;
    // Frame 1 lets the Late component start; the "late" it logs is cleared, so it can't be
    // mistaken for the one under test.
    Steps(1);
    trace.clear();
    struct Starter : Component {
        std::function<void()> f;
        void Update() override {
            // The exchange empties f before the call, so the routine is started in one Update and
            // not again in the next. The callable lives on in the temporary until the call
            // returns.
            if (f) std::exchange(f, nullptr)();
        }
    };
    auto& starter = host.gameObject().AddComponent<Starter>();
    Steps(1); // starter is started
    trace.clear();
    starter.f = [&] { host.StartCoroutine(Record("e", EndOfFrame())); };
    Steps(1);
    // Frames 1 and 2 went to starting the two components, so this is frame 3: Update begins the
    // routine, LateUpdate logs "late", then the wait ends with the frame count unchanged.
    EXPECT_THAT(trace, ElementsAre("e:begin@3", "late", "e:end@3"));
}

TEST_F(RoutineTest, GameTimeWaitsFreezeWhileTheTimeScaleIsZero) {
    host.StartCoroutine(Record("game", WaitForSeconds(0.5f)));
    host.StartCoroutine(Record("real", WaitForSecondsRealtime(0.5f)));
    // Set after both routines have begun, so it is the running waits that are tested.
    engine.time().timeScale = 0.0f;
    Steps(60);
    EXPECT_THAT(trace, ElementsAre("game:begin@0", "real:begin@0", "real:end@30"));
    engine.time().timeScale = 1.0f;
    // The 60 frozen frames add nothing to the game wait. Half a second is 30 frames, so it is
    // still waiting after frame 89 and ends at frame 90.
    Steps(29);
    EXPECT_EQ(trace.size(), 3u);
    Steps(1);
    EXPECT_EQ(trace.back(), "game:end@90");
}

TEST_F(RoutineTest, PredicateAndAsyncWaits) {
    bool ready = false;
    // Shared with the wait, so the test can complete the operation while the routine is suspended
    // on it.
    auto op = std::make_shared<ManualAsyncOperation>();
    host.StartCoroutine(Record("pred", WaitUntil([&] { return ready; })));
    host.StartCoroutine(Record("async", WaitForAsync(op)));
    Steps(5);
    EXPECT_EQ(trace.size(), 2u);
    ready = true;
    // Completing the operation between frames resumes nothing by itself: both waits are found
    // finished in the next step, frame 6, and go on in the order they were started.
    op->Complete();
    Steps(1);
    EXPECT_THAT(trace, ElementsAre("pred:begin@0", "async:begin@0", "pred:end@6", "async:end@6"));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    // A lambda coroutine reads its captures from the closure object, not from its own frame. The
    // closure must therefore outlive the routine, which is why the lambdas here are named locals
    // and are not called as temporaries.
    auto inner = [this]() -> Routine {
        trace.push_back("inner:1");
        co_await NextFrame();
        trace.push_back("inner:2");
        co_await NextFrame();
        trace.push_back("inner:3");
    };
    auto outer = [this, inner]() -> Routine {
        trace.push_back("outer:before");
        // Awaiting a routine runs it at once up to its own first wait, so "inner:1" is already
        // there when StartCoroutine returns.
        co_await inner();
        trace.push_back("outer:after@" + std::to_string(Time::frameCount()));
    };
    host.StartCoroutine(outer());
    EXPECT_THAT(trace, ElementsAre("outer:before", "inner:1"));
    // The inner routine has two one-frame waits. The parent goes on in the frame in which it ends,
    // frame 2, with no extra frame lost.
    Steps(2);
    EXPECT_THAT(trace, ElementsAre("outer:before", "inner:1", "inner:2", "inner:3", "outer:after@2"));
}

TEST_F(RoutineTest, StopByNameByHandleAndAll) {
    // Never ends by itself, so a tag missing from a later frame means that the routine was
    // stopped.
    auto loop = [this](std::string tag) -> Routine {
        while (true) {
            trace.push_back(tag);
            co_await NextFrame();
        }
    };
    host.StartCoroutine(loop("check"), "DelayedCheck");
    RoutineHandle other = host.StartCoroutine(loop("other"), "Other");
    host.StartCoroutine(loop("third"), "Third");
    // Drops the tags the three loops pushed while being started; what follows comes from resumed
    // routines.
    trace.clear();
    host.StopCoroutine("DelayedCheck");
    EXPECT_FALSE(host.IsRunning("DelayedCheck"));
    Steps(1);
    EXPECT_THAT(trace, ElementsAre("other", "third"));
    host.StopCoroutine(other);
    trace.clear();
    Steps(1);
    EXPECT_THAT(trace, ElementsAre("third"));
    host.StopAllCoroutines();
    trace.clear();
    Steps(1);
    EXPECT_TRUE(trace.empty());
}

TEST_F(RoutineTest, StopsWhenTheObjectIsDeactivatedOrDestroyedButNotWhenDisabled) {
    auto loop = [this]() -> Routine {
        while (true) {
            trace.push_back("tick");
            co_await NextFrame();
        }
    };
    host.StartCoroutine(loop());
    host.SetEnabled(false);
    Steps(1);
    // One tick from the start and one from the frame stepped while disabled.
    EXPECT_EQ(trace.size(), 2u) << "a disabled component keeps its routines";
    host.gameObject().SetActive(false);
    Steps(1);
    EXPECT_EQ(trace.size(), 2u);
    // Reactivating doesn't bring the first loop back: if it did, it would add a tick of its own to
    // the final count.
    host.gameObject().SetActive(true);
    host.SetEnabled(true);
    host.StartCoroutine(loop());
    Destroy(host.gameObject());
    Steps(2);
    // The second loop ticks when started (3) and once more in the next frame (4), because Destroy
    // takes effect later than the call. The second step adds nothing.
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_EQ(engine.runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, CannotStartOnAnInactiveObject) {
    host.gameObject().SetActive(false);
    EXPECT_FALSE(host.StartCoroutine(Record("x", NextFrame())));
    // Calling Record only creates the routine; its body runs when StartCoroutine accepts it, so a
    // refused start leaves no "begin" entry.
    EXPECT_TRUE(trace.empty());
}

TEST_F(RoutineTest, ARoutineCanStopItself) {
    auto self = [this]() -> Routine {
        trace.push_back("before");
        // This runs inside StartCoroutine, so the routine must be findable by name before that
        // call returns. The body still carries on to its next co_await and is simply not resumed
        // from there.
        host.StopCoroutine("Self");
        co_await NextFrame();
        trace.push_back("after");
    };
    host.StartCoroutine(self(), "Self");
    Steps(2);
    EXPECT_THAT(trace, ElementsAre("before"));
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEnds) {
    auto failing = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    // Takes out what was captured earlier, since the check below expects exactly one failure.
    LogCapture::Take();
    host.StartCoroutine(failing(), "Fetch");
    // The exception is thrown in frame 1; the second step shows that the engine keeps running
    // after it.
    Steps(2);
    EXPECT_EQ(engine.runningRoutineCount(), 0u);
    EXPECT_THAT(LogCapture::TakeFailures(), ElementsAre(HasSubstr("Can't finish routine 'Fetch': boom")));
}

TEST_F(RoutineTest, InvokeCallsOnceLaterUnlessCancelled) {
    int calls = 0;
    host.Invoke("LoadRewarded", 1.0f, [&] { ++calls; });
    // Adds 10 where the other call adds 1, so the total tells which of them ran.
    host.Invoke("LoadInterstitial", 1.0f, [&] { calls += 10; });
    host.CancelInvoke("LoadInterstitial");
    host.StopAllCoroutines();
    EXPECT_TRUE(host.IsInvoking("LoadRewarded")) << "delayed calls are not routines";
    // One second is 60 frames: nothing after 59, one call at 60, and no repeat in the 120 that
    // follow.
    Steps(59);
    EXPECT_EQ(calls, 0);
    Steps(1);
    EXPECT_EQ(calls, 1);
    Steps(120);
    EXPECT_EQ(calls, 1);
}

TEST_F(RoutineTest, CancellingEveryInvokeSparesTheRoutinesAndOtherComponents) {
    // A second Host on the same object, using the same call name below: cancelling has to go by
    // component, not by object or name.
    Host& other = host.gameObject().AddComponent<Host>();
    int calls = 0;
    host.Invoke("LoadRewarded", 1.0f, [&] { ++calls; });
    host.Invoke("LoadInterstitial", 1.0f, [&] { calls += 10; });
    other.Invoke("LoadRewarded", 1.0f, [&] { calls += 100; });
    host.StartCoroutine(Record("spin", WaitForSeconds(1.0f)), "Spin");
    host.CancelInvoke();
    EXPECT_FALSE(host.IsInvoking("LoadRewarded"));
    EXPECT_FALSE(host.IsInvoking("LoadInterstitial"));
    EXPECT_TRUE(other.IsInvoking("LoadRewarded"));
    EXPECT_TRUE(host.IsRunning("Spin")) << "a routine is not a delayed call";
    Steps(60);
    // The weights are 1, 10 and 100, so exactly 100 means that just the other component's call
    // ran.
    EXPECT_EQ(calls, 100);
    EXPECT_THAT(trace, ElementsAre("spin:begin@0", "spin:end@60"));
}

TEST(RunSyncTest, PollsOperationsAndPassesOverOtherWaits) {
    std::vector<std::string> trace;
    auto op = std::make_shared<ManualAsyncOperation>();
    // Completes the operation from another thread while RunSync blocks this one; the thread holds
    // its own shared pointer to it.
    std::thread finisher([op] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        op->Complete();
    });
    auto inner = [&]() -> Routine {
        // Passed over by RunSync; really waiting would hold the test for 100 seconds.
        co_await WaitForSeconds(100.0f);
        trace.push_back("inner");
    };
    auto outer = [&]() -> Routine {
        co_await NextFrame();
        co_await WaitForAsync(op);
        trace.push_back(op->isDone() ? "done" : "not done");
        co_await inner();
        trace.push_back("outer");
    };
    RunSync(outer());
    // A std::thread must be joined before it is destroyed, or the program terminates.
    finisher.join();
    EXPECT_THAT(trace, ElementsAre("done", "inner", "outer"));
}

} // namespace
