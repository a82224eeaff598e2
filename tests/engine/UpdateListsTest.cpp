/*
 * Checks that a component is entered for the frame hooks its class overrides, and that the engine
 * calls those hooks in a steady order while components come and go. HooksOf gives a class's hooks
 * as a bit mask, compared here with masks built by Bit. The fixture tests then add, disable,
 * enable and destroy components from inside an Update and read the resulting calls from the shared
 * log.
 */
#include <algorithm>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"

namespace enginetest {
namespace {

using engine::Component;

class Plain : public engine::Cloneable<Plain> {};
class Counter : public engine::Cloneable<Counter> {
public:
    void Update() override { ++updates; }
    int updates = 0;
};
// Overrides nothing itself: its base's Update must still run.
class Derived : public engine::Cloneable<Derived, Counter> {};
class PrivateHook : public Component {
public:
    int lateUpdates = 0;

private:
    // Private here, yet callable through the base class: access is checked against the type used
    // in the call, not against the override.
    void LateUpdate() override { ++lateUpdates; }
};

// The hook's value is a bit position: position 2 gives 1 << 2 = 4. The result is one byte, so
// positions must stay below 8.
constexpr std::uint8_t Bit(Component::Hook hook) { return static_cast<std::uint8_t>(1u << hook); }

TEST(UpdateListsTest, ClassesJoinOnlyTheHooksTheyOverride) {
    EXPECT_EQ(Component::HooksOf<Plain>(), 0);
    EXPECT_EQ(Component::HooksOf<Counter>(), Bit(Component::kUpdate));
    EXPECT_EQ(Component::HooksOf<Derived>(), Bit(Component::kUpdate));
    // An override that can't be named from outside still counts.
    EXPECT_EQ(Component::HooksOf<PrivateHook>(), Bit(Component::kLateUpdate));
}

using UpdateLists = EngineTest;

TEST_F(UpdateLists, InheritedPrivateAndCopiedHooksRun) {
    auto& object = engine.CreateObject("Holder");
    auto& derived = object.AddComponent<Derived>();
    auto& hidden = object.AddComponent<PrivateHook>();
    object.AddComponent<Plain>();
    // Copied before the first frame, so original and copy both count from 0 and reach 3.
    auto& copy = engine.Instantiate(object);
    Steps(3);
    EXPECT_EQ(derived.updates, 3);
    EXPECT_EQ(hidden.lateUpdates, 3);
    EXPECT_EQ(copy.GetComponent<Derived>()->updates, 3);
}

TEST_F(UpdateLists, AComponentAddedOrEnabledDuringTheFrameStartsOnTimeAndKeepsTheOrder) {
    engine.time().fixedDeltaTime = kFrame; // one fixed step per frame
    auto& first = engine.CreateObject("First").AddComponent<Recorder>(&log, "first");
    auto& second = engine.CreateObject("Second").AddComponent<Recorder>(&log, "second");
    // Gets the Awake, OnEnable and Start entries of both recorders out of the way.
    Steps(1);
    TakeLog();
    // First adds a component mid-frame and disables the one after it.
    engine::GameObject* late = nullptr;
    first.onUpdate = [&] {
        late = &engine.CreateObject("Late");
        late->AddComponent<Recorder>(&log, "late");
        second.SetEnabled(false);
        first.onUpdate = nullptr; // last: it drops this very function
    };
    Steps(1);
    // The late component wakes inside AddComponent, but its Start and frame hooks wait for the
    // next frame. The second one had its FixedUpdate before being disabled and misses the rest of
    // the frame.
    EXPECT_THAT(TakeLog(), ::testing::ElementsAre("first.FixedUpdate", "second.FixedUpdate", "first.Update", "late.Awake", "late.OnEnable", "second.OnDisable",
                                                  "first.LateUpdate"));
    second.SetEnabled(true);
    Steps(1);
    // The second component returns to its place between first and late although it was enabled
    // after late was added. It gets no second Start.
    EXPECT_THAT(TakeLog(), ::testing::ElementsAre("second.OnEnable", "late.Start", "first.FixedUpdate",
                                                  "second.FixedUpdate", "late.FixedUpdate", "first.Update",
                                                  "second.Update", "late.Update", "first.LateUpdate",
                                                  "second.LateUpdate", "late.LateUpdate"));
    // Destroyed mid-frame: the ones after it still run, it does not.
    first.onUpdate = [&] {
        // The reference second dangles after this call and must not be used again.
        engine.DestroyImmediate(second.gameObject());
        first.onUpdate = nullptr;
    };
    Steps(1);
    const auto frame = TakeLog();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "second.Update"), 0);
    // Exactly one call: removing an entry during the pass neither skips nor repeats the one behind
    // it.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "late.LateUpdate"), 1);
}

} // namespace
} // namespace enginetest
