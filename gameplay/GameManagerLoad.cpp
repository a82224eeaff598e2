// The level load: targets from the chart, warmed pools, the song taken or fetched, or a refusal.
#include "gameplay/GameManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "content/Tools.h"
#include "content/TuningPrefs.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "widgets/Extensions.h"
#include "gameplay/DestroyMe.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/LevelChart.h"
#include "gameplay/Pool.h"
#include "gameplay/SliceController.h"

using engine::PlayerPrefs;
using Utils::Extensions;

namespace {
const std::string kSongMessage = "This level's song can't be played right now.\nCheck the connection and try again.";
const std::string kChartMessage = "This level can't be played: its notes can't be read.";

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
} // namespace

void GameManager::LoadLevel() {
    currentLevelId = PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0);
    const std::shared_ptr<const LevelData> level = JsonHandler::GetInstance().GetLevel(currentLevelId);

    _targets.clear();
    _head = 0;
    const float speed = TuningPrefs::Read(Prefs::LEVEL_SPEED_F);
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
    const float blockScale = TuningPrefs::Read(Prefs::BLOCK_SCALE_F);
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
