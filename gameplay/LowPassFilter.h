#pragma once
// A low-pass filter on the sound of the object it sits on: the level's song goes muffled
// after a bomb. The cut-off is handed to the audio source on the same object, which the mixer
// applies from the next frame on. 22000 Hz leaves the sound untouched.
//
// Lifecycle: main thread; plain settings, nothing happens at creation or destruction.
#include "engine/Component.h"

class LowPassFilter : public engine::Cloneable<LowPassFilter> {
public:
    static constexpr float kOpenCutoff = 22000.0f;

    float cutoffFrequency() const { return cutoff_; }
    void SetCutoffFrequency(float hz);

private:
    float cutoff_ = kOpenCutoff;
};
