/*
 * Swaps the ad button between its icon and spinner, skipping an image that is unset, and turns the
 * visible spinner each frame.
 */
#include "ads/AdsButtonManager.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void AdsButtonManager::StartProgress(bool start) {
    if (AdBanner) AdBanner->gameObject().SetActive(!start);
    if (Progress) {
        Progress->gameObject().SetActive(start);
        Progress->transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void AdsButtonManager::Update() {
    if (!Progress || !Progress->gameObject().activeInHierarchy()) return;
    engine::Transform& spinner = Progress->transform();
    const float z = spinner.eulerAngles().z;
    // At 200 degrees per second, a 0.02 s frame takes 4 degrees off z.
    spinner.SetEulerAngles({0.0f, 0.0f, z - engine::Time::deltaTime() * rotationSpeed});
}
