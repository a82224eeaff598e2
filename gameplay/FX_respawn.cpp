/*
 * Sends an object that has reached z 0 back to z 420 and, with `rescale`, zeroes its scale and
 * grows it evenly until x reaches the start scale.
 */
#include "gameplay/FX_respawn.h"

#include "engine/Time.h"
#include "engine/Transform.h"

void FX_respawn::Start() {
    startScale = transform().localScale();
    startPosition = transform().position();
}

void FX_respawn::Update() {
    engine::Transform& t = transform();
    if (t.position().z <= kPassedZ) {
        if (rescale) t.SetLocalScale(glm::vec3(0.0f));
        t.SetPosition({startPosition.x, startPosition.y, kFarZ});
    } else if (rescale && t.localScale().x < startScale.x) {
        t.SetLocalScale(t.localScale() + glm::vec3(1.0f) * (engine::Time::deltaTime() * kGrowRate));
    }
}
