// PerfManager: stored settings at creation, and the steps down and up on window averages.
#include <ostream>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "engine/render/RenderList.h"
#include "perf/PerfFixture.h"
#include "common/TestFolder.h"

namespace perftest {
namespace {

using engine::PlayerPrefs;

// Frame times whose settled rate is the wanted window average (see WindowAt).
const float kAt24_9 = 1.0f / 24.9f;
// StepsAndSaves expects a window at this frame time to average exactly 25.0f, so a value that is
// only close to 25 frames per second would fail its equality check.
const float kAt25 = 0.04f;
const float kAt45 = 1.0f / 45.0f;
// One frame per second above the default upper threshold of 45, so a window at this rate counts as
// fast. kAt24_9 sits just below the lower threshold of 25 in the same way.
const float kAt46 = 1.0f / 46.0f;
const float kAt10 = 0.1f;

// Tests seed settings with Store, build the scene with Load, then run whole measuring windows at a
// chosen frame time and look at the preset, the post-processing state and the counters of the
// store.
class PerfManagerTest : public PerfFixture {
protected:
    // Must come before Load for the manager to find the value at creation. The counters go back to
    // 0 after the flush, so the writes and saves a test checks later are the manager's and not the
    // seeding's.
    void Store(std::string_view key, int value) {
        PlayerPrefs::SetInt(key, value);
        PlayerPrefs::Save();
        store().writes = 0;
        store().saves = 0;
    }
    // On needs all three switches on and Off needs all three off. With only some of them on both
    // return false, so assert the state you want instead of negating the other one.
    bool PostProcessingOn() const {
        return LayerEnabled() && VolumeEnabled() && QualitySettings::postProcessingEnabled();
    }
    bool PostProcessingOff() const {
        return !LayerEnabled() && !VolumeEnabled() && !QualitySettings::postProcessingEnabled();
    }
};

TEST_F(PerfManagerTest, NewComponentHasTheDesignDefaults) {
    PerfManager m;
    EXPECT_FALSE(m.debug);
    EXPECT_EQ(m.lowFpsThreshold, 25);
    EXPECT_EQ(m.hiFpsThreshold, 45);
    EXPECT_EQ(m.MaxQualityLevel, 3);
    EXPECT_TRUE(m.PPObjects.empty());
    EXPECT_EQ(m.monitor(), nullptr);
    // These strings are the keys in the players' stored settings. With a different string, a value
    // saved under the old key would no longer be found.
    EXPECT_EQ(PerfManager::PREFS_DISABLE_PP_B, "prefs_disable_pp");
    EXPECT_EQ(PerfManager::PREFS_QUALITY_LEVEL_I, "prefs_quality_level");
}

TEST_F(PerfManagerTest, ApplyTargetFramerateTurnsVSyncOffAndAimsAt60) {
    PerfManager::ApplyTargetFramerate();
    EXPECT_FALSE(PerfManager::vSync());
    EXPECT_EQ(PerfManager::targetFrameRate(), 60);
}

// --- Creation ---------------------------------------------------------------------------------

// What was stored before the scene loads decides the preset and post-processing at creation,
// and creation itself writes nothing.
struct StoredSettings {
    const char* name;
    int storedLevel; // -1: none stored
    bool storedPpOff; // the post-processing switch stored as off
    int level; // the preset after creation
    bool ppOn;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const StoredSettings& row, std::ostream* os) { *os << row.name; }

class PerfManagerCreationTest : public PerfManagerTest, public ::testing::WithParamInterface<StoredSettings> {};

TEST_P(PerfManagerCreationTest, StoredSettingsAreAppliedWithoutWriting) {
    const StoredSettings& row = GetParam();
    // With 0 as the starting point, a row that expects 1 or 3 can pass only if creation really
    // sets the preset.
    QualitySettings::SetQualityLevel(0); // the engine's own preset is never kept
    // Compared with -1 and not with "below 0", because the row that stores -2 needs its value to
    // reach the store and be clamped to 0.
    if (row.storedLevel != -1) Store(Prefs::PREFS_QUALITY_LEVEL_I, row.storedLevel);
    if (row.storedPpOff) Store(Prefs::PREFS_DISABLE_PP_B, 1);
    Load(); // no frame yet: the scene's objects have only woken
    EXPECT_EQ(QualitySettings::GetQualityLevel(), row.level);
    EXPECT_TRUE(row.ppOn ? PostProcessingOn() : PostProcessingOff());
    EXPECT_EQ(manager->IsPostprocessingEnabled(), row.ppOn);
    // Holds for the clamped rows too: a stored 9 is applied as preset 3, but the 9 itself is not
    // rewritten.
    EXPECT_EQ(store().writes, 0);
    EXPECT_EQ(store().saves, 0);
}

// The last argument turns each row's name into part of the test's name, so names must be unique
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Stored, PerfManagerCreationTest,
    ::testing::Values(StoredSettings{"FirstRunStartsAtTheHighestPresetAsTheSceneHasIt", -1, false, 3, true},
                      StoredSettings{"StoredPresetIsApplied", 1, false, 1, true},
                      StoredSettings{"StoredPresetAboveTheEnginePresetsIsClamped", 9, false, 3, true},
                      StoredSettings{"StoredPresetBelowTheEnginePresetsIsClamped", -2, false, 0, true},
                      StoredSettings{"StoredPostProcessingSwitchTurnsItOff", -1, true, 3, false}),
    [](const ::testing::TestParamInfo<StoredSettings>& param) { return std::string(param.param.name); });

// --- The design's edge cases ------------------------------------------------------------------

// Window averages against the thresholds: what changes, and what is stored and flushed.
struct WindowCase {
    const char* name;
    int storedLevel; // -1: none stored
    bool storedPpOff;
    // Equal neighbours are recognised by comparing the floats with ==, which works because the
    // rows reuse the same constants.
    std::vector<float> windows; // each window's frame time; a repeat follows on back to back
    int level; // the preset after the windows
    bool ppOn;
    int writes;
    int saves;
    int storedLevelAfter; // -1: no key
    bool storedPpOffAfter;
};

void PrintTo(const WindowCase& row, std::ostream* os) { *os << row.name; }

class PerfManagerWindowTest : public PerfManagerTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PerfManagerWindowTest, StepsAndSaves) {
    const WindowCase& row = GetParam();
    // Level 0 is a real stored value here: the row for the lowest preset depends on it being
    // written.
    if (row.storedLevel >= 0) Store(Prefs::PREFS_QUALITY_LEVEL_I, row.storedLevel);
    if (row.storedPpOff) Store(Prefs::PREFS_DISABLE_PP_B, 1);
    Load();
    for (std::size_t i = 0; i < row.windows.size(); ++i) {
        const float dt = row.windows[i];
        // A window at the same frame time as the one before simply continues, since the smoothed
        // rate has already settled there. A new frame time goes through WindowAt. {kAt24_9,
        // kAt24_9} therefore uses WindowAt once and StepUntilMeasured once.
        const float afps = i > 0 && row.windows[i - 1] == dt ? StepUntilMeasured(dt) : WindowAt(dt);
        // At the thresholds the average must be exactly on them, or the case proves nothing.
        if (dt == kAt25 || dt == kAt45) EXPECT_EQ(afps, dt == kAt25 ? 25.0f : 45.0f);
        else EXPECT_NEAR(afps, 1.0f / dt, 1e-3f);
    }
    EXPECT_EQ(QualitySettings::GetQualityLevel(), row.level);
    EXPECT_TRUE(row.ppOn ? PostProcessingOn() : PostProcessingOff());
    EXPECT_EQ(store().writes, row.writes);
    EXPECT_EQ(store().saves, row.saves); // each change flushed at once
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());
    // HasKey is checked apart from the value, because GetInt returns the same -1 for a missing key
    // as for a stored -1.
    EXPECT_EQ(PlayerPrefs::HasKey(Prefs::PREFS_QUALITY_LEVEL_I), row.storedLevelAfter >= 0);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::PREFS_QUALITY_LEVEL_I, -1), row.storedLevelAfter);
    EXPECT_EQ(PlayerPrefs::HasKey(Prefs::PREFS_DISABLE_PP_B), row.storedPpOffAfter);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::PREFS_DISABLE_PP_B, 0), row.storedPpOffAfter ? 1 : 0);
}

