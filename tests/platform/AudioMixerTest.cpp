// The mixer without a device: the test is the device, pulling blocks of 512 frames at exact
// times and running one engine frame after each, so every position and sample is known.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/audio/mixer/MixingBackend.h"
#include "platform/audio/mixer/SongClock.h"

using platform::AudioClip;
using platform::VoiceId;
using platform::VoiceParams;
using platform::mixer::BlockStamp;
using platform::mixer::MixingBackend;
using platform::mixer::SongClock;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kBlockSeconds = static_cast<double>(kBlock) / kRate;

template <class F>
std::shared_ptr<AudioClip> MakeClip(int channels, int frequency, std::int64_t frames, F&& sample) {
    std::vector<float> data(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) data[static_cast<std::size_t>(f * channels + c)] = sample(f, c);
    return std::make_shared<AudioClip>("test", channels, frequency, std::move(data));
}

std::shared_ptr<AudioClip> Sine(double hz, float amplitude, double seconds = 1.0, int frequency = kRate) {
    return MakeClip(1, frequency, static_cast<std::int64_t>(seconds * frequency), [=](std::int64_t f, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / frequency));
    });
}

std::shared_ptr<AudioClip> Constant(float value, double seconds, int frequency = kRate, int channels = 1) {
    return MakeClip(channels, frequency, static_cast<std::int64_t>(seconds * frequency),
                    [=](std::int64_t, int) { return value; });
}

VoiceParams Params(float volume = 1.0f, float cutoff = 22000.0f, bool loop = false) { return {volume, cutoff, loop}; }

class MixerTest : public ::testing::Test {
protected:
    MixerTest() : backend({kRate, kBlock, [this] { return now; }}) {}

    // One device block mixed now, then the next engine frame, one block later. The block the
    // device starts on is then the one handed over a block earlier: the ear is at the first
    // frame of the block just mixed.
    void Blocks(int n = 1) {
        std::vector<float> buffer(2 * kBlock);
        for (int i = 0; i < n; ++i) {
            backend.Render(buffer.data(), kBlock, now);
            out.insert(out.end(), buffer.begin(), buffer.end());
            now += kBlockSeconds;
            backend.BeginFrame(kBlockSeconds);
        }
    }
    float Left(std::size_t frame) const { return out[2 * frame]; }
    float Right(std::size_t frame) const { return out[2 * frame + 1]; }
    double Position(VoiceId id) const { return backend.GetVoice(id).position; }
    // The largest jump between neighbouring output samples of the left channel, from `from` on.
    float LargestStep(std::size_t from = 1) const {
        float largest = 0.0f;
        for (std::size_t f = std::max<std::size_t>(from, 1); f < out.size() / 2; ++f)
            largest = std::max(largest, std::abs(Left(f) - Left(f - 1)));
        return largest;
    }
    double Rms(std::size_t from, std::size_t to) const {
        double sum = 0.0;
        for (std::size_t f = from; f < to; ++f) sum += static_cast<double>(Left(f)) * Left(f);
        return std::sqrt(sum / static_cast<double>(to - from));
    }

    double now = 1000.0;
    MixingBackend backend;
    std::vector<float> out;
};

// --- What comes out ---------------------------------------------------------------------

TEST_F(MixerTest, MixesVoicesToStereoWithVolumeAndListenerVolume) {
    backend.SetListener(0.5f, false);
    auto stereo = MakeClip(2, kRate, 4000, [](std::int64_t f, int c) {
        const float x = static_cast<float>(f % 100) / 100.0f;
        return c == 0 ? x : -x;
    });
    backend.StartVoice(stereo, 0.0, Params(0.5f));
    backend.StartVoice(Constant(0.5f, 0.1), 0.0, Params(1.0f)); // mono: the same on both sides
    Blocks(2);
    for (std::size_t f : {0u, 1u, 57u, 511u, 700u}) {
        SCOPED_TRACE(f);
        const float x = static_cast<float>(f % 100) / 100.0f;
        EXPECT_FLOAT_EQ(Left(f), 0.25f * x + 0.25f);
        EXPECT_FLOAT_EQ(Right(f), -0.25f * x + 0.25f);
    }
}

