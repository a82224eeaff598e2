// What the device mixer costs while a level plays at its busiest: the song (44.1 kHz stereo,
// resampled) muffled by the low-pass at 350 Hz, ten hit sounds (22.05 kHz mono) sounding at
// once and retriggered as they end, and the stage effects' 64-bin spectrum read every fixed
// step (50 a second). The device takes 512-frame blocks; the engine runs at 60 fps.
//
// Prints the CPU time per second of output as a share of one core (goal: under 2 %), split
// into the mixing thread's part and the main thread's, and beside it the share of a
// reference measured in the same run: the song alone, open, with no spectrum. Also counts
// the heap allocations made while mixing (goal: none; the device thread must not allocate).
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "common/AllocationCounter.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/mixer/MixingBackend.h"

namespace {
long g_mixingAllocations = 0; // counted around the device's mixing only
} // namespace

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kSeconds = 60.0;
constexpr int kHits = 10;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::shared_ptr<platform::AudioClip> Song() {
    const int rate = 44100;
    const auto frames = std::size_t{20} * rate;
    std::vector<float> data(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const double bass = std::sin(2 * std::numbers::pi * 55.0 * t);
        const double lead = std::sin(2 * std::numbers::pi * 880.0 * t + std::sin(t * 3.0));
        data[2 * f] = static_cast<float>(0.4 * bass + 0.2 * lead);
        data[2 * f + 1] = static_cast<float>(0.4 * bass - 0.2 * lead);
    }
    return std::make_shared<platform::AudioClip>("song", 2, rate, std::move(data));
}

std::shared_ptr<platform::AudioClip> Hit() {
    const int rate = 22050;
    std::vector<float> data(static_cast<std::size_t>(rate * 3 / 10));
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        data[i] = static_cast<float>(0.3 * std::exp(-t * 12.0) * std::sin(2 * std::numbers::pi * 1500.0 * t));
    }
    return std::make_shared<platform::AudioClip>("hit", 1, rate, std::move(data));
}

struct Cost {
    double mixing = 0; // CPU seconds
    double main = 0;
};

Cost Run(bool busy) {
    double now = 0.0;
    platform::mixer::MixingBackend backend({kRate, kBlock, [&now] { return now; }});
    auto song = Song();
    auto hit = Hit();
    backend.StartVoice(song, 0.0, {0.8f, busy ? 350.0f : 22000.0f, true});
    std::vector<platform::VoiceId> hits;
    std::vector<float> buffer(2 * kBlock);
    std::vector<float> bins(64);

    Cost cost;
    const double blockSeconds = static_cast<double>(kBlock) / kRate;
    const double frameSeconds = 1.0 / 60.0;
    const double stepSeconds = 1.0 / 50.0;
    double nextFrame = 0.0;
    double nextStep = 0.0;
    float sink = 0.0f;
    for (double t = 0.0; t < kSeconds; t += blockSeconds) {
        now = t;
        const double m0 = ThreadCpuSeconds();
        const long before = AllocationCounter::Total();
        backend.Render(buffer.data(), kBlock, now);
        g_mixingAllocations += AllocationCounter::Total() - before;
        const double m1 = ThreadCpuSeconds();
        cost.mixing += m1 - m0;
        while (nextFrame <= t) {
            now = nextFrame;
            backend.BeginFrame(frameSeconds);
            if (busy) {
                std::erase_if(hits, [&](platform::VoiceId v) { return !backend.GetVoice(v).alive; });
                while (hits.size() < kHits) hits.push_back(backend.StartVoice(hit, 0.0, {0.5f, 22000.0f, false}));
                while (nextStep <= nextFrame) {
                    backend.GetOutputSpectrum(bins, 0);
                    sink += bins[2];
                    nextStep += stepSeconds;
                }
            }
            nextFrame += frameSeconds;
        }
        cost.main += ThreadCpuSeconds() - m1;
        sink += buffer[100];
    }
    if (sink == 12345.0f) std::printf(" ");
    return cost;
}

} // namespace

int main() {
    Run(true); // warm up
    const Cost reference = Run(false);
    g_mixingAllocations = 0;
    const Cost busy = Run(true);
    const long allocations = g_mixingAllocations;
    const double total = (busy.mixing + busy.main) / kSeconds;
    const double referenceTotal = (reference.mixing + reference.main) / kSeconds;
    std::printf("mixer over %.0f s of output: song + low-pass 350 Hz + %d hit sounds + spectrum 50/s\n", kSeconds, kHits);
    std::printf("  CPU share of one core:  %.3f %% (goal < 2 %%)\n", 100.0 * total);
    std::printf("    mixing thread:        %.3f %%\n", 100.0 * busy.mixing / kSeconds);
    std::printf("    main thread:          %.3f %%\n", 100.0 * busy.main / kSeconds);
    std::printf("  reference, song alone: %.3f %%   ratio busy / reference %.2f\n", 100.0 * referenceTotal,
                total / referenceTotal);
    std::printf("  allocations while mixing: %ld (goal 0)\n", allocations);
    std::printf("%s\n", total < 0.02 && allocations == 0 ? "goals met" : "goals NOT met");
    return 0;
}