// Example, second row: the first window at 24.9 is below 25 and switches post-processing off (one
// write), the second lowers the preset from 3 to 2 (another), hence 2 writes and 2 saves. Averages
// of exactly 25 and 45 belong to the band where nothing changes. At preset 0 with post-processing
// off there is no step left, so even 10 frames per second writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Windows, PerfManagerWindowTest,
    ::testing::Values(
        WindowCase{"SlowWindowWithPostProcessingOnSwitchesItOffFirst", -1, false, {kAt24_9}, 3, false, 1, 1, -1, true},
        WindowCase{"NextSlowWindowStepsThePresetDown", -1, false, {kAt24_9, kAt24_9}, 2, false, 2, 2, 2, true},
        WindowCase{"WindowsAtExactlyTheThresholdsChangeNothing", 1, false, {kAt25, kAt45}, 1, true, 0, 0, 1, false},
        WindowCase{"FastWindowAtTheHighestPresetChangesNothing", -1, false, {kAt46}, 3, true, 0, 0, -1, false},
        WindowCase{"FastWindowStepsThePresetUp", 1, false, {kAt46}, 2, true, 1, 1, 2, false},
        WindowCase{"LowestPresetWithPostProcessingOffWritesNothing", 0, true, {kAt10, kAt10}, 0, false, 0, 0, 0, true}),
    [](const ::testing::TestParamInfo<WindowCase>& param) { return std::string(param.param.name); });

