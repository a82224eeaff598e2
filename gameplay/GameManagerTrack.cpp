// The track step, the spawning of targets ahead and the collision pass.
#include "gameplay/GameManager.h"

#include <cmath>
#include <cstddef>

#include "engine/Time.h"
#include "diagnostics/GameTrace.h"
#include "gameplay/Pool.h"
#include "platform/Haptics.h"

namespace {
constexpr float kSongFollowAfter = 0.5f; // seconds of song time before the track follows the song

bool NearlyZero(float v) { return std::abs(v) <= 1e-6f; }
} // namespace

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
