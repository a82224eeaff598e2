// Pause, focus and the scene-leaving buttons, with the interstitials shown before the scene changes.
#include "gameplay/GameManager.h"

#include <cstdint>
#include <memory>
#include <string>

#include "ads/AdsManager.h"
#include "ads/RewardAdsDispatcher.h"
#include "ads/SessionSettings.h"
#include "analytics/AnalyticsManager.h"
#include "content/Prefs.h"
#include "content/SceneNames.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "widgets/Extensions.h"
#include "gameplay/GameManagerInternal.h"
#include "diagnostics/GameTrace.h"
#include "shop/BladeShopManager.h"
#include "tasks/TaskManager.h"

using engine::PlayerPrefs;
using gamemanager::Showing;
using Utils::Extensions;

namespace {
// Pauses and continues play, and takes the player to other scenes, with an interstitial first
// where one can be shown. The delegates send a track event and then call the plain action. Replay
// and main go through LeaveAfterInterstitial, which either loads the scene at once or sets a flag
// that OnInterstitialClosed later turns into a load behind the overlay. SetPause stops the time
// scale, so continuing and the replay, main and settings exits set it back to 1 as they go.
constexpr const char* kLevelListScene = scenes::kMainScene;
constexpr const char* kLevelScene = scenes::kGameScene;
using scenes::kBladeShopScene;
using scenes::kSettingsScene;
} // namespace

void GameManager::SendTrackEvent(const char* name) const {
    AnalyticsManager::SendEventNew(
        name, AnalyticsManager::ParamsBuilder().WithParam("track_id", static_cast<std::int32_t>(currentLevelId)).Build());
}

// The event records the touch itself: it is sent even when SetPause then returns because another
// screen is showing.
void GameManager::SetPauseDelegate() {
    SendTrackEvent("game_pause_touched");
    SetPause();
}
void GameManager::RemovePauseDelegate() {
    SendTrackEvent("pause_continue_touched");
    RemovePause();
}
// Shares ReplayButton with the completion screen; the event name is what tells the two apart.
void GameManager::PauseReplayDelegate() {
    SendTrackEvent("pause_replay_touched");
    ReplayButton();
}
void GameManager::CompletionReplayDelegate() {
    SendTrackEvent("completion_replay_touched");
    ReplayButton();
}
void GameManager::PauseMainDelegate() {
    SendTrackEvent("pause_main_touched");
    MainScreenButton();
}
void GameManager::CompletionMainDelegate() {
    SendTrackEvent("completion_main_touched");
    MainScreenButton();
}

// Does nothing over the results, the revive screen or an existing pause. Losing focus and being
// paused by the system can both call this for one switch away, and the second call stops here.
void GameManager::SetPause() {
    if (Showing(buttonsPanel) || Showing(reviveScreen) || Showing(pauseScreen)) return;
    gamePaused = true;
    if (Ninja) Ninja->SwitchToState(PlayerState::IDLE);
    engine::Time::SetTimeScale(0.0f);
    if (MainSound) MainSound->Pause();
    if (pauseScreen) pauseScreen->SetActive(true);
    GameTrace::Event("pause").Float("trackZ", trackZ());
}

// Doesn't resume play by itself: gamePaused stays true and the song stays paused. tutorialMode
// makes the level wait for a press, and UpdatePlayer clears both flags then.
void GameManager::RemovePause() {
    engine::Time::SetTimeScale(1.0f);
    tutorialMode = true;
    if (tutorialPanel) tutorialPanel->SetActive(true);
    if (pauseScreen) pauseScreen->SetActive(false);
    GameTrace::Event("continue").Float("trackZ", trackZ());
}

// Regaining focus does nothing, so the player comes back to the pause screen and continues from
// there.
void GameManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) SetPause();
}

void GameManager::OnApplicationPause(bool paused) {
    if (paused) SetPause();
}