TEST_F(PerfManagerTest, PostProcessingSwitchedOffStaysOffAfterARestartWhateverItsStoredValue) {
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    // Each call opens the same file again, so what the second run sees can come only from what the
    // first one flushed.
    auto open = [&path] { return engine::OpenSqlitePrefStore(path); };
    PlayerPrefs::Install(nullptr);
    InstallStore(open());
    Load();
    WindowAt(kAt24_9);
    ASSERT_TRUE(PostProcessingOff());

    // Only the key's presence counts: a 0 there means off too.
    PlayerPrefs::SetInt(Prefs::PREFS_DISABLE_PP_B, 0);
    PlayerPrefs::Save();
    RestartGame(open);
    // Without this check the final one would prove little: post-processing might just have been
    // left off by the previous run.
    ASSERT_TRUE(QualitySettings::postProcessingEnabled()); // the engine starts with it on
    Load();
    EXPECT_TRUE(PostProcessingOff());
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
    // Reading the switch does not normalise it: the stored 0 is left as it is.
    EXPECT_EQ(store().writes, 0);
}

// Three slow windows cost three steps: post-processing first, then preset 3 to 2 and 2 to 1. The
// second run has to start from that 1 and not from the highest preset.
TEST_F(PerfManagerTest, NextRunBeginsAtThePresetTheLastRunEndedOn) {
    TestFolder folder;
    const std::string path = (folder / "prefs.db").string();
    auto open = [&path] { return engine::OpenSqlitePrefStore(path); };
    PlayerPrefs::Install(nullptr);
    InstallStore(open());
    Load();
    WindowAt(kAt24_9); // post-processing off
    StepUntilMeasured(kAt24_9); // preset 2
    StepUntilMeasured(kAt24_9); // preset 1
    ASSERT_EQ(QualitySettings::GetQualityLevel(), 1);
    RestartGame(open); // the store is read again from its file
    Load();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_TRUE(PostProcessingOff());
}

// --- Over time --------------------------------------------------------------------------------

