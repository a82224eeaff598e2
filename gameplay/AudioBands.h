#pragma once
// AudioSpectrumData, what the stage effects hear of the music: 64 frequency bands of the mixed
// output (after the master volume), channel 0, rectangular window.
//
// Lifecycle: Awake takes a first reading, which sets the analysis up at the level's load; then
// nothing of its own each frame; Reload() takes a reading when its user asks (FX_Control, in
// the fixed step). Main thread; a reading after the first allocates nothing.
#include <array>

#include "engine/Component.h"

class AudioSpectrumData : public engine::Cloneable<AudioSpectrumData> {
public:
    static constexpr int kBins = 64;
    static constexpr int kLowBin = 2; // the bass and the beat, about 750 Hz at 48 kHz
    static constexpr int kHighBin = 32; // the hats and the air, about 12 kHz

    std::array<float, kBins> aLSamplesL{}; // magnitude per bin; a full-scale sine on a bin reads 0.5
    float soundPowerLow = 0.0f; // bin kLowBin at the last reading
    float soundPowerHight = 0.0f; // bin kHighBin at the last reading

    void Awake() override;
    void Reload();
};
