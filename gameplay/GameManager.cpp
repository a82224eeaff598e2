// The level controller's lifecycle: creation, first frame, the frame update and destruction.
#include "gameplay/GameManager.h"

#include "platform/audio/SystemVolume.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ads/AdsManager.h"
#include "ads/SessionSettings.h"
#include "analytics/AnalyticsManager.h"
#include "content/TuningPrefs.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "gameplay/GameManagerInternal.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/LatencyCalibration.h"
#include "gameplay/SliceController.h"
#include "perf/PerfManager.h"
#include "platform/Haptics.h"
#include "platform/Settings.h"
#include "tasks/TaskManager.h"

using gamemanager::Showing;

// Set in Awake and cleared in OnDestroy, so it is null while no level controller exists.
GameManager* GameManager::Instance = nullptr;

void GameManager::Awake() {
    // The time scale is global, so a value left over from before this scene would otherwise carry
    // into the run.
    engine::Time::SetTimeScale(1.0f);
    PerfManager::ApplyTargetFramerate();
    Instance = this;
    songDeadlineSeconds =
        platform::Settings::Shipped().GetFloat(platform::Settings::SONG_DEADLINE, songDeadlineSeconds);
    // The handlers capture this object, so their subscriptions are kept in a list that OnDestroy
    // clears.
    if (messageButton) subscriptions_.push_back(engine::Subscribe(messageButton->onClick, [this] { BackToLevelList(); }));
    AnalyticsManager::LevelOpened(currentLevelId);
    // Read before subscribing, so the first change is compared with the device's real volume and
    // not with the field's default of 1.
    _currentVolume = platform::SystemVolume::Current();
    subscriptions_.push_back(engine::Subscribe(platform::SystemVolume::Changed(), [this](float volume) { VolumeChanged(volume); }));
    if (AdsManager* ads = AdsManager::Instance()) {
        // The ad events come from the ad network's thread: the closed ad's work is posted to the
        // main thread, where it finds nothing to do once the scene has gone.
        std::weak_ptr<bool> alive = alive_;
        subscriptions_.push_back(engine::Subscribe(ads->OnAdsShown, [](const void*, const AdsEventArgs&) {}));
        // The outer handler only posts; this object is first used on the main thread, after the
        // check.
        subscriptions_.push_back(engine::Subscribe(ads->OnAdsHidden, [this, alive](const void*, const AdsEventArgs&) {
            engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
                // Two cases are covered: the lock fails once the controller has been freed, and
                // the flag is false when OnDestroy has run but the object still exists.
                if (auto live = alive.lock(); live && *live) OnInterstitialClosed();
            });
        }));
        subscriptions_.push_back(engine::Subscribe(ads->OnAdsRewardEarned, [](const void*, const AdsEventArgs&) {}));
    }
    subscriptions_.push_back(
        engine::Subscribe(SessionSettings::OnAdsStateChanged, [](const void*, const AdsStateChangedArgs&) {
            // Captures nothing of this object, so it needs no such check; the ads manager is
            // looked up again when the work runs.
            engine::MainThreadDispatcher::Instance().Enqueue([] {
                if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
            });
        }));
}

