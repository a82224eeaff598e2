#pragma once
// The game's ears: one master volume over every sound, a pause that holds every source
// where it is, and the spectrum of what is being heard (the stage effects read it).
#include <span>

namespace platform {

class AudioListener {
public:
    static float volume(); // 0..1, default 1
    static void SetVolume(float volume); // clamped to 0..1
    static bool pause();
    static void SetPause(bool paused);
    // Magnitude spectrum of one output channel in bins.size() bins (see IAudioBackend).
    static void GetSpectrumData(std::span<float> bins, int channel);
};

} // namespace platform
