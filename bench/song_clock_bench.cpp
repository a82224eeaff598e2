// How closely the song time the track reads follows what the player hears.
//
// Simulates 60 s of play on the device backend without a device: the device takes a block of
// 512 frames at 48 kHz every 10.7 ms, each callback running late by 0 to 3 ms (and one in a
// hundred by up to 8 ms); the engine runs frames of random length between 1/120 and 1/30 s.
// The song starts half a second in. Each frame reads the song's position, as the track step
// does, and compares it with the ideal: the frame the device is actually playing, counted
// from the song's first frame.
//
// Prints, over three runs, the largest error (goal: under 2 ms) and the largest difference
// between a frame's step in song time and the ideal step (goal: under 1 ms), beside the same
// figures for a reference clock measured in the same run: the device's frame count at the
// last callback less the latency, with no interpolation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/mixer/MixingBackend.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kBlockSeconds = static_cast<double>(kBlock) / kRate;
constexpr double kPlaySeconds = 60.0;
constexpr double kSongStart = 0.5;

struct Figures {
    double maxError = 0; // seconds
    double maxStepError = 0; // seconds
    long backwards = 0;
};

struct Result {
    Figures clock;
    Figures reference;
};

void Track(Figures& f, double read, double ideal, double lastRead, double lastIdeal, bool first) {
    f.maxError = std::max(f.maxError, std::abs(read - ideal));
    if (first) return;
    f.maxStepError = std::max(f.maxStepError, std::abs((read - lastRead) - (ideal - lastIdeal)));
    if (read < lastRead) ++f.backwards;
}

Result Run(unsigned seed, const std::shared_ptr<platform::AudioClip>& song) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> frameLength(1.0 / 120.0, 1.0 / 30.0);
    std::uniform_real_distribution<double> late(0.0, 0.003);
    std::uniform_real_distribution<double> spike(0.0, 0.008);
    std::uniform_int_distribution<int> percent(0, 99);

    double now = 0.0;
    platform::mixer::MixingBackend backend({kRate, kBlock, [&now] { return now; }});
    std::vector<float> buffer(2 * kBlock);

    const double t0 = 0.0; // block k is due at t0 + k × kBlockSeconds
    long nextBlock = 0;
    double nextCallback = t0 + late(rng);
    long lastCallbackFrames = 0; // frames mixed before the latest callback

    platform::VoiceId voice = 0;
    std::int64_t songFirstFrame = -1; // the output frame the song's first frame went out at
    bool songPosted = false;

    Result r;
    double lastRead = 0, lastIdeal = 0, lastReference = 0;
    bool first = true;
    double t = 0.0;
    double lastFrameTime = 0.0;
    while (t < kPlaySeconds) {
        t += frameLength(rng);
        // Every callback due before this frame runs first, at its own (late) time.
        while (nextCallback <= t) {
            now = nextCallback;
            if (songPosted && songFirstFrame < 0) songFirstFrame = nextBlock * kBlock;
            backend.Render(buffer.data(), kBlock, now);
            lastCallbackFrames = nextBlock * kBlock;
            ++nextBlock;
            const double lateness = percent(rng) == 0 ? spike(rng) : late(rng);
            nextCallback = t0 + static_cast<double>(nextBlock) * kBlockSeconds + lateness;
        }
        const double dt = t - lastFrameTime;
        lastFrameTime = t;
        now = t;
        backend.BeginFrame(dt);
        if (!songPosted && t >= kSongStart) {
            voice = backend.StartVoice(song, 0.0, platform::VoiceParams{});
            songPosted = true;
            continue;
        }
        if (songFirstFrame < 0) continue;

        // The device plays, at time t, the frame handed over one block earlier.
        const double playing = (t - t0) * kRate - kBlock;
        const double ideal = std::max(0.0, playing - static_cast<double>(songFirstFrame)) / kRate;
        const double read = backend.GetVoice(voice).position;
        const double reference =
            std::max(0.0, static_cast<double>(lastCallbackFrames - kBlock - songFirstFrame)) / kRate;
        Track(r.clock, read, ideal, lastRead, lastIdeal, first);
        Track(r.reference, reference, ideal, lastReference, lastIdeal, first);
        first = false;
        lastRead = read;
        lastIdeal = ideal;
        lastReference = reference;
    }
    return r;
}

} // namespace

int main() {
    const auto frames = static_cast<std::size_t>((kPlaySeconds + 5.0) * 44100);
    auto song = std::make_shared<platform::AudioClip>("song", 1, 44100, std::vector<float>(frames, 0.0f));
    Result worst;
    for (unsigned seed : {1u, 2u, 3u}) {
        const Result r = Run(seed, song);
        worst.clock.maxError = std::max(worst.clock.maxError, r.clock.maxError);
        worst.clock.maxStepError = std::max(worst.clock.maxStepError, r.clock.maxStepError);
        worst.clock.backwards += r.clock.backwards;
        worst.reference.maxError = std::max(worst.reference.maxError, r.reference.maxError);
        worst.reference.maxStepError = std::max(worst.reference.maxStepError, r.reference.maxStepError);
    }
    std::printf("song clock over 3 x %.0f s, frames 30-120 fps, 512-frame callbacks 0-3 ms late (1%% up to 8 ms)\n",
                kPlaySeconds);
    std::printf("  max error vs heard frames:   %.3f ms (goal < 2 ms)   reference %.3f ms, ratio %.2f\n",
                worst.clock.maxError * 1e3, worst.reference.maxError * 1e3,
                worst.clock.maxError / worst.reference.maxError);
    std::printf("  max step deviation a frame:  %.3f ms (goal < 1 ms)   reference %.3f ms, ratio %.2f\n",
                worst.clock.maxStepError * 1e3, worst.reference.maxStepError * 1e3,
                worst.clock.maxStepError / worst.reference.maxStepError);
    std::printf("  steps backwards:             %ld\n", worst.clock.backwards);
    const bool ok = worst.clock.maxError < 0.002 && worst.clock.maxStepError < 0.001 && worst.clock.backwards == 0;
    std::printf("%s\n", ok ? "goals met" : "goals NOT met");
    return 0;
}
