#pragma once
// On a decorative object that scrolls with the track: once it has passed the avatar (world
// z at or below 0) it is sent back far down the track, at the x and y it started at, and
// with `rescale` it grows back in from nothing.
//
// Lifecycle: Start captures the local scale and the world position; Update, every frame,
// applies the rule above (growing by 5 × frame time per frame up to the start size).
// Main thread.
#include <glm/glm.hpp>

#include "engine/Component.h"

class FX_respawn : public engine::Cloneable<FX_respawn> {
public:
    static constexpr float kPassedZ = 0.0f; // the avatar's place on the track
    static constexpr float kFarZ = 420.0f; // where a passed object goes back to
    static constexpr float kGrowRate = 5.0f; // scale per second when growing back in

    glm::vec3 startScale{1.0f};
    glm::vec3 startPosition{0.0f};
    bool rescale = false;

    void Start() override;
    void Update() override;
};
