#pragma once
// Writes a "screen" line to the run's trace whenever the object it sits on is shown or
// hidden (a scene's screen, a panel, an overlay), so a replayed run tells what the player saw.
//
// Lifecycle: main thread; OnEnable traces shown, OnDisable hidden (also when its scene goes).
#include "engine/Component.h"

class ScreenTrace : public engine::Cloneable<ScreenTrace> {
public:
    void OnEnable() override;
    void OnDisable() override;
};
