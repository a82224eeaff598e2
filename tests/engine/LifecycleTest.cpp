/*
 * Pins down when the engine calls a component's lifecycle methods and how its clock moves. Tests
 * build objects with Recorders, change their state, advance whole frames and compare the recorded
 * order exactly. Some callbacks run inside the call that causes them, such as Awake when a
 * component is added to an active object, while Start and normal destruction wait for a frame.
 * Many tests call TakeLog first to drop the entries from setup.
 */
#include "EngineFixture.h"

using namespace engine;
using enginetest::EngineTest;
using enginetest::Recorder;
using ::testing::ElementsAre;

namespace {

class LifecycleTest : public EngineTest {
protected:
    // logFrames is set after AddComponent has already run Awake and OnEnable on an active object.
    // That loses nothing, because the switch affects just the per-frame entries.
    Recorder& Add(GameObject& o, const char* label, bool frames = false) {
        auto& r = o.AddComponent<Recorder>(&log, label);
        r.logFrames = frames;
        return r;
    }
};

TEST_F(LifecycleTest, CallbacksRunInEngineOrder) {
    auto& object = GameObject::Create("a");
    Add(object, "a", true);
    EXPECT_THAT(TakeLog(), ElementsAre("a.Awake", "a.OnEnable"));

    engine.time().fixedDeltaTime = kFrame; // one fixed step per frame
    Steps(1);
    EXPECT_THAT(TakeLog(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));

    Destroy(object);
    EXPECT_TRUE(TakeLog().empty()) << "destruction waits for the end of the frame";
    Steps(1);
    // The doomed object still gets a full frame of updates before it is disabled and destroyed.
    EXPECT_THAT(TakeLog(), ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"));
    EXPECT_EQ(engine.objectCount(), 0u);
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsNextFrame) {
    engine.time().fixedDeltaTime = 10.0f; // no fixed steps in the way
    auto& host = GameObject::Create("host");
    auto& first = Add(host, "first", true);
    Steps(1);
    TakeLog();
    first.onUpdate = [&] {
        Add(host, "late", true);
        // Without this, every further frame would add another component.
        first.onUpdate = nullptr;
    };
    Steps(1);
    // The new component wakes at once but gets no LateUpdate in this frame, because it hasn't
    // started. In the next frame its Start comes before all updates.
    EXPECT_THAT(TakeLog(), ElementsAre("first.Update", "late.Awake", "late.OnEnable", "first.LateUpdate"));
    Steps(1);
    EXPECT_THAT(TakeLog(), ElementsAre("late.Start", "first.Update", "late.Update", "first.LateUpdate",
                                       "late.LateUpdate"));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtreeAndReactivatingEnablesIt) {
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child", &parent.transform());
    auto& grandchild = GameObject::Create("grandchild", &child.transform());
    Add(parent, "p");
    Add(child, "c");
    Add(grandchild, "g");
    TakeLog();

    child.SetActive(false);
    EXPECT_THAT(TakeLog(), ElementsAre("c.OnDisable", "g.OnDisable"));
    EXPECT_FALSE(grandchild.activeInHierarchy());
    // Deactivating an ancestor leaves the grandchild's own flag alone, which is how it comes back
    // without a call of its own.
    EXPECT_TRUE(grandchild.activeSelf());

    parent.SetActive(false);
    EXPECT_THAT(TakeLog(), ElementsAre("p.OnDisable")) << "already inactive below";
    // Changes the child's flag without any callback. The flag takes effect when the parent is
    // activated, and the callbacks then run from the top down.
    child.SetActive(true);
    EXPECT_TRUE(TakeLog().empty()) << "the parent is still inactive";
    parent.SetActive(true);
    EXPECT_THAT(TakeLog(), ElementsAre("p.OnEnable", "c.OnEnable", "g.OnEnable"));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveWakesOnFirstActivation) {
    auto& object = GameObject::Create("late");
    // Must come before the component is added, or Awake and OnEnable would run right away.
    object.SetActive(false);
    Add(object, "x");
    Steps(2);
    EXPECT_TRUE(TakeLog().empty());
    object.SetActive(true);
    Steps(1);
    EXPECT_THAT(TakeLog(), ElementsAre("x.Awake", "x.OnEnable", "x.Start"));
}

TEST_F(LifecycleTest, DisabledComponentIsAwakeButNotStarted) {
    auto& object = GameObject::Create("o");
    auto& r = object.AddComponent<Recorder>(&log, "r");
    r.logFrames = false;
    r.SetEnabled(false);
    Steps(1);
    // The component was enabled when added, so it sees OnEnable and then OnDisable. Start is held
    // back until it is enabled again, and Awake isn't repeated.
    EXPECT_THAT(TakeLog(), ElementsAre("r.Awake", "r.OnEnable", "r.OnDisable"));
    r.SetEnabled(true);
    Steps(1);
    EXPECT_THAT(TakeLog(), ElementsAre("r.OnEnable", "r.Start"));
}

TEST_F(LifecycleTest, DestroyImmediateRunsCallbacksAtOnceAndRefsBecomeNone) {
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child", &parent.transform());
    Add(child, "c");
    TakeLog();
    // Made while the child exists. After DestroyImmediate the child reference must not be used,
    // but the Ref can still be asked and reports none.
    Ref<GameObject> ref(child);
    DestroyImmediate(child);
    EXPECT_THAT(TakeLog(), ElementsAre("c.OnDisable", "c.OnDestroy"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(parent.transform().childCount(), 0);
    Steps(1);
    EXPECT_EQ(engine.objectCount(), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsTheObject) {
    auto& object = GameObject::Create("o");
    auto& r = Add(object, "r");
    TakeLog();
    Destroy(r);
    Steps(1);
    // Destruction waits for the end of the frame, so the component is still started first.
    EXPECT_THAT(TakeLog(), ElementsAre("r.Start", "r.OnDisable", "r.OnDestroy"));
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(engine.objectCount(), 1u);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
    auto& object = GameObject::Create("o");
    Ref<GameObject> ref(object);
    Destroy(object, 0.5f);
    // 29 frames of 1/60 s make about 0.483 s, short of the 0.5 s delay; the 30th reaches it.
    Steps(29);
    EXPECT_TRUE(ref);
    Steps(1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FixedStepsFollowScaledGameTime) {
    auto& object = GameObject::Create("o");
    auto& r = Add(object, "r", true);
    (void)r;
    Steps(1, 0.1f); // 0.1 s of game time: five steps of 0.02
    // Takes the log as it counts, so each result covers just the frames since the previous count.
    auto count = [&] {
        auto entries = TakeLog();
        return std::count(entries.begin(), entries.end(), "r.FixedUpdate");
    };
    EXPECT_EQ(count(), 5);
    engine.time().timeScale = 0.5f;
    Steps(1, 0.1f);
    EXPECT_EQ(count(), 2) << "0.05 s of game time makes two steps, the rest carries over";
    Steps(1, 0.1f);
    // The 0.01 s left over plus 0.05 s makes 0.06 s, which is three steps.
    EXPECT_EQ(count(), 3);
    engine.time().timeScale = 0.0f;
    Steps(10, 0.1f);
    EXPECT_EQ(count(), 0);
}

TEST_F(LifecycleTest, ApplicationPauseReachesEveryLiveComponent) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    // Inactive before its component is added, so that one is never awake and hears nothing of the
    // pause.
    b.SetActive(false);
    Add(a, "a");
    Add(b, "b");
    TakeLog();
    engine.SetApplicationPause(true);
    engine.SetApplicationPause(false);
    EXPECT_THAT(TakeLog(), ElementsAre("a.Pause", "a.Resume"));
}

TEST_F(LifecycleTest, ClockAdvancesExactlyWithTheFrames) {
    engine.time().timeScale = 0.5f;
    Steps(10, 0.1f);
    EXPECT_EQ(Time::frameCount(), 10);
    EXPECT_NEAR(Time::time(), 0.5f, 1e-5);
    // Real time is the sum of the unscaled frame lengths given to Step, 10 x 0.1 s, not a reading
    // of the system clock. Game time advances by half of that.
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0f, 1e-5);
    EXPECT_NEAR(Time::deltaTime(), 0.05f, 1e-6);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 0.1f, 1e-6);
}

} // namespace
