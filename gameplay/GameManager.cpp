#include "gameplay/GameManager.h"

#include "platform/audio/SystemVolume.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "ads/AdsManager.h"
#include "ads/SessionSettings.h"
#include "analytics/AnalyticsManager.h"
#include "caching/CacheManager.h"
#include "content/ConfigManager.h"
#include "content/Defaults.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "content/Tools.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "frontend/Utils/Common.h"
#include "widgets/Extensions.h"
#include "ads/RewardAdsDispatcher.h"
#include "frontend/MenuManager.h"
#include "frontend/WinDataProvider.h"
#include "gameplay/DestroyMe.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/LatencyCalibration.h"
#include "gameplay/LevelChart.h"
#include "gameplay/LowPassFilter.h"
#include "gameplay/WinScreenManager.h"
#include "gameplay/SliceController.h"
#include "gameplay/Pool.h"
#include "gameplay/TargetController.h"
#include "perf/PerfManager.h"
#include "platform/Haptics.h"
#include "platform/Settings.h"
#include "caching/ModelCopy.h"
#include "shop/BladeShopManager.h"
#include "shop/BundleInfoExt.h"
#include "tasks/TaskManager.h"

using engine::PlayerPrefs;
using Utils::Extensions;

GameManager* GameManager::Instance = nullptr;