TEST_F(MixerTest, DownMixesSurroundClipsToStereo) {
    // Vorbis order: front left, centre, front right, rear left, rear right, low frequencies.
    const float values[6] = {0.1f, 0.2f, 0.3f, 0.05f, 0.15f, 0.9f};
    backend.StartVoice(MakeClip(6, kRate, 2000, [&](std::int64_t, int c) { return values[c]; }), 0.0, Params());
    Blocks(1);
    const float side = std::numbers::sqrt2_v<float> / 2.0f;
    EXPECT_NEAR(Left(100), 0.1f + side * 0.2f + side * 0.05f, 1e-6f);
    EXPECT_NEAR(Right(100), 0.3f + side * 0.2f + side * 0.15f, 1e-6f);
}

class MixerResampleTest : public MixerTest, public ::testing::WithParamInterface<int> {};

// A ramp clip at its own rate comes out as the same ramp, stretched to the output rate, for
// exactly ceil(frames × 48000 / rate) frames; then the voice ends.
TEST_P(MixerResampleTest, KeepsTheClipsDurationAndShape) {
    const int rate = GetParam();
    const std::int64_t frames = rate / 4;
    auto ramp = MakeClip(1, rate, frames, [=](std::int64_t f, int) { return static_cast<float>(f + 1) / static_cast<float>(frames); });
    const VoiceId id = backend.StartVoice(ramp, 0.0, Params());
    Blocks(30);
    const std::int64_t expected = (frames * kRate + rate - 1) / rate;
    std::int64_t last = -1;
    for (std::size_t f = 0; f < out.size() / 2; ++f)
        if (Left(f) != 0.0f) last = static_cast<std::int64_t>(f);
    EXPECT_EQ(last + 1, expected);
    for (std::int64_t j = 0; j + 1 < expected; j += 97) {
        const double source = static_cast<double>(j) * rate / kRate;
        EXPECT_NEAR(Left(static_cast<std::size_t>(j)), (source + 1.0) / static_cast<double>(frames), 1e-5) << j;
    }
    EXPECT_FALSE(backend.GetVoice(id).alive);
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerResampleTest, ::testing::Values(8000, 22050, 44100, 48000, 96000));

TEST_F(MixerTest, LowPassAt350HzMufflesHighsAndKeepsLows) {
    struct Case {
        double hz;
        float cutoff;
        double minGain;
        double maxGain;
    };
    const Case cases[] = {
        {2000.0, 22000.0f, 1.0, 1.0}, // open: untouched
        {2000.0, 350.0f, 0.02, 0.04}, // two poles: about -30 dB five and a half times above
        {100.0, 350.0f, 0.97, 1.01}, // the bass still comes through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz at cut-off " << c.cutoff);
        out.clear();
        const VoiceId id = backend.StartVoice(Sine(c.hz, 0.5f), 0.0, Params(1.0f, c.cutoff, true));
        Blocks(50);
        const double gain = Rms(20000, 20000 + 4800) / (0.5 / std::sqrt(2.0));
        EXPECT_GE(gain, c.minGain - 1e-4);
        EXPECT_LE(gain, c.maxGain + 1e-4);
        backend.StopVoice(id);
        Blocks(1);
    }
}

