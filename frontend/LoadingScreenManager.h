#pragma once
// The loading overlay shown while a level scene loads: screens switch it on before they start
// the load. While it is active its spinner turns about the screen's z axis.
//
// Lifecycle (main thread):
//   Update   turns Progress by rotationSpeed × the unscaled frame time, so the spinner turns
//            while the game is paused too; nothing when the overlay is inactive
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

class LoadingScreenManager : public engine::Cloneable<LoadingScreenManager> {
public:
    engine::Ref<engine::Transform> Progress; // the spinner
    float rotationSpeed = 200.0f; // degrees per second; positive turns anticlockwise
    static auto References() { return std::tuple(&LoadingScreenManager::Progress); }

    void Update() override;
};
