// The level end played out, the results and their gems, the blade in hand, and the revive.
#include "gameplay/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

#include "analytics/AnalyticsManager.h"
#include "caching/CacheManager.h"
#include "content/ConfigManager.h"
#include "content/Prefs.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"
#include "frontend/MenuManager.h"
#include "frontend/WinDataProvider.h"
#include "gameplay/GameManagerInternal.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/LowPassFilter.h"
#include "gameplay/WinScreenManager.h"
#include "caching/ModelCopy.h"
#include "shop/BundleInfoExt.h"
#include "tasks/TaskManager.h"

using engine::PlayerPrefs;
using gamemanager::Showing;
using Utils::Extensions;

// Closes a run once and carries it to the results screen or back into play. The gameEnd latch lets
// the first call through, and UpdateRecords runs before NotifyGameEnd because that coroutine
// finishes in Results, which reads the stored best score. On a failure with a revive left, the
// coroutine stops at the revive screen: Revive then rewinds the level and clears the latch, while
// Break gives up the revives and runs the coroutine again. PutBladeInHand fills _currentWeapon,
// whose bonus Results turns into gems.
void GameManager::GameEnd(bool failed) {
    if (gameEnd) return;
    gameEnd = true;
    failed_ = failed;
    const float seconds = engine::Time::timeSinceLevelLoad();
    if (failed) {
        AnalyticsManager::LevelFailed(currentLevelId, seconds, LevelProgress ? LevelProgress->value() : 0.0f);
        if (FailSound) FailSound->Play();
        if (Ninja) Ninja->SwitchToState(PlayerState::FAIL);
        if (DieFilter) DieFilter->SetCutoffFrequency(kDieCutoff); // the song plays on, muffled
    } else {
        AnalyticsManager::LevelCompleted(currentLevelId, seconds);
    }
    UpdateRecords();
    GameTrace::Event("game_end").Bool("failed", failed).Int("score", score).Int("maxCombo", maxCombo);
    StartCoroutine(NotifyGameEnd(failed), "NotifyGameEnd");
}

// Runs over several frames and ends in Results, except when it leaves at the revive screen. When
// Break starts it, the game-over screen is normally active already, so both one-second waits of
// the failed path are skipped.
engine::Routine GameManager::NotifyGameEnd(bool failed) {
    if (LevelProgressFx) LevelProgressFx->Stop();
    engine::ui::Image* overlay = gameOverScreen ? gameOverScreen->GetComponent<engine::ui::Image>() : nullptr;
    if (overlay) overlay->color.a = 0.0f;
    // Doesn't test gameOverScreen itself, so a caller has to do that first.
    const auto showOverlay = [this] {
        gameOverScreen->SetActive(true);
        if (auto* animation = gameOverScreen->GetComponent<engine::Animation>()) animation->Play();
    };

    if (failed) {
        // A failure pauses play at once, whereas a win pauses it only after the song's play-out,
        // so that the avatar keeps running until then.
        gamePaused = true;
        if (!Showing(gameOverScreen)) {
            if (DieScreen) DieScreen->SetActive(true);
            co_await engine::WaitForSeconds(1.0f);
        }
        // Decided before the background work resumes: it stays paused under the revive screen.
        if (reviveCount >= 1) {
            // The revive is spent when it is offered, not when it is accepted: with reviveCount at
            // 1 it drops to 0 here, and the next failure goes on to the results.
            if (reviveScreen) reviveScreen->SetActive(true);
            reviveCount -= 1;
            co_return;
        }
        TaskManager::TaskManager::GetInstance().Resume();
        if (gameOverScreen && !gameOverScreen->activeSelf()) {
            showOverlay();
            co_await engine::WaitForSeconds(1.0f);
        }
        if (MainSound) MainSound->Stop();
        // Undoes the muffling from GameEnd, after the song has stopped so that it isn't heard
        // opening up. The revive exit above skips this, which is why Revive calls NormalizeSound.
        if (DieFilter) DieFilter->SetCutoffFrequency(kOpenCutoff);
    } else {
        float t = 0.0f;
        TaskManager::TaskManager::GetInstance().Resume();
        // The song plays on while the avatar runs the empty track, for five seconds at most.
        while (MainSound && MainSound->isPlaying() && t < kWonPlayOutSeconds) {
            t += engine::Time::deltaTime();
            co_await engine::EndOfFrame();
        }
        gamePaused = true;
        if (Ninja) Ninja->SwitchToState(PlayerState::RUN_AWAY);
        co_await engine::WaitForSeconds(0.5f);
        if (MainSound) MainSound->Stop();
        if (gameOverScreen) showOverlay();
        co_await engine::WaitForSeconds(1.0f);
    }
    Results();
}

