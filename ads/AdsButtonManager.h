#pragma once
// The ad button's two looks: its ad icon while idle, a turning spinner while a rewarded ad is
// being waited for.
//
// Lifecycle: main thread. Every frame, while the spinner is shown, it turns clockwise by
// rotationSpeed degrees per second of game time. Nothing happens at creation or destruction.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

class AdsButtonManager : public engine::Cloneable<AdsButtonManager> {
public:
    float rotationSpeed = 200.0f; // degrees per second
    engine::Ref<engine::ui::Image> AdBanner;
    engine::Ref<engine::ui::Image> Progress;
    static auto References() { return std::tuple(&AdsButtonManager::AdBanner, &AdsButtonManager::Progress); }

    // true: spinner shown, icon hidden; false: the other way round. The spinner starts upright.
    void StartProgress(bool start);

    void Update() override;
};
