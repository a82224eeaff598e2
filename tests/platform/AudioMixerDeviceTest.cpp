// The mixer on a real device thread: SDL's dummy driver, which pulls buffers in real time and
// plays them nowhere, and a plain thread standing in for a device while the main thread
// plays. Bounds on real time are loose; what must hold exactly is order: positions never go
// back and never run ahead of what the device took.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/audio/mixer/MixingBackend.h"

using platform::AudioClip;
using platform::SdlAudioBackend;
using platform::VoiceId;
using platform::VoiceParams;

namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioClip> Tone(double seconds, int frequency = 44100) {
    std::vector<float> data(static_cast<std::size_t>(seconds * frequency));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = (i / 50) % 2 ? 0.3f : -0.3f;
    return std::make_shared<AudioClip>("tone", 1, frequency, std::move(data));
}

// Runs engine-like frames of about `frameSeconds` for `seconds`, checking after each that the
// voice's position never goes back. Returns the positions seen while it was alive.
std::vector<double> Frames(platform::IAudioBackend& backend, VoiceId voice, double seconds, double frameSeconds = 0.01) {
    std::vector<double> seen;
    auto last = std::chrono::steady_clock::now();
    const auto end = last + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::duration<double>(frameSeconds));
        const auto now = std::chrono::steady_clock::now();
        backend.BeginFrame(std::chrono::duration<double>(now - last).count());
        last = now;
        const platform::VoiceStatus status = backend.GetVoice(voice);
        if (!status.alive) break;
        const double p = status.position;
        if (!seen.empty()) {
            EXPECT_GE(p, seen.back());
        }
        seen.push_back(p);
    }
    return seen;
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(AudioDeviceTest, PlaysPausesSeeksAndStopsOnTheDummyDevice) {
    SdlAudioBackend backend;
    ASSERT_TRUE(backend.isOpen());
    const VoiceId song = backend.StartVoice(Tone(30.0), 0.0, VoiceParams{});
    auto played = Frames(backend, song, 0.3);
    EXPECT_GT(backend.callbacks(), 5);
    // About 0.3 s heard, less the latency; the dummy device's own pace is loose.
    EXPECT_GT(played.back(), 0.1);
    EXPECT_LT(played.back(), 0.5);
    // Never ahead of what the device took.
    EXPECT_LE(played.back() * kRate, backend.heardFrame() + 1.0);

    backend.SetVoicePaused(song, true);
    Frames(backend, song, 0.1); // the frames still in the device play out
    const double held = backend.GetVoice(song).position;
    auto paused = Frames(backend, song, 0.15);
    EXPECT_EQ(paused.back(), held);
    EXPECT_TRUE(backend.GetVoice(song).paused);

    backend.SetVoicePaused(song, false);
    backend.SeekVoice(song, 10.0);
    EXPECT_EQ(backend.GetVoice(song).position, 10.0);
    auto resumed = Frames(backend, song, 0.2);
    EXPECT_GT(resumed.back(), 10.05);
    EXPECT_LT(resumed.back(), 10.3);

    backend.StopVoice(song);
    EXPECT_FALSE(backend.GetVoice(song).alive);
}

TEST_F(AudioDeviceTest, AShortSoundEndsOnTheDevice) {
    SdlAudioBackend backend;
    ASSERT_TRUE(backend.isOpen());
    const VoiceId hit = backend.StartVoice(Tone(0.05, 22050), 0.0, VoiceParams{});
    Frames(backend, hit, 0.3);
    EXPECT_FALSE(backend.GetVoice(hit).alive);
}

TEST_F(AudioDeviceTest, WithoutADeviceTheHeadlessBackendStays) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto fresh = std::make_unique<platform::HeadlessAudioBackend>();
    auto* headless = fresh.get();
    platform::AudioSystem::Instance().SetBackend(std::move(fresh));
    LogCapture::Take();
    EXPECT_EQ(platform::MakeDeviceAudioBackend(), nullptr);
    EXPECT_FALSE(platform::UseDeviceAudio());
    EXPECT_EQ(&platform::AudioSystem::Instance().backend(), headless);
    const auto failures = LogCapture::TakeFailures();
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find("Can't open the audio device"), std::string::npos);
}

TEST_F(AudioDeviceTest, UseDeviceAudioInstallsTheDeviceBackend) {
    ASSERT_TRUE(platform::UseDeviceAudio());
    EXPECT_NE(dynamic_cast<SdlAudioBackend*>(&platform::AudioSystem::Instance().backend()), nullptr);
    platform::AudioSystem::Instance().SetBackend(nullptr); // back to headless for the next test
}

// A thread pulls blocks as fast as it can while the main thread starts, changes and stops
// voices and reads the spectrum: the two sides share nothing but the queue and the report.
TEST(MixerThreadsTest, MainThreadPlaysWhileTheDeviceThreadMixes) {
    platform::mixer::MixingBackend backend({kRate, 256, {}});
    std::atomic<bool> running{true};
    std::atomic<long> rendered{0};
    std::thread device([&] {
        std::vector<float> buffer(2 * 256);
        while (running.load()) {
            backend.Render(buffer.data(), 256, platform::mixer::SteadySeconds());
            rendered.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto tone = Tone(0.2);
    std::vector<VoiceId> voices;
    std::vector<float> bins(64);
    for (int frame = 0; frame < 400; ++frame) {
        // Stopped voices give their slots back once the device has mixed past the stop: on a busy
        // machine, wait (boundedly) for the device to have mixed since the last frame, as a real
        // device does between frames, so that the slots never all wait at once.
        const long before = rendered.load();
        for (int spin = 0; spin < 2000 && rendered.load() == before; ++spin) std::this_thread::sleep_for(std::chrono::microseconds(500));
        voices.push_back(backend.StartVoice(tone, 0.0, VoiceParams{0.5f, frame % 2 ? 350.0f : 22000.0f, false}));
        if (voices.size() > 20) {
            backend.StopVoice(voices.front());
            voices.erase(voices.begin());
        }
        backend.SetVoicePaused(voices.back(), frame % 3 == 0);
        backend.SeekVoice(voices.back(), 0.05);
        backend.SetListener(0.8f + 0.1f * static_cast<float>(frame % 2), false);
        backend.BeginFrame(0.001);
        backend.GetOutputSpectrum(bins, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    running = false;
    device.join();
    for (VoiceId v : voices) EXPECT_NE(v, 0u);
}

} // namespace
