/*
 * Turns the loading overlay's spinner every frame and, when the overlay is cloned, points the copy
 * at its own spinner.
 */
#include "frontend/LoadingScreenManager.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void LoadingScreenManager::Update() {
    engine::Transform* spinner = Progress.Get();
    if (!spinner) return;
    spinner->Rotate(glm::vec3(0.0f, 0.0f, rotationSpeed * engine::Time::unscaledDeltaTime()), engine::Space::World);
}

void LoadingScreenManager::RemapReferences(const engine::CloneMap& map) {
    engine::Transform* spinner = Progress.Get();
    if (!spinner) return;
    // The spinner is mapped through its owning object, then read back as a transform.
    engine::Ref<engine::GameObject> object(&spinner->gameObject());
    map(object);
    if (engine::GameObject* copy = object.Get()) Progress = &copy->transform();
}