void GameManager::Start() {
    if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
    TaskManager::TaskManager::GetInstance().Pause();
    if (reviveScreen)
        if (auto* revive = reviveScreen->GetComponent<ReviveScreenManager>()) revive->SetRevive(this);

    const float mainVolume = TuningPrefs::Read(Prefs::LEVEL_SOUND_MAIN_F);
    const float beatVolume = TuningPrefs::Read(Prefs::LEVEL_SOUND_BEAT_F);
    if (MainSound) MainSound->volume = mainVolume;
    // The song is timed by what the player hears on this output device; set before play, as
    // reading the store allocates.
    LatencyCalibration::ApplyStored();
    PutBladeInHand();
    _soundPool.clear();
    if (player) {
        // The avatar can carry several sound pools; each gets the beat volume and is kept for the
        // hits.
        std::vector<SoundPool*> pools;
        player->GetComponents(pools);
        for (SoundPool* pool : pools) {
            pool->SetVolume(beatVolume);
            _soundPool.emplace_back(pool);
        }
    }

    playerPhxScale = TuningPrefs::Read(Prefs::PLAYER_CUBE_F);
    armPhxScale = TuningPrefs::Read(Prefs::PLAYER_BOMB_F);
    if (player) {
        const float scale = TuningPrefs::Read(Prefs::PLAYER_SCALE_F);
        player->transform().SetLocalScale(glm::vec3(scale));
    }
    initDistance = TuningPrefs::Read(Prefs::LEVEL_RENDER_DEPTH_F);
    moveVelocity = TuningPrefs::Read(Prefs::LEVEL_SWIPE_VELOSITY_F);
    engine::Screen::SetNeverSleep(true);

    // Has to run before the refused() test below, which depends on whether loading turned the
    // level down.
    LoadLevel();

    // Slicer warm-up: every cut plane and both fragment pools once before play.
    if (Cube)
        if (auto* slicer = Cube->GetComponent<SliceController>()) slicer->WarmUp();

    score = 0;
    if (scoreLabel) scoreLabel->text = "0";
    // While this is set, Update goes no further than steering, so neither the camera blend nor the
    // track step runs.
    tutorialMode = true;
    PutCameraInStartView();

    // A level refused by now shows no tutorial and isn't reported as started.
    if (refused()) {
        if (tutorialPanel) tutorialPanel->SetActive(false);
    } else {
        AnalyticsManager::LevelStarted(currentLevelId, platform::SystemVolume::Current());
    }
    if (CameraAnimator) CameraAnimator->SetEnabled(false);
    tutorialEnd = false;
    // Half the avatar's collision scale: a scale of 0.6 gives a threshold of 0.3.
    distThr = playerPhxScale * 0.5f;
    // The player's settings may turn vibration off: the hits are then only counted.
    if (engine::PlayerPrefs::GetInt(Prefs::VIBRATION_I, 1) != 0) platform::Haptics::Initialize();
}

// The device's volume moved (raised on the main thread).
void GameManager::VolumeChanged(float volume) {
    Log::Debug(TAG, "Current volume level: {0}", volume);
    // Tiny differences aren't reported: going from 0.5 to 0.50005 sends nothing, while 0.5 to 0.6
    // sends direction 1.
    if (std::abs(volume - _currentVolume) > 1e-4f) {
        AnalyticsManager::Params params;
        params.Add("track_id", currentLevelId);
        params.Add("direction", volume >= _currentVolume ? 1 : 0);
        AnalyticsManager::SendEventNew("app_sound_level_changed", params);
    }
    // Updated last, as the comparison and the direction above need the previous volume.
    _currentVolume = volume;
}

// The alive flag drops first, so ad work already waiting on the main thread does nothing. Clearing
// the subscriptions then stops new calls into this object.
void GameManager::OnDestroy() {
    *alive_ = false;
    subscriptions_.clear();
    platform::Haptics::Release();
    // Another controller may have put itself here in its Awake already; its pointer must survive
    // this one's destruction.
    if (Instance == this) Instance = nullptr;
}

bool GameManager::ScreenShowing() const {
    return Showing(pauseScreen) || Showing(buttonsPanel) || Showing(reviveScreen);
}

// Without a track this is 0, so Update then runs the camera blend only after a revive.
float GameManager::trackZ() const { return poolObject ? poolObject->transform().position().z : 0.0f; }

// Each early return holds back the steps after it, so the order matters: blocking screens stop
// everything, the tutorial allows steering only, and the camera blend delays the track step.
void GameManager::Update() {
    if (songLoading_ || refused() || ScreenShowing()) return;
    UpdatePlayer();
    if (tutorialMode) return;
    if (trackZ() > 0.0f || revived) {
        // A true result ends the frame here, so the level doesn't advance until the camera has
        // finished its move.
        if (MoveCamera(cameraGameMode.x, cameraGameMode.y, cameraGameMode.z, cameraGameAngle)) return;
    }
    tutorialEnd = true;
    // Cleared only after the blend is done. Clearing it sooner would cut the camera move after a
    // revive short when the track is already at or below 0.
    revived = false;
    // This point is reached on every playing frame, so the flag limits the trace to the first one.
    if (!cameraReadyTraced_) {
        cameraReadyTraced_ = true;
        GameTrace::Event("camera_ready");
    }
    UpdateLevel();
    UpdateProgress();
}