TEST_F(PerfManagerTest, SlowDeviceFromAColdStartLosesOneStepPerWindow) {
    Load();
    // Every change, with the real time it happened at.
    struct Change {
        // Real time since startup, read right after the frame in which the change was seen.
        float at;
        int level;
        bool post;
    };
    std::vector<Change> changes;
    int lastLevel = QualitySettings::GetQualityLevel();
    bool lastPost = manager->IsPostprocessingEnabled();
    // 1000 frames of 1/24.9 s last about 40.2 s. That leaves room for the high first window, the
    // four windows that change something and at least two more that must change nothing.
    for (int frame = 0; frame < 40 * 25; ++frame) { // 40 s at 24.9 frames per second
        Step(kAt24_9);
        const int level = QualitySettings::GetQualityLevel();
        const bool post = manager->IsPostprocessingEnabled();
        if (level != lastLevel || post != lastPost) changes.push_back({engine::Time::realtimeSinceStartup(), level, post});
        lastLevel = level;
        lastPost = post;
    }
    // The first window of a run reads high (the smoothing starts from 0): inside the band.
    ASSERT_GE(measured.size(), 7u);
    // An average between 25 and 45 triggers no step, which is why the first change comes only with
    // the second window.
    EXPECT_GE(measured[0], 25.0f);
    EXPECT_LE(measured[0], 45.0f);
    for (std::size_t i = 1; i < measured.size(); ++i) EXPECT_NEAR(measured[i], 24.9f, 1e-3f) << "window " << i;

    // Then post-processing, then one preset a window down to 0, then nothing more.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_FALSE(changes[0].post);
    EXPECT_EQ(changes[0].level, 3);
    EXPECT_EQ(changes[1].level, 2);
    EXPECT_EQ(changes[2].level, 1);
    EXPECT_EQ(changes[3].level, 0);
    EXPECT_NEAR(changes[0].at, 10.0f, 0.1f); // the end of the second window
    // A window ends on the first frame at or past its five seconds. At this rate that takes 125
    // frames, or 5.02 s, so the tolerance has to allow for the overrun.
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_NEAR(changes[i].at - changes[i - 1].at, 5.0f, 0.05f);
    // One write for the post-processing switch and one each for presets 2, 1 and 0. Further slow
    // windows at the bottom add none.
    EXPECT_EQ(store().writes, 4);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::PREFS_QUALITY_LEVEL_I, -1), 0);
}

TEST_F(PerfManagerTest, FastDeviceClimbsBackToTheHighestPresetButNotToPostProcessing) {
    Store(Prefs::PREFS_QUALITY_LEVEL_I, 0);
    Store(Prefs::PREFS_DISABLE_PP_B, 1);
    Load();
    const float fast = 1.0f / 60.0f;
    // Three windows climb from 0 to 3 and the other three find nothing to raise. The first window
    // also counts: starting cold it reads above 60, which is still over the upper threshold.
    for (int i = 0; i < 6; ++i) StepUntilMeasured(fast);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::PREFS_QUALITY_LEVEL_I, -1), 3);
    EXPECT_TRUE(PostProcessingOff());
    // The key has to survive the climb, as its presence alone keeps post-processing off in the
    // next run.
    EXPECT_TRUE(PlayerPrefs::HasKey(Prefs::PREFS_DISABLE_PP_B));
    EXPECT_EQ(store().writes, 3); // 1, 2, 3; nothing once at the top
}

TEST_F(PerfManagerTest, ThresholdsAndHighestPresetAreSceneValues) {
    // The values are set through configure because the manager uses MaxQualityLevel at creation.
    // Set after Load, they would be too late for the first preset.
    Load({.configure = [](PerfManager& m) {
        m.lowFpsThreshold = 30;
        m.hiFpsThreshold = 50;
        m.MaxQualityLevel = 2;
    }});
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2); // first run: the scene's highest
    // 28 is above the default threshold of 25, so this window is slow only if the scene's 30 is
    // used. In the same way, 48 below would be fast against the default 45 but is not against 50.
    WindowAt(1.0f / 28.0f); // below 30: post-processing off
    EXPECT_TRUE(PostProcessingOff());
    WindowAt(1.0f / 48.0f); // inside 30 .. 50
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    WindowAt(1.0f / 20.0f);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    WindowAt(1.0f / 55.0f);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    // The count so far includes the earlier steps, so the last window is compared with this value
    // and not with 0.
    const int writes = store().writes;
    WindowAt(1.0f / 55.0f); // at the scene's highest
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(store().writes, writes);
}

