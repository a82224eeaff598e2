// The camera's shakes, played into its CameraOffset when a trigger arrives.
#include "scenes/CameraShake.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/Animator.h"
#include "engine/Time.h"

namespace scenes {
namespace visuals {

// A new clip replaces the one under way and restarts the clock, without blending.
void CameraShake::Begin(const Clip& clip) {
    active_ = clip;
    time_ = 0.0f;
}

void CameraShake::LateUpdate() {
    auto* offset = offset_.Get();
    if (!offset) {
        // Looked up until found, then cached. Until then triggers stay pending, because the return
        // comes before they are consumed.
        offset_ = GetComponent<engine::render::CameraOffset>();
        offset = offset_.Get();
        if (!offset) return;
    }
    auto* anim = GetComponent<engine::Animator>();
    if (anim && anim->isActiveAndEnabled()) {
        // The strongest pending clip wins; all pending triggers are taken.
        const bool failedNow = anim->ConsumeTrigger("failed");
        const bool two = anim->ConsumeTrigger("shake2");
        const bool one = anim->ConsumeTrigger("shake1");
        if (failedNow) Begin(failed);
        else if (two) Begin(shake2);
        else if (one) Begin(shake1);
    }
    time_ += engine::Time::deltaTime();
    if (!playing()) {
        offset->position = glm::vec3(0.0f);
        offset->eulerDegrees = glm::vec3(0.0f);
        return;
    }
    // playing() holds here, so seconds is above zero and f runs from 1 towards 0. Squared, it is
    // 0.25 at half time: shake2 then moves by 0.11 * 0.25 = 0.0275 times the wobble.
    const float f = 1.0f - time_ / active_.seconds;
    const float decay = f * f;
    const float w = active_.frequency * glm::two_pi<float>() * time_;
    const glm::vec3 wobble(std::sin(w) + 0.5f * std::sin(w * 2.3f + 1.7f), std::sin(w * 1.3f + 0.6f) + 0.4f * std::sin(w * 3.1f),
                           0.0f);
    // The dip follows half a sine instead of the decay: nothing at the start, the full 0.35 of
    // failed at 0.45 s, nothing at the end.
    offset->position = wobble * (active_.move * decay) - glm::vec3(0.0f, active_.dip * std::sin(glm::pi<float>() * (1.0f - f)), 0.0f);
    offset->eulerDegrees = glm::vec3(std::sin(w * 1.1f + 0.3f), std::sin(w * 0.9f + 2.1f) * 0.5f, std::sin(w * 0.7f + 1.1f)) *
                           (active_.turn * decay);
}

} // namespace visuals
} // namespace scenes