// With no equipped blade found the bonus is 0, and the gems then depend on progress alone.
int GameManager::EquippedBladeBonus() const { return _currentWeapon ? _currentWeapon->bonus : 0; }

// Takes the whole percent of progress, rounded down, and adds bladeBonus percent of it. If the
// progress earns a star, 0.5 with a bonus of 25 gives 50 + 1250 / 100 = 62. Without a star the
// result is 0, whatever the bonus.
int GameManager::GemsFor(float progress, int bladeBonus) {
    if (Utils::Common::GetStarCount(progress) == 0) return 0;
    const int g = static_cast<int>(progress * 100.0f);
    // The bonus is the catalogue's: in 64 bits and kept within a count of gems.
    const std::int64_t gems = g + (std::int64_t{g} * bladeBonus) / 100; // integer division, toward zero
    // A bonus of -150 on 50 gives 50 - 75 = -25, which becomes 0. A bonus of 2147483647 on 100
    // gives 2147483747, which is cut to the 32-bit maximum before the cast.
    return static_cast<int>(std::clamp<std::int64_t>(gems, 0, std::numeric_limits<std::int32_t>::max()));
}

// The first equipped blade in catalogue order wins. The old one is dropped beforehand, so an
// unreadable catalogue or one with nothing equipped leaves _currentWeapon empty and the bonus at
// 0.
void GameManager::PutBladeInHand() {
    _currentWeapon.reset();
    try {
        for (const BundleInfo& blade : ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>()) {
            if (!BundleInfoExt::IsEquipped(blade)) continue;
            _currentWeapon = blade;
            break;
        }
    } catch (const std::exception& error) {
        Log::Error(TAG, "Can't read the blade catalogue", &error);
    }
    if (!_currentWeapon || !WeaponHolder) return;
    // The level loads no model itself: the start-up or the blade shop has put it in the cache.
    const Caching::ModelPtr model = Caching::CacheManager::BundleCache().Get(
        BundleInfoExt::url(*_currentWeapon), _currentWeapon->target, _currentWeapon->version);
    // A missing model affects only the look: _currentWeapon stays set, so its bonus still counts
    // in Results.
    if (!model) {
        Log::Debug(TAG, "The model of blade {0} is not in the cache; the hand keeps the scene's blade", _currentWeapon->id);
        return;
    }
    // The holder is cleared only once a model is at hand; done earlier, a cache miss would leave
    // the hand empty.
    Extensions::Clear(*WeaponHolder);
    engine::GameObject& copy = scenes::PlaceModelCopy(WeaponHolder->gameObject(), model);
    // Packages hold blades tip up from the grip; the hand holds them tip down along the arm.
    copy.transform().SetLocalRotation(engine::EulerToQuat({180.0f, 0.0f, 0.0f}));
    GameTrace::Event("blade_in_hand").Int("blade", _currentWeapon->id).Text("model", _currentWeapon->target);
}

void GameManager::Results() {
    if (DieScreen) DieScreen->SetActive(false);
    // The menu gets its provider before the panel is activated, so the data for this level is in
    // place when the panel appears.
    if (buttonsPanel)
        if (auto* menu = buttonsPanel->GetComponentInChildren<MenuManager>(true))
            menu->SetDataProvided(std::make_shared<WinDataProvider>(currentLevelId));
    if (buttonsPanel) buttonsPanel->SetActive(true);
    const float p = LevelProgress ? LevelProgress->value() : 0.0f;
    const int g = GemsFor(p, EquippedBladeBonus());
    WinScreenManager* panel = buttonsPanel ? buttonsPanel->GetComponent<WinScreenManager>() : nullptr;
    if (panel) {
        panel->SetLevelId(currentLevelId);
        panel->SetScore(score);
        panel->SetCombo(maxCombo);
        panel->SetLevelProgress(p);
        panel->SetGems(g);
    }
    // GameEnd has called UpdateRecords by now, so a score just stored as the record equals best;
    // that is why newBest below uses >= and not >.
    const int best = PlayerPrefs::GetInt(Extensions::FormatWith(Prefs::LEVEL_SCORE_XI_I, currentLevelId), 0);
    GameTrace::Event("results")
        .Int("level", currentLevelId)
        .Int("score", score)
        .Int("best", best)
        .Bool("newBest", score >= best)
        .Int("combo", maxCombo)
        .Int("highest", PlayerPrefs::GetInt(Extensions::FormatWith(Prefs::LEVEL_COMBO_XI_I, currentLevelId), maxCombo))
        .Int("stars", Utils::Common::GetStarCount(p))
        .Int("gems", g);
    ShowRate();
}