// Every change the player can make while a sound plays ramps instead of jumping: a loud
// constant tone shows any jump as one large sample step.
TEST_F(MixerTest, ChangesWhilePlayingDoNotClick) {
    struct Case {
        const char* name;
        void (*change)(MixingBackend&, VoiceId);
    };
    const Case cases[] = {
        {"pause", [](MixingBackend& b, VoiceId v) { b.SetVoicePaused(v, true); }},
        {"stop", [](MixingBackend& b, VoiceId v) { b.StopVoice(v); }},
        {"seek", [](MixingBackend& b, VoiceId v) { b.SeekVoice(v, 0.3); }},
        {"volume", [](MixingBackend& b, VoiceId v) { b.SetVoiceParams(v, Params(0.1f, 22000.0f, true)); }},
        {"low-pass", [](MixingBackend& b, VoiceId v) { b.SetVoiceParams(v, Params(1.0f, 350.0f, true)); }},
        {"listener", [](MixingBackend& b, VoiceId) { b.SetListener(1.0f, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.SetListener(1.0f, false);
        auto clip = MakeClip(1, kRate, kRate, [](std::int64_t f, int) {
            return f < kRate / 4 ? 0.8f : -0.8f; // a seek lands on the other level
        });
        const VoiceId id = backend.StartVoice(clip, 0.0, Params(1.0f, 22000.0f, true));
        Blocks(4);
        const std::size_t from = out.size() / 2;
        c.change(backend, id);
        Blocks(6);
        EXPECT_LE(LargestStep(from), 0.8f / 64.0f * 2.0f + 1e-5f);
        backend.StopVoice(id);
        Blocks(2);
        out.clear();
    }
}

TEST_F(MixerTest, UnpausingFadesBackInWhereItStopped) {
    auto ramp = MakeClip(1, kRate, kRate, [](std::int64_t f, int) { return static_cast<float>(f) / kRate; });
    const VoiceId id = backend.StartVoice(ramp, 0.0, Params());
    Blocks(2);
    backend.SetVoicePaused(id, true);
    Blocks(3); // 64 frames of fade into the third block, then silence
    EXPECT_EQ(Left(5 * kBlock - 1), 0.0f);
    backend.SetVoicePaused(id, false);
    Blocks(1);
    // The fade-out ended 64 frames into block 2; the fade-in starts from there.
    const std::size_t resumed = 5 * kBlock;
    EXPECT_NEAR(Left(resumed + 100), static_cast<float>(2 * kBlock + 64 + 100) / kRate, 1e-6f);
}

TEST_F(MixerTest, SpectrumOfASineLandsOnItsBinLikeTheHeadlessBackend) {
    for (const int bin : {2, 17, 32}) {
        SCOPED_TRACE(bin);
        const double hz = bin * static_cast<double>(kRate) / 128.0;
        auto sine = Sine(hz, 1.0f);
        const VoiceId id = backend.StartVoice(sine, 0.0, Params(1.0f, 22000.0f, true));
        Blocks(3);
        std::vector<float> bins(64);
        backend.GetOutputSpectrum(bins, 0);

        platform::HeadlessAudioBackend headless;
        headless.StartVoice(sine, 0.0, Params(1.0f, 22000.0f, true));
        headless.BeginFrame(0.1);
        std::vector<float> reference(64);
        headless.GetOutputSpectrum(reference, 0);

        for (int k = 0; k < 64; ++k) {
            EXPECT_NEAR(bins[static_cast<std::size_t>(k)], k == bin ? 0.5f : 0.0f, 1e-3f) << k;
            EXPECT_NEAR(bins[static_cast<std::size_t>(k)], reference[static_cast<std::size_t>(k)], 1e-3f) << k;
        }
        backend.StopVoice(id);
        Blocks(4);
    }
}

TEST_F(MixerTest, SpectrumFollowsWhatIsHeard) {
    std::vector<float> bins(64);
    backend.GetOutputSpectrum(bins, 0); // nothing heard yet
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
    const VoiceId id = backend.StartVoice(Sine(375.0 * 4, 1.0f), 0.0, Params(1.0f, 22000.0f, true));
    Blocks(3);
    backend.GetOutputSpectrum(bins, 0);
    EXPECT_NEAR(bins[4], 0.5f, 1e-3f);
    backend.SetListener(1.0f, true);
    Blocks(3);
    backend.GetOutputSpectrum(bins, 0);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
    backend.StopVoice(id);
}

// --- Voices and positions ---------------------------------------------------------------

// The song clock counts the frames the device took: after k blocks the ear is at the start of
// the k-th, so a song started before the first block reads (k - 1) × 512 frames, at any rate.
TEST_F(MixerTest, PositionIsTheHeardFrameCountAtTheClipsRate) {
    for (const int rate : {44100, 48000, 22050}) {
        SCOPED_TRACE(rate);
        const VoiceId id = backend.StartVoice(Constant(0.0f, 60.0, rate), 0.0, Params());
        const std::int64_t startFrame = static_cast<std::int64_t>(out.size() / 2);
        EXPECT_TRUE(backend.GetVoice(id).alive);
        EXPECT_EQ(Position(id), 0.0);
        for (int k = 1; k <= 20; ++k) {
            Blocks(1);
            const double heard = static_cast<double>(startFrame + (k - 1) * kBlock);
            EXPECT_NEAR(backend.heardFrame(), heard, 1e-6);
            EXPECT_NEAR(Position(id), (k - 1) * kBlockSeconds, 1e-9) << k;
        }
        backend.StopVoice(id);
    }
}

TEST_F(MixerTest, StartsFromItsStartPositionOnceHeard) {
    const VoiceId id = backend.StartVoice(Constant(0.0f, 60.0, 44100), 2.5, Params());
    EXPECT_EQ(Position(id), 2.5);
    Blocks(1);
    EXPECT_NEAR(Position(id), 2.5, 1e-9);
    Blocks(1);
    EXPECT_NEAR(Position(id), 2.5 + kBlockSeconds, 1e-9);
}

TEST_F(MixerTest, SeekReadsItsTargetUntilTheNewPlaceIsHeard) {
    const VoiceId id = backend.StartVoice(Constant(0.0f, 60.0), 0.0, Params());
    Blocks(10);
    backend.SeekVoice(id, 30.0);
    EXPECT_EQ(Position(id), 30.0);
    Blocks(1); // the old place fades out for 64 frames, then the voice jumps
    EXPECT_EQ(Position(id), 30.0);
    Blocks(1);
    EXPECT_NEAR(Position(id), 30.0 + (kBlock - 64) / static_cast<double>(kRate), 1e-9);
    backend.SeekVoice(id, 1000.0); // past the end: the end
    EXPECT_EQ(Position(id), 60.0);
}

TEST_F(MixerTest, PauseKeepsThePositionAndResumesWithoutAJump) {
    const VoiceId id = backend.StartVoice(Constant(0.0f, 60.0), 0.0, Params());
    Blocks(5);
    backend.SetVoicePaused(id, true);
    EXPECT_TRUE(backend.GetVoice(id).paused);
    std::vector<double> seen;
    for (int i = 0; i < 6; ++i) {
        Blocks(1);
        seen.push_back(Position(id));
    }
    // Still heard: the rest of what was mixed, up to the end of the fade 64 frames into block 5.
    const double held = (5 * kBlock + 64) / static_cast<double>(kRate);
    EXPECT_NEAR(seen.back(), held, 1e-9);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    backend.SetVoicePaused(id, false);
    Blocks(1);
    EXPECT_NEAR(Position(id), held, 1e-9);
    Blocks(1);
    EXPECT_NEAR(Position(id), held + kBlockSeconds, 1e-9);
}

TEST_F(MixerTest, ListenerPauseHoldsEveryVoice) {
    const VoiceId a = backend.StartVoice(Constant(0.1f, 60.0), 0.0, Params());
    const VoiceId b = backend.StartVoice(Constant(0.1f, 60.0, 22050), 1.0, Params());
    Blocks(3);
    backend.SetListener(1.0f, true);
    Blocks(3);
    const double heldA = Position(a);
    const double heldB = Position(b);
    Blocks(5);
    EXPECT_EQ(Position(a), heldA);
    EXPECT_EQ(Position(b), heldB);
    EXPECT_FALSE(backend.GetVoice(a).paused); // the voices themselves are not paused
    EXPECT_EQ(Left(out.size() / 2 - 1), 0.0f);
    backend.SetListener(1.0f, false);
    Blocks(2);
    EXPECT_NEAR(Position(a), heldA + kBlockSeconds, 1e-9);
}

TEST_F(MixerTest, AVoiceEndsWhenItsLastFrameIsHeardAndALoopWraps) {
    const VoiceId once = backend.StartVoice(Constant(0.2f, 0.1), 0.0, Params());
    const VoiceId looped = backend.StartVoice(Constant(0.2f, 0.1), 0.0, Params(1.0f, 22000.0f, true));
    Blocks(10); // 4800 frames are mixed inside the tenth block; the ear is at 4608
    EXPECT_TRUE(backend.GetVoice(once).alive);
    EXPECT_NEAR(Position(once), 4608.0 / kRate, 1e-9);
    Blocks(1);
    EXPECT_FALSE(backend.GetVoice(once).alive);
    EXPECT_NEAR(Position(looped), (5120.0 - 4800.0) / kRate, 1e-9);
}

TEST_F(MixerTest, StartEdgeCases) {
    EXPECT_EQ(backend.StartVoice(nullptr, 0.0, Params()), 0u);
    const VoiceId past = backend.StartVoice(Constant(0.1f, 1.0), 1.0, Params());
    EXPECT_NE(past, 0u);
    EXPECT_FALSE(backend.GetVoice(past).alive); // at its end already: never heard
    const VoiceId wrapped = backend.StartVoice(Constant(0.1f, 1.0), 1.25, Params(1.0f, 22000.0f, true));
    EXPECT_NEAR(Position(wrapped), 0.25, 1e-9);
    auto wide = MakeClip(9, kRate, 100, [](std::int64_t, int) { return 0.0f; });
    LogCapture::Take();
    EXPECT_EQ(backend.StartVoice(wide, 0.0, Params()), 0u);
    EXPECT_EQ(LogCapture::TakeFailures().size(), 1u);
}

TEST_F(MixerTest, AStoppedVoiceIsGoneAtOnceAndNeverHeard) {
    const VoiceId id = backend.StartVoice(Constant(0.9f, 1.0), 0.0, Params());
    backend.StopVoice(id);
    EXPECT_FALSE(backend.GetVoice(id).alive);
    Blocks(2);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

TEST_F(MixerTest, SlotsAreReusedOnceTheMixerLetsGo) {
    auto hit = Constant(0.1f, 0.01);
    for (int i = 0; i < 300; ++i) {
        const VoiceId id = backend.StartVoice(hit, 0.0, Params());
        ASSERT_NE(id, 0u) << i;
        if (i % 3 == 0) backend.StopVoice(id); // the rest run out by themselves
        Blocks(1);
    }
    Blocks(2); // the last ones are let go
    std::vector<VoiceId> held;
    for (int i = 0; i < platform::mixer::kMaxVoices; ++i) held.push_back(backend.StartVoice(hit, 0.0, Params(1.0f, 22000.0f, true)));
    EXPECT_EQ(std::count(held.begin(), held.end(), 0u), 0);
    LogCapture::Take();
    EXPECT_EQ(backend.StartVoice(hit, 0.0, Params()), 0u);
    EXPECT_EQ(LogCapture::TakeFailures().size(), 1u);
}

// The level's song as the game plays it: an AudioSource on the mixing backend, the engine's
// frames moving the AudioSystem and a device pulling a block before each frame.
TEST(MixerSourceTest, ASongSourceFollowsTheHeardFrames) {
    double now = 0.0;
    auto owned = std::make_unique<MixingBackend>(MixingBackend::Options{kRate, kBlock, [&now] { return now; }});
    MixingBackend& backend = *owned;
    platform::AudioSystem::Instance().SetBackend(std::move(owned));
    platform::AudioListener::SetVolume(1.0f);
    platform::AudioListener::SetPause(false);
    {
        engine::Engine engine;
        auto& song = engine::GameObject::Create("song").AddComponent<platform::AudioSource>();
        song.SetClip(Constant(0.3f, 30.0, 44100));
        song.SetTime(4.0);
        song.Play();
        EXPECT_TRUE(song.isPlaying());
        EXPECT_EQ(song.timeAsDouble(), 4.0);
        std::vector<float> buffer(2 * kBlock);
        double last = song.timeAsDouble();
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                backend.Render(buffer.data(), kBlock, now);
                now += kBlockSeconds;
                engine.Step(static_cast<float>(kBlockSeconds));
                EXPECT_GE(song.timeAsDouble(), last);
                last = song.timeAsDouble();
            }
        };
        frames(11);
        EXPECT_NEAR(song.timeAsDouble(), 4.0 + 10 * kBlockSeconds, 1e-6);
        song.lowPassCutoff = 350.0f; // the failure: muffled, still playing
        song.Pause();
        frames(5);
        EXPECT_FALSE(song.isPlaying());
        const double held = song.timeAsDouble();
        frames(5);
        EXPECT_EQ(song.timeAsDouble(), held);
        song.UnPause();
        frames(3);
        EXPECT_NEAR(song.timeAsDouble(), held + 2 * kBlockSeconds, 1e-6);
        song.Play(); // playing: from the start again
        EXPECT_EQ(song.timeAsDouble(), 0.0);
        last = 0.0;
        frames(3);
        EXPECT_GT(song.timeAsDouble(), 0.0);
    }
    platform::AudioSystem::Instance().SetBackend(nullptr);
}

// --- The song clock alone ---------------------------------------------------------------

TEST(SongClockTest, TakesTheBlockThatRanClosestToItsDueTime) {
    SongClock clock(kRate, kBlock);
    // Blocks due every 512 frames from t = 10 s; the middle one ran on time, the others late.
    const double due = static_cast<double>(kBlock) / kRate;
    const BlockStamp stamps[] = {{0, kBlock, 10.0 + 0.003}, {kBlock, kBlock, 10.0 + due}, {2 * kBlock, kBlock, 10.0 + 2 * due + 0.004}};
    const double now = 10.0 + 2 * due + 0.005;
    EXPECT_NEAR(clock.Measure(now, stamps), (now - 10.0) * kRate - kBlock, 1e-6);
}

TEST(SongClockTest, NeverPassesWhatWasMixedNeverGoesBackAndCatchesUpAfterAStall) {
    SongClock clock(kRate, kBlock);
    EXPECT_EQ(clock.Advance(0.016, 5.0, {}), SongClock::kNotStarted);
    std::vector<BlockStamp> stamps = {{0, kBlock, 5.0}};
    EXPECT_NEAR(clock.Advance(0.0, 5.0, stamps), -kBlock, 1e-9); // first block: straight onto it
    double last = clock.heardFrame();
    double t = 5.0;
    auto frame = [&](double dt) {
        t += dt;
        const double heard = clock.Advance(dt, t, stamps);
        EXPECT_GE(heard, last);
        EXPECT_LE(heard, static_cast<double>(stamps.back().firstFrame + stamps.back().frames));
        last = heard;
    };
    for (int i = 0; i < 30; ++i) frame(0.016); // the device stalls for half a second
    EXPECT_EQ(last, kBlock);
    // It comes back and pulls a block every 512 frames again: the clock holds until the
    // device's count passes it, then follows it.
    std::int64_t next = kBlock;
    for (int i = 0; i < 120; ++i) {
        while (static_cast<double>(next - kBlock) / kRate <= t + 0.016 - 6.0) {
            stamps.push_back({next, kBlock, 6.0 + static_cast<double>(next - kBlock) / kRate});
            next += kBlock;
        }
        frame(0.016);
    }
    EXPECT_NEAR(last, clock.Measure(t, stamps), 1.0);
}

// A device that pulls a block every 512 frames and whose callbacks run late by a seeded
// random 0-6 ms, never early. The ear is one block behind what a callback was handed.
class JitteredDevice {
public:
    static constexpr double kMaxLate = 0.006;

    JitteredDevice(double start, unsigned seed) : start_(start), random_(seed) {}

    // The ring of stamps the mixer would report at `now`, oldest first.
    std::span<const BlockStamp> StampsAt(double now) {
        while (true) {
            const double due = start_ + static_cast<double>(next_ * kBlock) / kRate;
            if (pending_ < 0.0) pending_ = due + std::uniform_real_distribution<double>(0.0, kMaxLate)(random_);
            if (pending_ > now) break;
            stamps_.push_back({next_ * kBlock, kBlock, pending_});
            if (stamps_.size() > static_cast<std::size_t>(platform::mixer::kStampCount)) stamps_.erase(stamps_.begin());
            ++next_;
            pending_ = -1.0;
        }
        return stamps_;
    }

    double HeardAt(double now) const { return (now - start_) * kRate - kBlock; }

private:
    double start_;
    std::mt19937 random_;
    std::int64_t next_ = 0;
    double pending_ = -1.0;
    std::vector<BlockStamp> stamps_;
};

// The clock only ever reads behind the ear, by the lateness of the best-placed block it has
// seen: each step moves it towards a measurement that lags by 0-6 ms and never past it, so
// once on a measurement it stays between the ear and 6 ms behind it.
TEST(SongClockTest, JitteredCallbacksAndFramesKeepEveryStepWithinHalfAMillisecondOfTheFrame) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        JitteredDevice device(100.0, seed);
        SongClock clock(kRate, kBlock);
        std::mt19937 frames(seed * 7919u);
        std::uniform_real_distribution<double> frameSeconds(0.008, 0.025);
        double now = 100.0;
        double last = SongClock::kNotStarted;
        while (last == SongClock::kNotStarted) {
            now += 0.001;
            last = clock.Advance(0.0, now, device.StampsAt(now));
        }
        for (int i = 0; now < 100.0 + 180.0; ++i) {
            const double dt = frameSeconds(frames);
            now += dt;
            const double heard = clock.Advance(dt, now, device.StampsAt(now));
            ASSERT_GE(heard, last) << "frame " << i;
            const double lag = (device.HeardAt(now) - heard) / kRate;
            ASSERT_GE(lag, -1e-9) << "frame " << i;
            ASSERT_LE(lag, JitteredDevice::kMaxLate + 1e-9) << "frame " << i;
            ASSERT_LE(std::abs((heard - last) / kRate - dt), 0.0005 + 1e-9) << "frame " << i;
            last = heard;
        }
    }
}