// Returns true when an interstitial is showing and the scene change is put off, and false
// otherwise. The flag is taken by reference because OnInterstitialClosed reads it long after this
// call has returned.
bool GameManager::LeaveAfterInterstitial(const char* placement, bool& flag, const char* scene) {
    if (WinScreenListContainer)
        if (auto* dispatcher = WinScreenListContainer->GetComponent<RewardAdsDispatcher>())
            dispatcher->NotifyRewardStarted(-1);
    // With ads disabled no interstitial is asked for; when none can be shown, the scene is loaded
    // directly below.
    if (SessionSettings::IsAdsEnabled() && AdsManager::ShowInterstitialAds(placement)) {
        // The scene changes when the advertisement closes.
        flag = true;
        engine::Time::SetTimeScale(1.0f);
        // Silences the song under the advertisement, since the level stays loaded until it closes.
        if (MainSound) MainSound->volume = 0.0f;
        return true;
    }
    // Tested before the time scale is touched, so a paused level stays paused when the scene can't
    // be opened.
    if (!engine::SceneManager::IsRegistered(scene)) {
        Log::Error(TAG, Extensions::FormatWith("Can't open '{0}': no such scene in this build", scene));
        return false;
    }
    engine::SceneManager::LoadScene(scene);
    engine::Time::SetTimeScale(1.0f);
    return false;
}

void GameManager::ReplayButton() {
    // Copied first so that the report doesn't depend on the member after a scene load has been
    // requested.
    const int level = currentLevelId;
    // When an interstitial is showing, LoadSceneBehindOverlay reports the replay instead, so it
    // isn't counted twice.
    if (!LeaveAfterInterstitial("replay", replayAfterInter, kLevelScene)) AnalyticsManager::LevelReplayed(level);
}

void GameManager::MainScreenButton() { LeaveAfterInterstitial("selector", mainSceneAfterInter, kLevelListScene); }

// Each flag is cleared before its load starts, so a repeated close starts no second load. With
// neither flag set, nothing happens.
void GameManager::OnInterstitialClosed() {
    if (replayAfterInter) {
        replayAfterInter = false;
        StartCoroutine(LoadSceneBehindOverlay(kLevelScene, true), "Replay");
    }
    if (mainSceneAfterInter) {
        mainSceneAfterInter = false;
        StartCoroutine(LoadSceneBehindOverlay(kLevelListScene, false), "MainMenu");
    }
}

// The scene name is taken by value because the coroutine outlives the call; a reference to the
// caller's temporary string would dangle after the first wait.
engine::Routine GameManager::LoadSceneBehindOverlay(std::string scene, bool replay) {
    // Background work is resumed only on the way to the level list; a replay leaves it as it is.
    if (!replay) TaskManager::TaskManager::GetInstance().Resume();
    if (LoadingScreen) LoadingScreen->SetActive(true);
    if (replay) AnalyticsManager::LevelReplayed(currentLevelId);
    engine::Time::SetTimeScale(1.0f);
    // A null operation ends the wait at once.
    const std::shared_ptr<engine::AsyncOperation> load = engine::SceneManager::LoadSceneAsync(scene);
    while (load && !load->isDone()) co_await engine::EndOfFrame();
}

void GameManager::MenuButton() {
    if (!engine::SceneManager::IsRegistered(kSettingsScene)) {
        Log::Error(TAG, Extensions::FormatWith("Can't open '{0}': no such scene in this build", kSettingsScene));
        return;
    }
    engine::SceneManager::LoadScene(kSettingsScene);
    engine::Time::SetTimeScale(1.0f);
}

void GameManager::BladeShopDelegate() {
    if (!engine::SceneManager::IsRegistered(kBladeShopScene)) {
        Log::Debug(TAG, "Can't open the blade shop: the scene 'BladeShop' is not there yet");
        return;
    }
    // Written and saved before the shop opens, so the setting is already in place when it shows.
    PlayerPrefs::SetInt(Prefs::BLADE_SHOP_TARGET_I, 1);
    PlayerPrefs::Save();
    BladeShopManager::Show();
}

// Loads the list directly, with no interstitial and no flag to wait for.
void GameManager::BackToLevelList() {
    if (engine::SceneManager::IsRegistered(kLevelListScene)) {
        engine::SceneManager::LoadScene(kLevelListScene);
    } else {
        Log::Error(TAG, Extensions::FormatWith("Can't open the level list: no scene '{0}' in this build", kLevelListScene));
    }
}
