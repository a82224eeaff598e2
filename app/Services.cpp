#include "app/Services.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ads/AdOverlayView.h"
#include "ads/AdsManager.h"
#include "charting/SongChart.h"
#include "analytics/AnalyticsManager.h"
#include "content/ContentPaths.h"
#include "content/Prefs.h"
#include "content/StoredCounter.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "frontend/IntroManager.h"
#include "frontend/MySongs.h"
#include "diagnostics/GameTrace.h"
#include "platform/FileSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SystemVolume.h"
#include "platform/device/Device.h"
#include "scenes/BladeShopScene.h"
#include "scenes/CalibrationScene.h"
#include "scenes/GameScene.h"
#include "scenes/GdprScene.h"
#include "scenes/MainScene.h"
#include "scenes/RatingDialog.h"
#include "scenes/GemsShopScene.h"
#include "scenes/PlayerSettingsScene.h"
#include "scenes/SettingsScene.h"
#include "scenes/StorageNotice.h"
#include "shop/Gems.h"
#include "tasks/TaskManager.h"

namespace app {
namespace {
constexpr const char* TAG = "Startup";
constexpr int kIdleFrames = 10;
constexpr double kStartupLimitSeconds = 10.0;
constexpr float kHoldIntro = 1.0e9f; // the intro stays until the runner opens the level
using MySongsChart = Frontend::MySongs::ChartFunction; // a task that can start starts within a frame or two

// Nothing runs now; what still waits is held back by its policy (offline, a retry's delay).
bool QueueIdle() {
    for (const auto* executor : TaskManager::TaskManager::GetInstance().Executors())
        if (executor->IsRunning()) return false;
    return true;
}

void CountSession() {
    const int count = StoredCounter::Increment(Prefs::SESSION_COUNT_I);
    engine::PlayerPrefs::Save();
    platform::Device::SetSessionCount(count);
    Log::Debug(TAG, "Session {0} on this device", count);
}

// Subscribed whether or not a trace is open yet: a line costs nothing while none is.
void TraceTheRun() {
    engine::Engine::Current().sceneLoaded.Subscribe(
        [](const engine::Scene& scene) { GameTrace::Event("scene_loaded").Text("name", scene.name()); });
    // The wallet's event may be raised from a posted add; the trace is written where it is raised.
    UI::Gems::OnGemsCountChanged().Subscribe(
        [](std::int32_t, std::int32_t to, bool) { GameTrace::Event("gems").Int("balance", to); });
}

// The charter of the player's own songs.
MySongsChart SongCharter() {
    return [](const std::filesystem::path& path, const charting::ChartControl& control) {
        return charting::ChartSong(path, control);
    };
}

} // namespace

void StartUp(engine::Engine& engine, const CommandLine& cl, const std::function<void()>& beforeScenes) {
    if (cl.level) engine::PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, *cl.level);
    engine::Random::InitState(cl.seed);
    platform::AudioSystem::Instance().Bind(engine);
    StartServices();
    AdOverlayView::Create().autoCloseWatched = cl.autoplay;
    scenes::StorageNotice::Create();
    if (beforeScenes) beforeScenes();
    const bool shortcut = cl.level.has_value();
    RegisterScenes(shortcut ? scenes::IntroOptions{kHoldIntro, true} : scenes::IntroOptions{});
    if (!shortcut) {
        OpenIntro();
        return;
    }
    // Before a window opens or a frame is counted, so that frame N of a run is the same moment
    // of the level however long the start-up work took.
    LevelShortcut level(kStartupLimitSeconds, cl.traceFile);
    level.Begin();
    while (!level.Poll()) HoldFrame(engine);
}

void UseSongOptions(const CommandLine& cl) {
    Frontend::MySongs::Instance().SetFolder(cl.songsDir);
}

void StartServices() {
    // Before anything downloads: what a stopped run left half written goes, what a running one writes stays.
    const int stale = platform::FileSystem::RemoveStaleTemporaries(ContentPaths::DataFolder(),
                                                                   platform::FileSystem::ProcessStart());
    if (stale > 0) Log::Debug(TAG, "Removed {0} temporary files of an earlier run", stale);
    CountSession();
    TaskManager::TaskManager::GetInstance();
    Frontend::MySongs::SetChartFunction(SongCharter());
    platform::SystemVolume::Start();
    platform::RatingPopup::Install(std::make_unique<scenes::RatingDialog>());
    engine::GameObject& ads = engine::GameObject::Create("AdsManager");
    ads.AddComponent<AdsManager>();
    engine::GameObject& analytics = engine::GameObject::Create("AnalyticsManager");
    engine::DontDestroyOnLoad(analytics);
    analytics.AddComponent<AnalyticsManager>();
    TraceTheRun();
}

void RegisterScenes(const scenes::IntroOptions& intro) {
    scenes::RegisterIntroScene(intro);
    scenes::RegisterGdprScene();
    scenes::RegisterMainScene();
    scenes::RegisterGameScene();
    scenes::RegisterSettingsScene();
    scenes::RegisterPlayerSettingsScene();
    scenes::RegisterCalibrationScene();
    scenes::RegisterBladeShopScene();
    scenes::RegisterGemsShopScene();
}

void OpenIntro() {
    GameTrace::StartCountingHere();
    engine::SceneManager::LoadScene(scenes::kIntroScene);
}

void HoldFrame(engine::Engine& engine) {
    engine.Step(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LevelShortcut::Begin() {
    began_ = std::chrono::steady_clock::now();
    engine::SceneManager::LoadScene(scenes::kIntroScene);
}

bool LevelShortcut::Poll() {
    if (opened_) return true;
    ++frames_;
    const IntroManager* intro = engine::FindObjectOfType<IntroManager>();
    idleFrames_ = intro && intro->syncDone() && QueueIdle() ? idleFrames_ + 1 : 0;
    const bool done = idleFrames_ >= kIdleFrames;
    const bool late = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count() > limitSeconds_;
    if (!done && !late) return false;
    Log::Debug(TAG, done ? "Start-up work done in {0} frames" : "Start-up work still running after {0} frames; the level opens",
               frames_);
    // The trace begins with the level: a replay meets its input however long the start-up took.
    if (!traceFile_.empty()) static_cast<void>(GameTrace::Open(traceFile_)); // untraced when it can't open, as logged
    GameTrace::StartCountingHere();
    engine::SceneManager::LoadScene(scenes::kGameScene);
    opened_ = true;
    return true;
}

} // namespace app