// Calls NotifyGameEnd directly because gameEnd is still true and GameEnd would return at once. The
// two settings before it steer the coroutine: the active game-over screen skips the death screen,
// and a reviveCount of 0 skips the revive offer.
void GameManager::Break() {
    if (gameOverScreen) gameOverScreen->SetActive(true);
    if (reviveScreen) reviveScreen->SetActive(false);
    reviveCount = 0;
    StartCoroutine(NotifyGameEnd(true), "NotifyGameEnd");
}

void GameManager::MuteSound() {
    if (MainSound) MainSound->Stop();
}

void GameManager::NormalizeSound() {
    if (DieFilter) DieFilter->SetCutoffFrequency(kOpenCutoff);
}

// Puts the failed run back into a waiting state one second of track earlier. gamePaused is left
// set by the failure; the next accepted press in UpdatePlayer clears it.
void GameManager::Revive() {
    // The targets behind the avatar go; the bomb that ended the run lies at or just beyond it.
    const float avatarZ = Ninja ? Ninja->transform().position().z : (player ? player->transform().position().z : 0.0f);
    // Target z values include the avatar's start z, so it is added here too. With trackZ() at -40
    // and the avatar at 2, front is 42.
    const float front = std::abs(trackZ()) + avatarZ;
    for (Target& target : _targets) {
        // Stops at the first target not behind front, which relies on _targets being in ascending
        // z.
        if (!(target.position.z < front)) break;
        if (target.cacthed) continue;
        if (engine::Transform* element = target.element.Get()) element->gameObject().SetActive(false);
        // Marked even when it has no element to hide, so a target behind front counts as dealt
        // with either way.
        target.cacthed = true;
        target.element.Reset();
    }

    // gameSpeed is the distance covered in one second. The targets were cleared up to the old
    // position, so the second that is run again holds none of them.
    if (poolObject) {
        engine::Transform& track = poolObject->transform();
        track.SetPosition(track.position() + glm::vec3(0.0f, 0.0f, gameSpeed));
    }
    if (PlatformFX) PlatformFX->SetPosition(PlatformFX->position() - glm::vec3(0.0f, 0.0f, gameSpeed));

    // Worked out after the step back so that song and notes agree: at gameSpeed 10, a track moved
    // from -40 to -30 gives 3 seconds. A speed of 0 gives 0 instead of a division by zero.
    const float songTime = gameSpeed > 0.0f ? std::abs(trackZ() / gameSpeed) : 0.0f;
    if (MainSound) {
        MainSound->Stop();
        MainSound->SetTime(songTime);
        // A song that had already played to its end starts again from here when it reaches
        // this far; one shorter than that leaves the track on frame time to the level's end.
        const auto& clip = MainSound->clip();
        songEnded_ = !clip || songTime >= static_cast<float>(clip->length());
    }

    if (LevelProgressFx) LevelProgressFx->Play();
    if (DieScreen) DieScreen->SetActive(false);
    if (reviveScreen) reviveScreen->SetActive(false);
    if (Ninja) Ninja->SwitchToState(PlayerState::IDLE);
    if (player) {
        glm::vec3 p = player->transform().position();
        p.x = 0.0f;
        player->transform().SetPosition(p);
    }
    _head = 0;
    // tutorialMode lets UpdatePlayer read touches although the game is paused.
    tutorialMode = true;
    revived = true;
    NormalizeSound();
    if (CameraAnimator) CameraAnimator->SetEnabled(false);
    // The blend clock restarts with the camera back in the start view, so the next press plays the
    // whole camera move again.
    cameraCurrentLerpTime = 0.0f;
    PutCameraInStartView();
    // Opens the latch in GameEnd again; without this the revived run could not end.
    gameEnd = false;
    failed_ = false;
    tutorialEnd = false;
    GameTrace::Event("revive").Float("trackZ", trackZ()).Float("songTime", MainSound ? MainSound->time() : 0.0f);
}