namespace {
constexpr float kSongFollowAfter = 0.5f; // seconds of song time before the track follows the song
constexpr float kStartViewPitch = 6.1f;
constexpr const char* kLevelListScene = "MainScene";
constexpr const char* kLevelScene = "GameScene";
constexpr const char* kSettingsScene = "Settings";
constexpr const char* kBladeShopScene = "BladeShop";
const std::string kSongMessage = "This level's song can't be played right now.\nCheck the connection and try again.";
const std::string kChartMessage = "This level can't be played: its notes can't be read.";

// Direction turns along the arc, length changes linearly.
glm::vec3 SlerpVector(const glm::vec3& a, const glm::vec3& b, float f) {
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return glm::mix(a, b, f);
    const glm::vec3 da = a / la;
    const glm::vec3 db = b / lb;
    const float cosAngle = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    glm::vec3 dir;
    if (angle < 1e-5f) {
        dir = glm::normalize(glm::mix(da, db, f));
    } else {
        const float s = std::sin(angle);
        dir = da * (std::sin((1.0f - f) * angle) / s) + db * (std::sin(f * angle) / s);
    }
    return dir * glm::mix(la, lb, f);
}

bool NearlyZero(float v) { return std::abs(v) <= 1e-6f; }

constexpr const char* kLowerHullPool = "LowerHull";
constexpr const char* kUpperHullPool = "UpperHull";
constexpr float kFragmentLifeSlack = 1.1f; // the track may run ahead of frame time when it follows the song

// The track distances (target z) of one kind of target, in order.
std::vector<float> TargetZs(const std::vector<GameManager::Target>& targets, std::string_view type) {
    std::vector<float> zs;
    for (const GameManager::Target& target : targets)
        if (target.type == type) zs.push_back(target.position.z);
    std::sort(zs.begin(), zs.end());
    return zs;
}

template <class T>
bool Showing(const engine::Ref<T>& ref) {
    return ref && ref->activeSelf();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Start sequence

void GameManager::Awake() {
    engine::Time::SetTimeScale(1.0f);
    PerfManager::ApplyTargetFramerate();
    Instance = this;
    songDeadlineSeconds =
        platform::Settings::Shipped().GetFloat(platform::Settings::SONG_DEADLINE, songDeadlineSeconds);
    if (messageButton) subscriptions_.push_back(engine::Subscribe(messageButton->onClick, [this] { BackToLevelList(); }));
    AnalyticsManager::LevelOpened(currentLevelId);
    _currentVolume = platform::SystemVolume::Current();
    subscriptions_.push_back(engine::Subscribe(platform::SystemVolume::Changed(), [this](float volume) { VolumeChanged(volume); }));
    if (AdsManager* ads = AdsManager::Instance()) {
        // The ad events come from the ad network's thread: the closed ad's work is posted to the
        // main thread, where it finds nothing to do once the scene has gone.
        std::weak_ptr<bool> alive = alive_;
        subscriptions_.push_back(engine::Subscribe(ads->OnAdsShown, [](const void*, const AdsEventArgs&) {}));
        subscriptions_.push_back(engine::Subscribe(ads->OnAdsHidden, [this, alive](const void*, const AdsEventArgs&) {
            engine::MainThreadDispatcher::Instance().Enqueue([this, alive] {
                if (auto live = alive.lock(); live && *live) OnInterstitialClosed();
            });
        }));
        subscriptions_.push_back(engine::Subscribe(ads->OnAdsRewardEarned, [](const void*, const AdsEventArgs&) {}));
    }
    subscriptions_.push_back(
        engine::Subscribe(SessionSettings::OnAdsStateChanged, [](const void*, const AdsStateChangedArgs&) {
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

    const float mainVolume = PlayerPrefs::GetFloat(Prefs::LEVEL_SOUND_MAIN_F, Defaults::LEVEL_SOUND_MAIN);
    const float beatVolume = PlayerPrefs::GetFloat(Prefs::LEVEL_SOUND_BEAT_F, Defaults::LEVEL_SOUND_BEAT);
    if (MainSound) MainSound->volume = mainVolume;
    // The song is timed by what the player hears on this output device; set before play, as
    // reading the store allocates.
    LatencyCalibration::ApplyStored();
    PutBladeInHand();
    _soundPool.clear();
    if (player) {
        std::vector<SoundPool*> pools;
        player->GetComponents(pools);
        for (SoundPool* pool : pools) {
            pool->SetVolume(beatVolume);
            _soundPool.emplace_back(pool);
        }
    }

    playerPhxScale = PlayerPrefs::GetFloat(Prefs::PLAYER_CUBE_F, Defaults::PLAYER_CUBE);
    armPhxScale = PlayerPrefs::GetFloat(Prefs::PLAYER_BOMB_F, Defaults::PLAYER_BOMB);
    if (player) {
        const float scale = PlayerPrefs::GetFloat(Prefs::PLAYER_SCALE_F, Defaults::PLAYER_SCALE);
        player->transform().SetLocalScale(glm::vec3(scale));
    }
    initDistance = PlayerPrefs::GetFloat(Prefs::LEVEL_RENDER_DEPTH_F, Defaults::LEVEL_RENDER_DEPTH);
    moveVelocity = PlayerPrefs::GetFloat(Prefs::LEVEL_SWIPE_VELOSITY_F, Defaults::LEVEL_SWIPE_VELOSITY);
    engine::Screen::SetNeverSleep(true);

    LoadLevel();

    // Slicer warm-up: every cut plane and both fragment pools once before play.
    if (Cube)
        if (auto* slicer = Cube->GetComponent<SliceController>()) slicer->WarmUp();

    score = 0;
    if (scoreLabel) scoreLabel->text = "0";
    tutorialMode = true;
    PutCameraInStartView();

    if (refused()) {
        if (tutorialPanel) tutorialPanel->SetActive(false);
    } else {
        AnalyticsManager::LevelStarted(currentLevelId, platform::SystemVolume::Current());
    }
    if (CameraAnimator) CameraAnimator->SetEnabled(false);
    tutorialEnd = false;
    distThr = playerPhxScale * 0.5f;
    platform::Haptics::Initialize();
}

void GameManager::PutCameraInStartView() {
    if (MainCamera) {
        engine::Transform& cam = MainCamera->transform();
        cam.SetPosition(cameraTutorialMode);
        cam.SetRotation(engine::EulerToQuat({kStartViewPitch, 0.0f, 0.0f}));
    }
    if (tutorialPanel) tutorialPanel->SetActive(true);
    if (MainCamera) {
        initialCameraPosition = MainCamera->transform().position();
        initialCameraRotation = MainCamera->transform().rotation();
    }
}

// The device's volume moved (raised on the main thread).
void GameManager::VolumeChanged(float volume) {
    Log::Debug(TAG, "Current volume level: {0}", volume);
    if (std::abs(volume - _currentVolume) > 1e-4f) {
        AnalyticsManager::Params params;
        params.Add("track_id", currentLevelId);
        params.Add("direction", volume >= _currentVolume ? 1 : 0);
        AnalyticsManager::SendEventNew("app_sound_level_changed", params);
    }
    _currentVolume = volume;
}

void GameManager::OnDestroy() {
    *alive_ = false;
    subscriptions_.clear();
    platform::Haptics::Release();
    if (Instance == this) Instance = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Level load

void GameManager::LoadLevel() {
    currentLevelId = PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0);
    const std::shared_ptr<const LevelData> level = JsonHandler::GetInstance().GetLevel(currentLevelId);

    _targets.clear();
    _head = 0;
    const float speed = PlayerPrefs::GetFloat(Prefs::LEVEL_SPEED_F, Defaults::LEVEL_SPEED);
    if (!level) {
        Log::Debug(TAG, "Can't load level {0}: the catalogue has no levels", currentLevelId);
        Instatiate();
        return;
    }
    currentLevelId = level->id;
    const LevelChart chart = LevelChart::Read(*level);
    if (!chart.refusal.empty()) {
        Refuse(chart.refusal, kChartMessage);
        return;
    }
    if (MainSound && !level->source.empty()) {
        std::string why;
        std::shared_ptr<platform::AudioClip> clip;
        if (JsonHandler::FileExist(level->source)) clip = JsonHandler::LoadLocal(level->source, &why);
        if (clip) {
            MainSound->SetClip(std::move(clip));
        } else if (!JsonHandler::FileExist(level->source) && Tools::CheckFileName(TAG, level->source)) {
            // Not on the device (or its cached copy was damaged): fetched with the frames going on.
            StartCoroutine(FetchSong(level->source), "FetchSong");
        } else {
            Refuse(why, kSongMessage);
            return;
        }
    }

    gameSpeed = static_cast<float>(level->bpm) / (15.0f / speed);
    const float z0 = player ? player->transform().position().z : 0.0f;
    _targets.reserve(chart.notes.size());
    for (const NoteData& note : chart.notes) {
        const float z = z0 + static_cast<float>(note.ticks) / (24.0f / speed);
        Target target;
        target.type = note.velocity > 0.5f ? TAGS::Cube : TAGS::Bomb;
        target.position = {static_cast<float>(note.midi - 2), 0.66f, z};
        _targets.push_back(std::move(target));
        levelEnd = z;
    }
    _catches.clear();
    _catches.reserve(_targets.size());
    WarmPools();
    Instatiate();
}

// Every pool as large as the chart's busiest stretch needs, so that play copies nothing: a target
// is out from its spawn at the render depth until it passes the avatar, a fragment from its
// catch for its lifetime.
void GameManager::WarmPools() {
    const float blockScale = PlayerPrefs::GetFloat(Prefs::BLOCK_SCALE_F, Defaults::BLOCK_SCALE);
    const float avatarZ = player ? player->transform().position().z : 0.0f;
    const float reach = (std::max(playerPhxScale, armPhxScale) + blockScale) / 2.0f;
    // Spawned within the render depth of |track z| (the track starts ahead of the avatar), kept
    // until a reach past the avatar, a second's travel more for a revive's step back.
    const float onTrack =
        initDistance + 2.0f * std::max(trackZ(), 0.0f) + std::abs(avatarZ) + reach + gameSpeed;
    const std::vector<float> cubes = TargetZs(_targets, TAGS::Cube);
    const std::vector<float> bombs = TargetZs(_targets, TAGS::Bomb);
    PoolManager::Warm(TAGS::Cube, MostOutAtOnce(cubes, onTrack));
    PoolManager::Warm(TAGS::Bomb, MostOutAtOnce(bombs, onTrack));

    // The combo's hide timer started and stopped once, as a catch does: its routine frame is
    // then in the routine pool before the first catch.
    if (!_autoHide) {
        AutoHideCombo();
        StopCoroutine(_autoHide);
        _autoHide = {};
    }

    // Two halves per caught cube, each out for the fragment's lifetime, which the track covers
    // at gameSpeed; plus the slicer's warm-up cuts, still out when play begins.
    const PoolPart* lower = PoolManager::Find(kLowerHullPool);
    const DestroyMe* life = lower && lower->prefab ? lower->prefab->GetComponent<DestroyMe>() : nullptr;
    if (!life) return; // fragments that never go back can't be counted ahead
    const SliceController* slicer = Cube ? Cube->GetComponent<SliceController>() : nullptr;
    const int warmUpCuts = slicer ? static_cast<int>(slicer->randomSlice.size()) : 0;
    const float fragmentTrack = life->deathtimer * gameSpeed * kFragmentLifeSlack + reach;
    const int fragments = MostOutAtOnce(cubes, fragmentTrack) + warmUpCuts;
    PoolManager::Warm(kLowerHullPool, fragments);
    PoolManager::Warm(kUpperHullPool, fragments);
}

engine::Routine GameManager::FetchSong(std::string source) {
    songLoading_ = true;
    if (loadingOverlay) loadingOverlay->SetActive(true);
    auto heard = std::make_shared<int>(-1); // -1 while the fetch runs, then 0 or 1
    DownloadActionComplete onFetched = [heard](bool success) { *heard = success ? 1 : 0; };
    const engine::RoutineHandle download = StartCoroutine(JsonHandler::LoadSoundClip(source, onFetched), "SongDownload");
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(std::max(0.0f, songDeadlineSeconds)));
    // Named locals, not temporaries in the co_await (see engine/Routine.h).
    const auto settled = [heard, deadline] { return *heard >= 0 || std::chrono::steady_clock::now() >= deadline; };
    while (!settled()) co_await engine::WaitUntil(settled);
    songLoading_ = false;
    if (loadingOverlay) loadingOverlay->SetActive(false);
    if (*heard < 0) {
        StopCoroutine(download); // drops the request and its partial file
        Refuse(Extensions::FormatWith("the song '{0}' did not arrive within {1} s", source, songDeadlineSeconds),
               kSongMessage);
        co_return;
    }
    TakeSong(source);
}

// The song as the fetch left it; a level whose song did not come or does not play is refused.
void GameManager::TakeSong(const std::string& source) {
    if (!MainSound) return;
    std::string why;
    std::shared_ptr<platform::AudioClip> clip = JsonHandler::LoadLocal(source, &why);
    if (!clip) {
        Refuse(why, kSongMessage);
        return;
    }
    MainSound->SetClip(std::move(clip));
}

void GameManager::Refuse(const std::string& reason, const std::string& message) {
    refusal_ = reason.empty() ? "the level can't be played" : reason;
    Log::Error(TAG, Extensions::FormatWith("Can't play level {0}: {1}", currentLevelId, refusal_));
    gamePaused = true;
    _targets.clear();
    _head = 0;
    if (loadingOverlay) loadingOverlay->SetActive(false);
    if (tutorialPanel) tutorialPanel->SetActive(false);
    if (messageText) messageText->text = message;
    if (messagePanel) messagePanel->SetActive(true);
    GameTrace::Event("refused").Text("reason", refusal_);
}

void GameManager::BackToLevelList() {
    if (engine::SceneManager::IsRegistered(kLevelListScene)) {
        engine::SceneManager::LoadScene(kLevelListScene);
    } else {
        Log::Error(TAG, Extensions::FormatWith("Can't open the level list: no scene '{0}' in this build", kLevelListScene));
    }
}

// ---------------------------------------------------------------------------------------------
// Frame update and track step

bool GameManager::ScreenShowing() const {
    return Showing(pauseScreen) || Showing(buttonsPanel) || Showing(reviveScreen);
}

float GameManager::trackZ() const { return poolObject ? poolObject->transform().position().z : 0.0f; }

void GameManager::Update() {
    if (songLoading_ || refused() || ScreenShowing()) return;
    UpdatePlayer();
    if (tutorialMode) return;
    if (trackZ() > 0.0f || revived) {
        if (MoveCamera(cameraGameMode.x, cameraGameMode.y, cameraGameMode.z, cameraGameAngle)) return;
    }
    tutorialEnd = true;
    revived = false;
    if (!cameraReadyTraced_) {
        cameraReadyTraced_ = true;
        GameTrace::Event("camera_ready");
    }
    UpdateLevel();
    UpdateProgress();
}

void GameManager::UpdateLevel() {
    if (gamePaused || !poolObject) return;
    if (Ninja) Ninja->SwitchToState(PlayerState::RUN);

    engine::Transform& track = poolObject->transform();
    float dist = gameSpeed * engine::Time::deltaTime();
    if (MainSound && MainSound->isPlaying()) {
        const float t = MainSound->time();
        if (t > kSongFollowAfter) {
            dist = t * gameSpeed + track.position().z;
            if (dist < 0.0f) dist = 0.0f;
        }
    }
    if (NearlyZero(dist)) return;

    CheckCollisions(dist);
    track.SetPosition(track.position() - glm::vec3(0.0f, 0.0f, dist));

    // A song that played to its end (back at 0, unlike a paused one) is not started again: the
    // track runs on to the level's end on frame time.
    if (songStarted_ && MainSound && !MainSound->isPlaying() && MainSound->time() <= 0.0f) songEnded_ = true;
    if (track.position().z < 0.0f && MainSound && !MainSound->isPlaying() && !gameEnd && MainSound->clip() &&
        !songEnded_) {
        MainSound->Play();
        songStarted_ = true;
        if (CameraAnimator) CameraAnimator->SetEnabled(true);
        if (LevelProgressFx) LevelProgressFx->Play();
        GameTrace::Event("song_start").Float("trackZ", track.position().z);
    }
    Instatiate();
    if (levelEnd < std::abs(track.position().z) && !gameEnd) GameEnd(false);
}

void GameManager::Instatiate() {
    if (instatiating) return;
    StartCoroutine(StartInstatiate(), "StartInstatiate");
}

engine::Routine GameManager::StartInstatiate() {
    instatiating = true;
    std::size_t i = static_cast<std::size_t>(_head);
    while (i < _targets.size()) {
        // The front may have overtaken the window in a dense stretch: what it stepped over is
        // never spawned behind the avatar.
        if (i < static_cast<std::size_t>(_head)) i = static_cast<std::size_t>(_head);
        if (i >= _targets.size()) break;
        Target& target = _targets[i];
        if (target.element || target.cacthed) {
            ++i;
            continue;
        }
        if (target.position.z - std::abs(trackZ()) > initDistance) break;
        if (engine::GameObject* object =
                PoolManager::GetObject(target.type, target.position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)))
            target.element = &object->transform();
        co_await engine::EndOfFrame();
        ++i;
    }
    instatiating = false;
}

// ---------------------------------------------------------------------------------------------
// Collision pass

bool GameManager::CheckCollisions(float dist) {
    if (!player) return false;
    const engine::Transform& avatar = player->transform();
    const float avatarZ = avatar.position().z;

    // Sweep 1: retire the targets that went past the avatar.
    while (static_cast<std::size_t>(_head) < _targets.size()) {
        Target& target = _targets[static_cast<std::size_t>(_head)];
        engine::Transform* element = target.element.Get();
        // Not spawned yet and still ahead (beyond the render depth after a long rest): the
        // spawn window starts at `_head`, so stepping over it would lose every later note.
        if (!element && !target.cacthed && target.position.z + trackZ() >= avatarZ) break;
        if (element && !target.cacthed && element->gameObject().activeSelf()) {
            const float z = element->position().z;
            if (z >= avatarZ - (playerPhxScale + element->localScale().x) / 2.0f) break;
            element->gameObject().SetActive(false);
            if (element->gameObject().CompareTag(TAGS::Cube) && !HasCatch(GetCatchIndex(&element->gameObject()))) {
                const int before = combo;
                combo = 0;
                ShowMiss();
                GameTrace::Event("miss").Int("combo", before);
            }
            target.cacthed = true;
            target.element.Reset();
        }
        ++_head;
    }

    // Sweep 2: contacts within the look-ahead.
    for (std::size_t i = static_cast<std::size_t>(_head); i < _targets.size(); ++i) {
        Target& target = _targets[i];
        engine::Transform* element = target.element.Get();
        if (!element) continue;
        if (element->position().z > avatarZ + 10.0f + dist) break;
        if (!isCollided(avatar, *element, dist)) continue;
        if (element->gameObject().CompareTag(TAGS::Bomb)) {
            platform::Haptics::HeavyImpact();
            if (CameraAnimator) CameraAnimator->SetTrigger("failed");
            GameTrace::Event("bomb").Float("x", element->position().x);
            GameEnd(true);
            return true;
        }
        target.cacthed = true;
        target.element.Reset();
        if (element->gameObject().CompareTag(TAGS::Cube)) {
            platform::Haptics::LightImpact();
            Catch(*element);
        }
    }
    return false;
}

bool GameManager::isCollided(const engine::Transform& playerTransform, const engine::Transform& t2, float dist) {
    const float r = t2.gameObject().CompareTag(TAGS::Cube) ? playerPhxScale : armPhxScale;
    const float limit = (r + t2.localScale().x) / 2.0f;
    const glm::vec3 a = playerTransform.position();
    const glm::vec3 b = t2.position();
    pos1 = {a.x, a.z};
    pos2 = {b.x, b.z};
    if (distThr > 0.0f) {
        while (distThr < dist) {
            pos1.y += distThr;
            dist -= distThr;
            if (glm::distance(pos1, pos2) < limit) return true;
        }
    }
    pos1.y += dist;
    return glm::distance(pos1, pos2) < limit;
}

// ---------------------------------------------------------------------------------------------
// Scoring, combo and progress

bool GameManager::HasCatch(int key) const { return std::binary_search(_catches.begin(), _catches.end(), key); }

int GameManager::GetCatchIndex(const engine::GameObject* target) {
    if (!target || !target->CompareTag(TAGS::Cube)) return 0;
    return static_cast<int>(target->transform().localPosition().z * 10.0f);
}

void GameManager::Catch(engine::Transform& block) {
    engine::GameObject& object = block.gameObject();
    const int key = GetCatchIndex(&object);
    if (auto* controller = object.GetComponent<TargetController>()) controller->Dispose();
    else object.SetActive(false);

    score += scoreScale;
    if (scoreLabel) scoreLabel->text = std::to_string(score);
    ShowCombo(combo);
    combo += 1;
    if (combo > maxCombo) maxCombo = combo;
    GameTrace::Event("catch").Int("row", key).Int("score", score).Int("combo", combo);

    auto it = std::lower_bound(_catches.begin(), _catches.end(), key);
    if (it != _catches.end() && *it == key) return;
    _catches.insert(it, key);

    if (!_soundPool.empty()) {
        if (_currentSoundPoolIndex >= static_cast<int>(_soundPool.size())) _currentSoundPoolIndex = 0;
        if (SoundPool* pool = _soundPool[static_cast<std::size_t>(_currentSoundPoolIndex)].Get()) pool->Play();
        _currentSoundPoolIndex += 1;
    }
    if (Ninja) Ninja->SwitchToState(PlayerState::ATTACK);
    if (CameraAnimator) CameraAnimator->SetTrigger(engine::Random::Range(1, 3) == 1 ? "shake1" : "shake2");
}

void GameManager::ShowCombo(int c) {
    if (Showing(missLabel)) missLabel->SetActive(false);
    if (c > 0 && comboSection) {
        engine::Animation* animation = comboSection->GetComponent<engine::Animation>();
        const char* clip = "Combo_Zoom";
        if (!comboSection->activeSelf()) {
            comboSection->SetActive(true);
            clip = "Combo_Animation";
        }
        if (animation) animation->Play(clip);
        if (comboValue) comboValue->text = Extensions::FormatWith("X{0}", c);
    }
    AutoHideCombo();
}

void GameManager::ShowMiss() {
    if (comboSection) comboSection->SetActive(false);
    if (missLabel && !missLabel->activeSelf()) missLabel->SetActive(true);
    AutoHideCombo();
}

void GameManager::AutoHideCombo() {
    if (_autoHide) StopCoroutine(_autoHide);
    _autoHide = StartCoroutine(HideCombo(3.5f));
}

engine::Routine GameManager::HideCombo(float delay) {
    co_await engine::WaitForSeconds(delay);
    if (Showing(comboSection)) comboSection->SetActive(false);
    if (Showing(missLabel)) missLabel->SetActive(false);
}

void GameManager::UpdateProgress() {
    if (!LevelProgress) return;
    const float z = trackZ();
    if (levelEnd > 0.0f && z < 0.0f) LevelProgress->SetValue(std::abs(z) / levelEnd);
    switch (Utils::Common::GetStarCount(LevelProgress->value())) {
    case 3:
        if (Star3) HighlightStar(*Star3);
        break;
    case 2:
        if (Star2) HighlightStar(*Star2);
        break;
    case 1:
        if (Star1) HighlightStar(*Star1);
        break;
    default:
        break;
    }
}

void GameManager::HighlightStar(engine::ui::Image& star) {
    if (star.sprite == StarHighlighted) return;
    star.sprite = StarHighlighted;
    star.transform().SetLocalScale({1.74f, 1.41f, 1.0f});
}

void GameManager::UpdateRecords() {
    const float progress = LevelProgress ? LevelProgress->value() : 0.0f;
    const std::string progressKey = Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, currentLevelId);
    const std::string scoreKey = Extensions::FormatWith(Prefs::LEVEL_SCORE_XI_I, currentLevelId);
    const std::string comboKey = Extensions::FormatWith(Prefs::LEVEL_COMBO_XI_I, currentLevelId);
    if (PlayerPrefs::GetFloat(progressKey, 0.0f) < progress) PlayerPrefs::SetFloat(progressKey, progress);
    if (PlayerPrefs::GetInt(scoreKey, 0) < score) PlayerPrefs::SetInt(scoreKey, score);
    if (PlayerPrefs::GetInt(comboKey, 0) < maxCombo) PlayerPrefs::SetInt(comboKey, maxCombo);
    PlayerPrefs::Save();
}

// ---------------------------------------------------------------------------------------------
// Player control and camera

void GameManager::UpdatePlayer() {
    if (gamePaused && !tutorialMode) return;
    const glm::vec3 pointer = engine::Input::mousePosition();
    if (engine::Input::GetMouseButtonDown(0)) {
        // A press on a button or slider belongs to that control, not to the avatar.
        if (pointer.y < 0.6f * static_cast<float>(engine::Screen::height()) &&
            !engine::ui::EventSystem::IsPointerTaken()) {
            Log::Debug(TAG, "Moving mouse to pos: {0}", pointer.x);
            isMoving = true;
            touchPoint = pointer;
            if (tutorialMode) {
                if (tutorialPanel) tutorialPanel->SetActive(false);
                if (BladeShopButton) BladeShopButton->gameObject().SetActive(false);
                gamePaused = false;
                tutorialMode = false;
                cameraCurrentLerpTime = 0.0f;
                MoveCamera(cameraGameMode.x, cameraGameMode.y, cameraGameMode.z, cameraGameAngle);
            }
        }
    } else if (engine::Input::GetMouseButton(0)) {
        if (isMoving && tutorialEnd && MainCamera && player) {
            const float depth =
                glm::distance(player->transform().position(), MainCamera->transform().position()) * moveVelocity;
            const float a = MainCamera->ScreenToWorldPoint({pointer.x, pointer.y, depth}).x;
            const float b = MainCamera->ScreenToWorldPoint({touchPoint.x, touchPoint.y, depth}).x;
            if (std::abs(a - b) > 0.01f) {
                MovePlayer(a - b);
                touchPoint = {pointer.x, pointer.y, depth};
            }
        }
    } else if (engine::Input::GetMouseButtonUp(0)) {
        isMoving = false;
    }
}

void GameManager::MovePlayer(float diff) {
    if (!player) return;
    engine::Transform& t = player->transform();
    glm::vec3 p = t.position();
    p.x = std::clamp(p.x + diff, -1.8f, 1.8f);
    t.SetPosition(p);
}

bool GameManager::MoveCamera(float x, float y, float z, float angle) {
    if (!MainCamera) return false;
    engine::Transform& cam = MainCamera->transform();
    cameraCurrentLerpTime = std::clamp(cameraCurrentLerpTime + engine::Time::deltaTime(), 0.0f, cameraLerpTime);
    const float f = cameraLerpTime > 0.0f ? cameraCurrentLerpTime / cameraLerpTime : 1.0f;
    bool moving = false;
    const glm::vec3 goal(x, y, z);
    if (glm::distance(cam.position(), goal) > 0.1f) {
        cam.SetPosition(SlerpVector(initialCameraPosition, cameraGameMode, f));
        moving = true;
    }
    const glm::quat q = engine::EulerToQuat({angle, 0.0f, 0.0f});
    if (std::abs(cam.rotation().x - q.x) > 0.001f) {
        cam.SetRotation(glm::slerp(initialCameraRotation, q, f));
        return true;
    }
    return moving;
}

// ---------------------------------------------------------------------------------------------
// Level end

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

engine::Routine GameManager::NotifyGameEnd(bool failed) {
    if (LevelProgressFx) LevelProgressFx->Stop();
    engine::ui::Image* overlay = gameOverScreen ? gameOverScreen->GetComponent<engine::ui::Image>() : nullptr;
    if (overlay) overlay->color.a = 0.0f;
    const auto showOverlay = [this] {
        gameOverScreen->SetActive(true);
        if (auto* animation = gameOverScreen->GetComponent<engine::Animation>()) animation->Play();
    };

    if (failed) {
        gamePaused = true;
        if (!Showing(gameOverScreen)) {
            if (DieScreen) DieScreen->SetActive(true);
            co_await engine::WaitForSeconds(1.0f);
        }
        // Decided before the background work resumes: it stays paused under the revive screen.
        if (reviveCount >= 1) {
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

int GameManager::EquippedBladeBonus() const { return _currentWeapon ? _currentWeapon->bonus : 0; }

int GameManager::GemsFor(float progress, int bladeBonus) {
    if (Utils::Common::GetStarCount(progress) == 0) return 0;
    const int g = static_cast<int>(progress * 100.0f);
    // The bonus is the catalogue's: in 64 bits and kept within a count of gems.
    const std::int64_t gems = g + (std::int64_t{g} * bladeBonus) / 100; // integer division, toward zero
    return static_cast<int>(std::clamp<std::int64_t>(gems, 0, std::numeric_limits<std::int32_t>::max()));
}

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
    if (!model) {
        Log::Debug(TAG, "The model of blade {0} is not in the cache; the hand keeps the scene's blade", _currentWeapon->id);
        return;
    }
    Extensions::Clear(*WeaponHolder);
    engine::GameObject& copy = scenes::PlaceModelCopy(WeaponHolder->gameObject(), model);
    // Packages hold blades tip up from the grip; the hand holds them tip down along the arm.
    copy.transform().SetLocalRotation(engine::EulerToQuat({180.0f, 0.0f, 0.0f}));
    GameTrace::Event("blade_in_hand").Int("blade", _currentWeapon->id).Text("model", _currentWeapon->target);
}

void GameManager::Results() {
    if (DieScreen) DieScreen->SetActive(false);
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

// ---------------------------------------------------------------------------------------------
// Revive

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

void GameManager::Revive() {
    // The targets behind the avatar go; the bomb that ended the run lies at or just beyond it.
    const float avatarZ = Ninja ? Ninja->transform().position().z : (player ? player->transform().position().z : 0.0f);
    const float front = std::abs(trackZ()) + avatarZ;
    for (Target& target : _targets) {
        if (!(target.position.z < front)) break;
        if (target.cacthed) continue;
        if (engine::Transform* element = target.element.Get()) element->gameObject().SetActive(false);
        target.cacthed = true;
        target.element.Reset();
    }

    if (poolObject) {
        engine::Transform& track = poolObject->transform();
        track.SetPosition(track.position() + glm::vec3(0.0f, 0.0f, gameSpeed));
    }
    if (PlatformFX) PlatformFX->SetPosition(PlatformFX->position() - glm::vec3(0.0f, 0.0f, gameSpeed));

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
    tutorialMode = true;
    revived = true;
    NormalizeSound();
    if (CameraAnimator) CameraAnimator->SetEnabled(false);
    cameraCurrentLerpTime = 0.0f;
    PutCameraInStartView();
    gameEnd = false;
    failed_ = false;
    tutorialEnd = false;
    GameTrace::Event("revive").Float("trackZ", trackZ()).Float("songTime", MainSound ? MainSound->time() : 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Pause and navigation

void GameManager::SendTrackEvent(const char* name) const {
    AnalyticsManager::SendEventNew(
        name, AnalyticsManager::ParamsBuilder().WithParam("track_id", static_cast<std::int32_t>(currentLevelId)).Build());
}

void GameManager::SetPauseDelegate() {
    SendTrackEvent("game_pause_touched");
    SetPause();
}
void GameManager::RemovePauseDelegate() {
    SendTrackEvent("pause_continue_touched");
    RemovePause();
}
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

void GameManager::SetPause() {
    if (Showing(buttonsPanel) || Showing(reviveScreen) || Showing(pauseScreen)) return;
    gamePaused = true;
    if (Ninja) Ninja->SwitchToState(PlayerState::IDLE);
    engine::Time::SetTimeScale(0.0f);
    if (MainSound) MainSound->Pause();
    if (pauseScreen) pauseScreen->SetActive(true);
    GameTrace::Event("pause").Float("trackZ", trackZ());
}

void GameManager::RemovePause() {
    engine::Time::SetTimeScale(1.0f);
    tutorialMode = true;
    if (tutorialPanel) tutorialPanel->SetActive(true);
    if (pauseScreen) pauseScreen->SetActive(false);
    GameTrace::Event("continue").Float("trackZ", trackZ());
}

void GameManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) SetPause();
}

void GameManager::OnApplicationPause(bool paused) {
    if (paused) SetPause();
}

bool GameManager::LeaveAfterInterstitial(const char* placement, bool& flag, const char* scene) {
    if (WinScreenListContainer)
        if (auto* dispatcher = WinScreenListContainer->GetComponent<RewardAdsDispatcher>())
            dispatcher->NotifyRewardStarted(-1);
    if (SessionSettings::IsAdsEnabled() && AdsManager::ShowInterstitialAds(placement)) {
        // The scene changes when the advertisement closes.
        flag = true;
        engine::Time::SetTimeScale(1.0f);
        if (MainSound) MainSound->volume = 0.0f;
        return true;
    }
    if (!engine::SceneManager::IsRegistered(scene)) {
        Log::Error(TAG, Extensions::FormatWith("Can't open '{0}': no such scene in this build", scene));
        return false;
    }
    engine::SceneManager::LoadScene(scene);
    engine::Time::SetTimeScale(1.0f);
    return false;
}

void GameManager::ReplayButton() {
    const int level = currentLevelId;
    if (!LeaveAfterInterstitial("replay", replayAfterInter, kLevelScene)) AnalyticsManager::LevelReplayed(level);
}

void GameManager::MainScreenButton() { LeaveAfterInterstitial("selector", mainSceneAfterInter, kLevelListScene); }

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

engine::Routine GameManager::LoadSceneBehindOverlay(std::string scene, bool replay) {
    if (!replay) TaskManager::TaskManager::GetInstance().Resume();
    if (LoadingScreen) LoadingScreen->SetActive(true);
    if (replay) AnalyticsManager::LevelReplayed(currentLevelId);
    engine::Time::SetTimeScale(1.0f);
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
    PlayerPrefs::SetInt(Prefs::BLADE_SHOP_TARGET_I, 1);
    PlayerPrefs::Save();
    BladeShopManager::Show();
}