TEST_F(PerfManagerTest, HighestPresetAboveTheEnginePresetsStopsAtTheirTop) {
    Load({.configure = [](PerfManager& m) { m.MaxQualityLevel = 7; }});
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::kLevelCount - 1);
    WindowAt(kAt46);
    // Preset 3 is still below the 7 asked for, yet a fast window must not store a level that the
    // engine doesn't have.
    EXPECT_EQ(store().writes, 0);
}

// --- Failure handling and the post-processing objects --------------------------------------------

TEST_F(PerfManagerTest, WithoutAMonitorTheManagerNeverAdaptsButAppliesTheStoredSettings) {
    Store(Prefs::PREFS_QUALITY_LEVEL_I, 1);
    Store(Prefs::PREFS_DISABLE_PP_B, 1);
    Load({.monitor = false});
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_TRUE(PostProcessingOff());
    // The manager looks for its monitor when it starts, in this first frame. Adding one earlier
    // would make it an ordinary scene.
    Step(kAt10);
    EXPECT_EQ(manager->monitor(), nullptr);
    // A monitor added after the manager started is not looked for again.
    monitor = &manager->gameObject().AddComponent<PerfMonitor>();
    // There was no monitor during Load, so the test attaches its own handler to record the
    // averages.
    monitor->OnMeasured.Subscribe([this](float afps) { measured.push_back(afps); });
    // Post-processing is already off, so a single slow window reaching the manager would lower
    // preset 1 to 0 and write it.
    for (int i = 0; i < 3; ++i) WindowAt(kAt10);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(store().writes, 0);
}

// Load alone leaves only the test's handler. The manager's is added in the first frame, so a
// window can't reach the manager before then.
TEST_F(PerfManagerTest, ManagerSubscribesToTheMonitorOfItsObjectWhenStarted) {
    Load();
    EXPECT_EQ(monitor->OnMeasured.HandlerCount(), 1u); // the test's own
    Step(kAt10);
    EXPECT_EQ(manager->monitor(), monitor.Get());
    EXPECT_EQ(monitor->OnMeasured.HandlerCount(), 2u);
}

TEST_F(PerfManagerTest, DestroyedManagerUnsubscribes) {
    Load();
    Step(kAt10);
    engine::Destroy(*manager);
    Step(kAt10);
    EXPECT_EQ(monitor->OnMeasured.HandlerCount(), 1u);
    // At 10 frames per second a manager still subscribed would switch post-processing off, so
    // finding it on shows that no handler is left behind.
    WindowAt(kAt10);
    EXPECT_TRUE(PostProcessingOn());
}

// The manager holds a subscription on the monitor, so its own teardown has to cope with a monitor
// that is already gone. The second half destroys both together through their object.
TEST_F(PerfManagerTest, MonitorDestroyedBeforeTheManager) {
    Load();
    Step(kAt10);
    engine::Destroy(*monitor);
    Step(kAt10);
    engine::Destroy(*manager);
    Step(kAt10);
    EXPECT_FALSE(manager);
    // And the whole object at once.
    RestartGame();
    Load();
    Step(kAt10);
    engine::Destroy(manager->gameObject());
    Step(kAt10);
    EXPECT_FALSE(monitor);
}

TEST_F(PerfManagerTest, PostProcessingIsOnWhileAnyListedVolumeIsEnabledLayersAside) {
    Load();
    auto* layer = camera->GetComponent<PostProcessLayer>();
    auto* vol = volume->GetComponent<PostProcessVolume>();
    // Only volumes decide the answer: with the layer off and the volume on it is still true, and
    // with the layer on and the volume off it is false.
    layer->SetEnabled(false);
    EXPECT_TRUE(manager->IsPostprocessingEnabled());
    layer->SetEnabled(true);
    vol->SetEnabled(false);
    EXPECT_FALSE(manager->IsPostprocessingEnabled());
    // A second volume, on the camera's object, is enough.
    camera->AddComponent<PostProcessVolume>();
    EXPECT_TRUE(manager->IsPostprocessingEnabled());
}

