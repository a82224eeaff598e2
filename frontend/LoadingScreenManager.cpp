/*
 * Advances the spinner by speed times frame time: at 200 degrees per second, a 0.02 s frame turns
 * it 4 degrees.
 */
#include "frontend/LoadingScreenManager.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void LoadingScreenManager::Update() {
    engine::Transform* spinner = Progress.Get();
    if (!spinner) return;
    spinner->Rotate(glm::vec3(0.0f, 0.0f, rotationSpeed * engine::Time::unscaledDeltaTime()), engine::Space::World);
}
