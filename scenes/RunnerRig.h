#pragma once
// The runner's procedural clips, driven by the Animator on the same object:
// "Idle" and "Fail" on layer 0, running while the bool "PlayerRun" is set (unless failed), and
// the swings "Attack" / "AttackInverse" on layer 1 over the upper body. Poses blend over a few
// frames. The blade's holder follows the right hand.
#include <array>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace scenes {
namespace visuals {

class RunnerRig : public engine::Cloneable<RunnerRig> {
public:
    enum Joint {
        Root,
        Hips,
        Torso,
        Head,
        ShoulderL,
        ElbowL,
        ShoulderR,
        ElbowR,
        WristR,
        ThighL,
        KneeL,
        ThighR,
        KneeR,
        kJointCount
    };
    struct Pose {
        std::array<glm::vec3, kJointCount> euler{}; // local Euler degrees per joint
        float rootHeight = 0.0f; // extra height of the whole body
    };

    std::array<engine::Ref<engine::GameObject>, kJointCount> joints;
    engine::Ref<engine::GameObject> weaponHolder; // follows the right wrist
    float runCycleSeconds = 0.5f;
    float swingSeconds = 0.32f;
    float blendRate = 14.0f; // per second
    static auto References() { return std::tuple(&RunnerRig::joints, &RunnerRig::weaponHolder); }

    const Pose& pose() const { return pose_; }
    // The pose the clips ask for this frame, before blending.
    Pose TargetPose() const;

    void Start() override;
    void LateUpdate() override;

private:
    void Apply();
    Pose base_; // the blended body pose, before the swing is laid over it
    Pose pose_;
    float clock_ = 0.0f;
    float baseRootY_ = 0.0f;
};

} // namespace visuals
} // namespace scenes