// A frame whose reported duration falls short of the time that passed leaves the clock
// behind the device by the shortfall: under 30 ms it is taken out a fifth at a time, at most
// 0.5 ms per frame; over it the clock jumps onto the device at once.
struct ClockGap {
    const char* name;
    double gapSeconds;
    double firstExtraSeconds; // how far the next step runs past the frame time
};

void PrintTo(const ClockGap& gap, std::ostream* os) { *os << gap.name; }

class SongClockGapTest : public ::testing::TestWithParam<ClockGap> {};

TEST_P(SongClockGapTest, CatchesUpOnTheDevice) {
    const ClockGap& gap = GetParam();
    SongClock clock(kRate, kBlock);
    // Callbacks on time from t = 10 s, so the device's estimate is the ear itself.
    std::vector<BlockStamp> stamps;
    auto stampsAt = [&](double now) {
        while (stamps.empty() || stamps.back().time + kBlockSeconds <= now) {
            const std::int64_t first = stamps.empty() ? 0 : stamps.back().firstFrame + kBlock;
            stamps.push_back({first, kBlock, 10.0 + static_cast<double>(first) / kRate});
        }
        return std::span<const BlockStamp>(stamps).last(std::min<std::size_t>(stamps.size(), 32));
    };
    const double dt = 0.016;
    double now = 10.0;
    clock.Advance(0.0, now, stampsAt(now));
    for (int i = 0; i < 30; ++i) {
        now += dt;
        clock.Advance(dt, now, stampsAt(now));
    }
    ASSERT_NEAR(clock.heardFrame(), clock.Measure(now, stampsAt(now)), 1e-6);
    // The stalled frame reports only `dt` of the `dt + gap` that passed.
    now += dt + gap.gapSeconds;
    double last = clock.heardFrame();
    double heard = clock.Advance(dt, now, stampsAt(now));
    EXPECT_NEAR((heard - last) / kRate - dt, gap.firstExtraSeconds, 1e-7);
    // Then back on the device, every step within the limit.
    for (int i = 0; i < 100; ++i) {
        last = heard;
        now += dt;
        heard = clock.Advance(dt, now, stampsAt(now));
        EXPECT_LE(std::abs((heard - last) / kRate - dt), 0.0005 + 1e-9);
    }
    EXPECT_NEAR(heard, clock.Measure(now, stampsAt(now)), 0.0001 * kRate);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SongClockGapTest,
                         ::testing::Values(ClockGap{"TwoMsSlewsAFifth", 0.002, 0.0004},
                                           ClockGap{"TwentyMsSlewsHalfAMs", 0.020, 0.0005},
                                           ClockGap{"TwentyNineMsStillSlews", 0.029, 0.0005},
                                           ClockGap{"ThirtyOneMsJumps", 0.031, 0.031},
                                           ClockGap{"HalfASecondJumps", 0.5, 0.5}),
                         [](const ::testing::TestParamInfo<ClockGap>& row) { return std::string(row.param.name); });

} // namespace
