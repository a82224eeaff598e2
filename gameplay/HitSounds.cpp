/*
 * Computes short stereo clips in memory from decaying sine waves, so no sound file is loaded. A
 * clip is made at its first request and kept in a function-local static, and later callers share
 * the same object through the returned pointer. The two hit clips are made together; the fail clip
 * waits for its own first call.
 */
#include "gameplay/HitSounds.h"

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace {
constexpr int kRate = 48000;
constexpr float kLength = 0.12f;

std::shared_ptr<platform::AudioClip> Synthesize(float pitch, const char* name) {
    const int frames = static_cast<int>(kRate * kLength);
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // After 0.12 s the envelope is down to exp(-4.8), about 0.008, so the clip ends near
        // silence instead of being cut off audibly.
        const float envelope = std::exp(-t * 40.0f);
        // A falling tone with a touch of its octave: reads as a "slice".
        const float tone = std::sin(2.0f * 3.14159265f * pitch * t * (1.0f - t * 2.0f)) +
                           0.3f * std::sin(4.0f * 3.14159265f * pitch * t);
        // The two sines add up to at most 1.3, so the factor of 0.5 keeps each sample within 0.65
        // of zero and clear of clipping.
        const float v = 0.5f * envelope * tone;
        samples[static_cast<std::size_t>(i) * 2] = v;
        samples[static_cast<std::size_t>(i) * 2 + 1] = v;
    }
    return std::make_shared<platform::AudioClip>(name, 2, kRate, std::move(samples));
}
} // namespace

std::shared_ptr<platform::AudioClip> HitSounds::Get(int index) {
    static std::once_flag once;
    static std::array<std::shared_ptr<platform::AudioClip>, kCount> clips;
    // Threads that arrive during the first call wait here until both slots are filled.
    std::call_once(once, [] {
        clips[0] = Synthesize(880.0f, "hit_high");
        clips[1] = Synthesize(660.0f, "hit_low");
    });
    // Indices wrap, so a running counter can be passed: 2 gives clip 0 and 3 gives clip 1.
    return clips[static_cast<std::size_t>(index) % kCount];
}

std::shared_ptr<platform::AudioClip> HitSounds::Fail() {
    static const std::shared_ptr<platform::AudioClip> clip = [] {
        constexpr float kBoom = 0.7f;
        const int frames = static_cast<int>(kRate * kBoom);
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float envelope = std::exp(-t * 6.0f);
            // A pitch diving from 160 to 40 Hz, with a rough edge at its start.
            const float pitch = 40.0f + 120.0f * std::exp(-t * 8.0f);
            const float rough = std::sin(2.0f * 3.14159265f * 1370.0f * t) * std::exp(-t * 30.0f);
            const float v = 0.6f * envelope * (std::sin(2.0f * 3.14159265f * pitch * t) + 0.25f * rough);
            samples[static_cast<std::size_t>(i) * 2] = v;
            samples[static_cast<std::size_t>(i) * 2 + 1] = v;
        }
        return std::make_shared<platform::AudioClip>("fail", 2, kRate, std::move(samples));
    }();
    return clip;
}
