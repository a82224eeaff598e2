#pragma once
// The per-voice low-pass that muffles the song after a failure: a two-pole Butterworth
// section (12 dB per octave) on both channels.
//
// A new cut-off is not taken at once: the filter glides to it in pitch (log frequency) with
// a time constant of about 15 ms, recomputing its coefficients every 16 frames, so that
// moving the cut-off never clicks. The section keeps its past inputs and outputs (direct
// form I) rather than mixed state, so new coefficients never jolt it. At kOpenCutoff and
// above the filter is out of the path; when it comes back in, its history starts from the
// last input, as if it had been settled on it, so engaging it does not click either.
//
// Mixing thread only; no allocation.
#include <cstdint>

namespace platform::mixer {

class LowPass {
public:
    static constexpr float kOpenCutoff = 22000.0f;

    LowPass() = default;
    explicit LowPass(float sampleRate);

    // Glides to `hz` from where it is now.
    void SetCutoff(float hz);
    // Jumps to `hz` (a voice that starts already muffled).
    void ResetTo(float hz);

    // Filters `frames` interleaved stereo frames in place.
    void Process(float* stereo, int frames);

    bool open() const { return open_; }
    float cutoff() const { return current_; }

private:
    void UpdateCoefficients();

    float sampleRate_ = 48000.0f;
    float target_ = kOpenCutoff;
    float current_ = kOpenCutoff;
    bool open_ = true;
    int untilUpdate_ = 0;
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_[2] = {0, 0}, x2_[2] = {0, 0}; // the last two inputs and outputs per channel
    float y1_[2] = {0, 0}, y2_[2] = {0, 0};
    float last_[2] = {0, 0}; // the last input while open, to start the state from
};

} // namespace platform::mixer