TEST_F(PerfManagerTest, EnablePostProcessingSwitchesEveryLayerAndVolumeOfTheListedObjectsOnly) {
    // Declared outside the configure callback, which fills them while the scene is being built, so
    // that they can be checked after Load.
    engine::Ref<engine::GameObject> other;
    engine::Ref<PostProcessVolume> secondVolume;
    Load({.configure = [&](PerfManager& m) {
        secondVolume = &m.PPObjects[0]->AddComponent<PostProcessVolume>(); // on the camera
        engine::GameObject& gone = engine::GameObject::Create("Gone");
        // The list ends up with an entry whose object has been destroyed and one that is null.
        // EnablePostProcessing has to pass over both and still switch the live entries.
        m.PPObjects.push_back(&gone);
        m.PPObjects.push_back(nullptr);
        engine::DestroyImmediate(gone);
        other = &engine::GameObject::Create("Unlisted");
        other->AddComponent<PostProcessVolume>();
    }});
    manager->EnablePostProcessing(false);
    EXPECT_TRUE(PostProcessingOff());
    EXPECT_FALSE(secondVolume->enabled());
    EXPECT_TRUE(other->GetComponent<PostProcessVolume>()->enabled());
    manager->EnablePostProcessing(true);
    EXPECT_TRUE(PostProcessingOn());
    EXPECT_TRUE(secondVolume->enabled());
}

// With no volume listed, post-processing counts as already off. The first slow window therefore
// lowers the preset from 3 to 2, stores no switch and leaves the unlisted volume alone.
TEST_F(PerfManagerTest, WithNoListedObjectsASlowWindowGoesStraightToThePresets) {
    Load({.postObjects = false});
    EXPECT_FALSE(manager->IsPostprocessingEnabled()); // the scene's volume is not listed
    WindowAt(kAt10);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_FALSE(PlayerPrefs::HasKey(Prefs::PREFS_DISABLE_PP_B));
    EXPECT_TRUE(VolumeEnabled());
}

TEST_F(PerfManagerTest, FrameIsDrawnWithoutPostProcessingOnceSwitchedOff) {
    Load();
    Step(kAt10);
    engine::render::RenderList list;
    ASSERT_TRUE(list.Build(*camera->GetComponent<engine::Camera>(), 640, 480));
    EXPECT_TRUE(list.post.enabled);
    EXPECT_EQ(list.quality.name, "Ultra");
    // This slow window takes away post-processing and the next one lowers the preset from 3 to 2.
    // The list is built again after each, since it holds the settings of the moment it was built.
    WindowAt(kAt10);
    list.Build(*camera->GetComponent<engine::Camera>(), 640, 480);
    EXPECT_FALSE(list.post.enabled);
    WindowAt(kAt10);
    list.Build(*camera->GetComponent<engine::Camera>(), 640, 480);
    EXPECT_EQ(list.quality.name, QualitySettings::Preset(2).name);
}

TEST_F(PerfManagerTest, CopyOfATemplateAdaptsOnItsOwn) {
    Load({.manager = false});
    engine::GameObject& original = engine::GameObject::Create("PerfTemplate");
    engine::GameObject& child = engine::GameObject::Create("Post", &original.transform());
    child.AddComponent<PostProcessVolume>();
    original.AddComponent<PerfMonitor>();
    auto& templ = original.AddComponent<PerfManager>();
    templ.PPObjects = {&child, volume};
    // Deactivated before any frame has run, so the template's manager never starts and its monitor
    // is still null at the end.
    original.SetActive(false);

    engine::GameObject& copy = engine::Instantiate(original);
    auto* copied = copy.GetComponent<PerfManager>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->PPObjects.size(), 2u);
    // A reference to an object inside the template has to point at the matching child of the copy.
    // Otherwise the copy would switch the template's volume instead of its own.
    EXPECT_EQ(copied->PPObjects[0].Get(), &copy.transform().GetChild(0)->gameObject());
    EXPECT_EQ(copied->PPObjects[1].Get(), volume.Get()); // outside the template: kept
    // The copy takes over the template's inactive state and has to be activated before the next
    // frame can start its manager.
    copy.SetActive(true);
    Step(kAt10);
    EXPECT_EQ(copied->monitor(), copy.GetComponent<PerfMonitor>());
    EXPECT_EQ(templ.monitor(), nullptr);
}

} // namespace
} // namespace perftest
