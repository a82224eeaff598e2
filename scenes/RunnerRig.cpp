// The runner's clips: idle, run, fail and the two swings, blended into the rig's joints.
#include "scenes/RunnerRig.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/Animator.h"
#include "engine/Time.h"

using engine::GameObject;

namespace scenes {
namespace visuals {

namespace {
using Pose = RunnerRig::Pose;

// Cubic ease-out: fast at first, then settling. Halfway in time, s = 0.5 gives 1 - 0.125 = 0.875.
// The clamp holds the result at 1 once the time is over.
float Ease(float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    return 1.0f - (1.0f - s) * (1.0f - s) * (1.0f - s);
}

// A slow breath over a fixed stance. One breath takes 2 pi / 2.2, about 2.9 seconds.
Pose IdlePose(float t) {
    Pose p;
    const float breath = std::sin(t * 2.2f);
    p.euler[RunnerRig::Torso] = {6.0f + 2.0f * breath, 0.0f, 0.0f};
    p.euler[RunnerRig::Head] = {-4.0f - 1.5f * breath, 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderL] = {8.0f, 0.0f, -12.0f};
    p.euler[RunnerRig::ElbowL] = {-18.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderR] = {-25.0f, 0.0f, 14.0f};
    p.euler[RunnerRig::ElbowR] = {-35.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::WristR] = {-70.0f, 0.0f, 0.0f}; // blade held forward and low
    p.euler[RunnerRig::ThighL] = {-8.0f, 0.0f, -5.0f};
    p.euler[RunnerRig::ThighR] = {6.0f, 0.0f, 5.0f};
    p.euler[RunnerRig::KneeL] = {14.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::KneeR] = {12.0f, 0.0f, 0.0f};
    p.rootHeight = -0.02f + 0.005f * breath;
    return p;
}

Pose RunPose(float t, float cycle) {
    Pose p;
    // One cycle covers a step of both legs. The floor of 0.05 keeps a zero or negative cycle from
    // dividing by zero or running backwards. With a cycle of 0.5, t = 0.125 gives s = 1: the left
    // thigh is at -56 degrees, forward, and the right at 40, back.
    const float phase = glm::two_pi<float>() * t / std::max(cycle, 0.05f);
    const float s = std::sin(phase), c = std::cos(phase);
    p.euler[RunnerRig::Torso] = {16.0f, 6.0f * s, 0.0f};
    p.euler[RunnerRig::Head] = {-12.0f, -4.0f * s, 0.0f};
    p.euler[RunnerRig::ThighL] = {-48.0f * s - 8.0f, 0.0f, -3.0f};
    p.euler[RunnerRig::ThighR] = {48.0f * s - 8.0f, 0.0f, 3.0f};
    // The knee folds up to 80 degrees while its thigh swings forward (c above 0 for the left leg),
    // then returns to 25 for the backward stroke.
    p.euler[RunnerRig::KneeL] = {25.0f + 55.0f * std::max(0.0f, c), 0.0f, 0.0f};
    p.euler[RunnerRig::KneeR] = {25.0f + 55.0f * std::max(0.0f, -c), 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderL] = {40.0f * s, 0.0f, -10.0f};
    p.euler[RunnerRig::ElbowL] = {-70.0f, 0.0f, 0.0f};
    // The blade arm swings less and keeps the blade trailing low behind.
    p.euler[RunnerRig::ShoulderR] = {30.0f - 12.0f * s, 0.0f, 16.0f};
    p.euler[RunnerRig::ElbowR] = {-40.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::WristR] = {-20.0f, 0.0f, 0.0f};
    // The body bobs twice per cycle, between -0.04 with the legs spread and 0.03 as they pass each
    // other.
    p.rootHeight = 0.07f * std::abs(c) - 0.04f;
    return p;
}

Pose FailPose(float t) {
    // Knocked back onto the knees, arms thrown out, head back.
    Pose p;
    // The fall takes 0.45 seconds, and after that k stays at 1 and the pose holds. Angles without
    // k apply from the first frame, and LateUpdate's blending softens that step.
    const float k = Ease(t / 0.45f);
    p.euler[RunnerRig::Hips] = {-18.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::Torso] = {-22.0f * k, 0.0f, 4.0f * k};
    p.euler[RunnerRig::Head] = {-28.0f * k, 10.0f * k, 0.0f};
    p.euler[RunnerRig::ShoulderL] = {-30.0f * k, 0.0f, -75.0f * k};
    p.euler[RunnerRig::ElbowL] = {-30.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::ShoulderR] = {-30.0f * k, 0.0f, 75.0f * k};
    p.euler[RunnerRig::ElbowR] = {-30.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::WristR] = {-10.0f, 0.0f, 0.0f};
    p.euler[RunnerRig::ThighL] = {-80.0f * k, 0.0f, -8.0f};
    p.euler[RunnerRig::ThighR] = {-70.0f * k, 0.0f, 8.0f};
    p.euler[RunnerRig::KneeL] = {105.0f * k, 0.0f, 0.0f};
    p.euler[RunnerRig::KneeR] = {95.0f * k, 0.0f, 0.0f};
    p.rootHeight = -0.42f * k;
    return p;
}

// Weight of a swing `t` seconds after it began: quick in, held while it cuts, eased out.
float SwingWeight(float t, float swing) {
    if (t < 0.0f) return 0.0f;
    if (t < 0.04f) return t / 0.04f;
    if (t < swing) return 1.0f;
    // The fade lasts 0.16 seconds after the cut. With a swing of 0.32 the weight is 0.5 at 0.40
    // and 0 from 0.48 on.
    return std::clamp(1.0f - (t - swing) / 0.16f, 0.0f, 1.0f);
}

// Lays the cut over a body pose already in `p`. The arm's yaw goes from 78 to -60 degrees, or the
// other way for the inverse swing, and the torso turns with it.
void LaySwing(Pose& p, bool inverse, float t, float swing) {
    const float w = SwingWeight(t, swing);
    if (w <= 0.0f) return;
    const float e = Ease(t / swing);
    const float from = inverse ? -60.0f : 78.0f, to = inverse ? 78.0f : -60.0f;
    // Starting from the body pose means joints that the cut doesn't set, such as the head, mix
    // with themselves and stay as they were.
    Pose cut = p;
    cut.euler[RunnerRig::ShoulderR] = {inverse ? -78.0f : -96.0f, glm::mix(from, to, e), 0.0f};
    cut.euler[RunnerRig::ElbowR] = {glm::mix(-45.0f, -8.0f, e), 0.0f, 0.0f};
    cut.euler[RunnerRig::WristR] = {-8.0f, 0.0f, 0.0f};
    cut.euler[RunnerRig::Torso] = {p.euler[RunnerRig::Torso].x, glm::mix(inverse ? -28.0f : 32.0f, inverse ? 32.0f : -28.0f, e), 0.0f};
    cut.euler[RunnerRig::ShoulderL] = {15.0f, 0.0f, -40.0f};
    // Relies on the order of the Joint enum: Torso to WristR is the upper body. Hips, legs and
    // root height keep the body's motion, so the runner can cut while running.
    for (int j = RunnerRig::Torso; j <= RunnerRig::WristR; ++j)
        p.euler[static_cast<std::size_t>(j)] = glm::mix(p.euler[static_cast<std::size_t>(j)], cut.euler[static_cast<std::size_t>(j)], w);
}

// Failing wins over running, and idle is the fallback. Without an animator the state is empty, so
// the Fail branch can't reach a null pointer.
Pose BodyPose(const engine::Animator* anim, float clock, float cycle) {
    const std::string& state = anim ? anim->CurrentState(0) : std::string();
    if (state == "Fail") return FailPose(anim->StateTime(0));
    if (anim && anim->GetBool("PlayerRun")) return RunPose(clock, cycle);
    return IdlePose(clock);
}

void LaySwingOf(const engine::Animator* anim, Pose& p, float swing) {
    // A fail drops the swing at once, even if layer 1 is still in an attack state.
    if (!anim || anim->CurrentState(0) == "Fail") return;
    const std::string& state = anim->CurrentState(1);
    if (state == "Attack" || state == "AttackInverse") LaySwing(p, state == "AttackInverse", anim->StateTime(1), swing);
}
} // namespace

RunnerRig::Pose RunnerRig::TargetPose() const {
    const auto* anim = GetComponent<engine::Animator>();
    Pose p = BodyPose(anim, clock_, runCycleSeconds);
    LaySwingOf(anim, p, swingSeconds);
    return p;
}

void RunnerRig::Start() {
    // Remembers the height the root was built at, because Apply adds the pose's height to it
    // instead of replacing it.
    if (GameObject* root = joints[Root].Get()) baseRootY_ = root->transform().localPosition().y;
    // Starting on the full body pose avoids a visible blend from the all-zero pose.
    base_ = BodyPose(GetComponent<engine::Animator>(), 0.0f, runCycleSeconds);
    pose_ = base_;
    Apply();
}

void RunnerRig::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    clock_ += dt;
    const auto* anim = GetComponent<engine::Animator>();
    const Pose body = BodyPose(anim, clock_, runCycleSeconds);
    // Exponential smoothing, so the blend takes the same time at any frame rate. At rate 14 and 60
    // frames per second, k is about 0.21 per frame.
    const float k = 1.0f - std::exp(-blendRate * dt);
    for (std::size_t j = 0; j < kJointCount; ++j) base_.euler[j] = glm::mix(base_.euler[j], body.euler[j], k);
    base_.rootHeight = glm::mix(base_.rootHeight, body.rootHeight, k);
    // The swing goes onto a copy. Laid on base_, it would leak into the next frame's blend and
    // linger after the cut.
    pose_ = base_;
    LaySwingOf(anim, pose_, swingSeconds);
    Apply();
}

void RunnerRig::Apply() {
    for (std::size_t j = 0; j < kJointCount; ++j)
        if (GameObject* joint = joints[j].Get()) joint->transform().SetLocalRotation(engine::EulerToQuat(pose_.euler[j]));
    if (GameObject* root = joints[Root].Get()) {
        glm::vec3 p = root->transform().localPosition();
        p.y = baseRootY_ + pose_.rootHeight;
        root->transform().SetLocalPosition(p);
    }
    GameObject* holder = weaponHolder.Get();
    GameObject* wrist = joints[WristR].Get();
    // Done after the joints are posed, since the holder takes the wrist's world position and
    // rotation of this frame.
    if (holder && wrist) {
        holder->transform().SetPosition(wrist->transform().position());
        holder->transform().SetRotation(wrist->transform().rotation());
    }
}

} // namespace visuals
} // namespace scenes
