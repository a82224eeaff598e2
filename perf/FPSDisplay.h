#pragma once
// The frame time, top left at 3% of the screen height: "{ms:0.0} ms ({fps:0.} fps)" from the
// unscaled frame time smoothed every frame (deltaTime += (dt - deltaTime) × 0.1, from 0). Always
// drawn while enabled (see PerfOverlay.h). Main thread only.
#include "engine/Component.h"
#include "perf/PerfOverlay.h"

class FPSDisplay : public engine::Cloneable<FPSDisplay>, public PerfOverlay::Source {
public:
    float deltaTime = 0.0f; // smoothed frame time, seconds

    void Update() override;
    void OnEnable() override { PerfOverlay::Add(*this); }
    void OnDisable() override { PerfOverlay::Remove(*this); }

    bool OverlayShown() const override { return true; }
    PerfOverlay::Label OverlayLabel(int screenWidth, int screenHeight) const override;
};
