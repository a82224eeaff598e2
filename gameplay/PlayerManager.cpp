/*
 * Turns state requests into animator calls and moves the object while it runs away. SwitchToState
 * acts once per request and does not record the state; what lasts is held in flags. One alternates
 * the two attack animations, and the other, set by RUN_AWAY, lets Update move the object every
 * frame. Update also needs the manager that Start looks up, and does nothing without it.
 */
#include "gameplay/PlayerManager.h"

#include <algorithm>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "gameplay/GameManager.h"

void PlayerManager::Start() { manager = engine::FindObjectOfType<GameManager>(); }

engine::Animator* PlayerManager::Anim() const { return GetComponentInChildren<engine::Animator>(true); }

void PlayerManager::SetRun() {
    engine::Animator* anim = Anim();
    if (anim && !anim->GetBool("PlayerRun")) anim->SetBool("PlayerRun", true);
}

// Deactivating and reactivating the animator's object resets it before the new state plays.
void PlayerManager::Restart(const char* state, const char* logLine) {
    engine::Animator* anim = Anim();
    if (!anim) return;
    anim->gameObject().SetActive(false);
    Log::Debug(TAG, logLine);
    anim->gameObject().SetActive(true);
    anim->Play(state, 0);
}

void PlayerManager::SwitchToState(PlayerState state) {
    switch (state) {
    case PlayerState::RUN:
        SetRun();
        break;
    case PlayerState::ATTACK:
        if (engine::Animator* anim = Anim()) anim->Play(inverseAttack ? "AttackInverse" : "Attack", 1);
        if (Slash) Slash->Play();
        // Flips on every attack, even when there is no animator, so swings alternate between
        // "Attack" and "AttackInverse".
        inverseAttack = !inverseAttack;
        SetRun();
        break;
    case PlayerState::FAIL:
        Restart("Fail", "FAIL state");
        break;
    case PlayerState::RUN_AWAY:
        SetRun();
        run = true;
        currentLerpTime = 0.0f;
        break;
    case PlayerState::IDLE:
    default:
        if (engine::Animator* anim = Anim()) anim->SetBool("PlayerRun", false);
        Restart("Idle", "IDLE state");
        break;
    }
}

void PlayerManager::Update() {
    if (!run || !manager) return;
    const float dt = engine::Time::deltaTime();
    currentLerpTime = std::min(currentLerpTime + dt, lerpTime);
    const float speed = manager->gameSpeed;
    // With a gameSpeed of 10 and a lerpTime of 1, v is 2.5 after 0.25 s and the object moves at
    // 1.25 units per second, levelling off at 5. A lerpTime of 0 skips the division and gives full
    // speed at once. The clamp needs a gameSpeed that is not negative.
    const float v = std::clamp(speed * (lerpTime > 0 ? currentLerpTime / lerpTime : 1.0f), 0.0f, speed);
    transform().Translate(glm::vec3(0, 0, v * dt * 0.5f), engine::Space::Self);
}
