#pragma once
// The avatar's animation states. Every frame while running away (level won) it accelerates
// over `lerpTime` to half the track speed along its own forward axis.
#include "engine/Animator.h"
#include "engine/Component.h"

class GameManager;

enum class PlayerState {
    IDLE = 0,
    RUN = 1,
    ATTACK = 2,
    FAIL = 3,
    RUN_AWAY = 4
};

class PlayerManager : public engine::Component {
public:
    static constexpr const char* TAG = "PlayerManager";

    engine::Ref<engine::ParticleSystem> Slash;
    bool inverseAttack = false;
    GameManager* manager = nullptr;
    bool run = false;
    float lerpTime = 1.0f;
    float currentLerpTime = 0.0f;

    void SwitchToState(PlayerState state);

    void Start() override;
    void Update() override;

private:
    engine::Animator* Anim() const;
    void SetRun();
    void Restart(const char* state, const char* logLine);
};
