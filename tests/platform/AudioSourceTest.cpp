#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"

using platform::AudioClip;
using platform::AudioListener;
using platform::AudioSource;
using platform::AudioSystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<AudioClip> SilentClip(double seconds, int frequency = 1000) {
    return std::make_shared<AudioClip>("silence", 1, frequency,
                                       std::vector<float>(static_cast<std::size_t>(seconds * frequency), 0.0f));
}

// Every test starts from a fresh headless backend and an open listener.
void ResetAudio(platform::HeadlessAudioBackend** backend = nullptr) {
    auto fresh = std::make_unique<platform::HeadlessAudioBackend>();
    if (backend) *backend = fresh.get();
    AudioSystem::Instance().SetBackend(std::move(fresh));
    AudioListener::SetVolume(1.0f);
    AudioListener::SetPause(false);
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAudio(&backend); }
    void TearDown() override { ResetAudio(); }

    AudioSource& MakeSource(double seconds = 120.0) {
        auto& source = engine::GameObject::Create("song").AddComponent<AudioSource>();
        source.SetClip(SilentClip(seconds));
        return source;
    }
    void Steps(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }

    platform::HeadlessAudioBackend* backend = nullptr;
    engine::Engine engine;
};

// The track scrolls by the song's time, so the song clock must be the frame clock exactly:
// no drift over a whole song, whatever the frame time.
TEST_F(AudioSourceTest, SongTimeAfterNFramesIsExactlyNTimesTheFrameTime) {
    for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.0123f}) {
        SCOPED_TRACE(dt);
        AudioSource& song = MakeSource(200.0);
        song.Play();
        const int frames = static_cast<int>(60.0f / dt);
        Steps(frames, dt);
        EXPECT_TRUE(song.isPlaying());
        EXPECT_EQ(song.timeAsDouble(), frames * static_cast<double>(dt));
        EXPECT_EQ(song.time(), static_cast<float>(frames * static_cast<double>(dt)));
        song.Stop();
    }
}

TEST_F(AudioSourceTest, SongRunsOnUnscaledTime) {
    AudioSource& song = MakeSource();
    song.Play();
    engine::Time::SetTimeScale(0.0f); // the game's pause; the song is paused explicitly, if at all
    Steps(60);
    EXPECT_EQ(engine::Time::time(), 0.0f);
    EXPECT_EQ(song.timeAsDouble(), 60 * static_cast<double>(kFrame));
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndUnPauseGoesOn) {
    AudioSource& song = MakeSource();
    song.Play();
    Steps(30);
    song.Pause();
    Steps(30);
    EXPECT_FALSE(song.isPlaying());
    EXPECT_EQ(song.timeAsDouble(), 30 * static_cast<double>(kFrame));
    song.UnPause();
    Steps(30);
    EXPECT_TRUE(song.isPlaying());
    EXPECT_EQ(song.timeAsDouble(), 60 * static_cast<double>(kFrame));

    song.Pause();
    song.Play(); // Play on a paused source resumes it
    Steps(1);
    EXPECT_EQ(song.timeAsDouble(), 61 * static_cast<double>(kFrame));
}

TEST_F(AudioSourceTest, StopGoesBackToTheStartAndPlayRestarts) {
    AudioSource& song = MakeSource();
    song.Play();
    Steps(30);
    song.Stop();
    EXPECT_FALSE(song.isPlaying());
    EXPECT_EQ(song.time(), 0.0f);
    Steps(5);
    EXPECT_EQ(song.time(), 0.0f);

    song.Play();
    Steps(10);
    song.Play(); // already playing: from the beginning
    Steps(2);
    EXPECT_EQ(song.timeAsDouble(), 2 * static_cast<double>(kFrame));
}

TEST_F(AudioSourceTest, ReachingTheEndStopsUnlessLooping) {
    AudioSource& once = MakeSource(1.0);
    AudioSource& looped = MakeSource(1.0);
    looped.loop = true;
    once.Play();
    looped.Play();
    Steps(59);
    EXPECT_TRUE(once.isPlaying());
    Steps(1); // exactly one second
    EXPECT_FALSE(once.isPlaying());
    EXPECT_EQ(once.time(), 0.0f);
    Steps(30);
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_NEAR(looped.time(), 0.5f, 1e-5f);
    EXPECT_EQ(once.time(), 0.0f);
}

// The revive: stop the song, set the time to where the track now is, and let the next track
// step start it from there.
TEST_F(AudioSourceTest, SetTimeMovesThePositionWhetherPlayingOrNot) {
    AudioSource& song = MakeSource(10.0);
    song.Play();
    Steps(10);
    song.SetTime(4.0);
    EXPECT_EQ(song.timeAsDouble(), 4.0);
    Steps(6);
    EXPECT_EQ(song.timeAsDouble(), 4.0 + 6 * static_cast<double>(kFrame));

    song.Stop();
    song.SetTime(2.5);
    EXPECT_FALSE(song.isPlaying());
    Steps(3);
    EXPECT_EQ(song.timeAsDouble(), 2.5);
    song.Play();
    Steps(6);
    EXPECT_EQ(song.timeAsDouble(), 2.5 + 6 * static_cast<double>(kFrame));

    song.SetTime(99.0);
    EXPECT_EQ(song.time(), 10.0f);
    song.SetTime(-1.0);
    EXPECT_EQ(song.time(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsSoundOverTheClipWithoutMovingItsTime) {
    auto& voice = engine::GameObject::Create("hit").AddComponent<AudioSource>();
    voice.PlayOneShot(SilentClip(0.5), 0.45f);
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_EQ(voice.clip(), nullptr);
    Steps(29);
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_EQ(voice.time(), 0.0f);
    Steps(1);
    EXPECT_FALSE(voice.isPlaying()); // a pool sees the voice free again

    voice.PlayOneShot(SilentClip(0.5));
    voice.PlayOneShot(SilentClip(0.5));
    voice.Pause();
    EXPECT_FALSE(voice.isPlaying());
    voice.UnPause();
    EXPECT_TRUE(voice.isPlaying());
    voice.Stop();
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_EQ(backend->voiceCount(), 0u);
}

TEST_F(AudioSourceTest, DisabledSourcesAreSilentAndDestroyedOnesLetGo) {
    AudioSource& song = MakeSource();
    song.playOnAwake = true;
    song.Play();
    Steps(3);
    song.gameObject().SetActive(false);
    EXPECT_FALSE(song.isPlaying());
    song.Play();
    EXPECT_FALSE(song.isPlaying());
    song.gameObject().SetActive(true); // playOnAwake: plays again from the start
    EXPECT_TRUE(song.isPlaying());
    EXPECT_EQ(song.time(), 0.0f);

    const std::size_t registered = AudioSystem::Instance().sourceCount();
    engine::Destroy(song.gameObject());
    Steps(1);
    EXPECT_EQ(AudioSystem::Instance().sourceCount(), registered - 1);
    EXPECT_EQ(backend->voiceCount(), 0u);
}

TEST_F(AudioSourceTest, CopiesCarryTheSettingsNotThePlayback) {
    AudioSource& original = MakeSource();
    original.volume = 0.3f;
    original.loop = true;
    original.lowPassCutoff = 350.0f;
    original.Play();
    Steps(5);

    auto& copy = *engine::Instantiate(original.gameObject()).GetComponent<AudioSource>();
    EXPECT_EQ(copy.clip(), original.clip());
    EXPECT_EQ(copy.volume, 0.3f);
    EXPECT_TRUE(copy.loop);
    EXPECT_EQ(copy.lowPassCutoff, 350.0f);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(copy.time(), 0.0f);
    copy.Play();
    original.Stop();
    Steps(2);
    EXPECT_TRUE(copy.isPlaying());
    EXPECT_EQ(copy.timeAsDouble(), 2 * static_cast<double>(kFrame));
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySource) {
    AudioSource& song = MakeSource();
    song.Play();
    Steps(10);
    AudioListener::SetPause(true);
    Steps(10);
    EXPECT_EQ(song.timeAsDouble(), 10 * static_cast<double>(kFrame));
    AudioListener::SetPause(false);
    Steps(10);
    EXPECT_EQ(song.timeAsDouble(), 20 * static_cast<double>(kFrame));

    AudioListener::SetVolume(3.0f);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
}

// A full-scale sine centred on bin 8 of a 64-bin reading of the mix: 128 output frames hold 8
// whole periods. The spectrum is of what was mixed, so the volume and the pause show from the
// next frame on.
TEST_F(AudioSourceTest, SpectrumShowsWhatIsPlaying) {
    constexpr int kRate = platform::HeadlessAudioBackend::kMixRate;
    const double hz = 8.0 * kRate / 128.0;
    std::vector<float> samples(kRate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    auto& tone = engine::GameObject::Create("tone").AddComponent<AudioSource>();
    tone.SetClip(std::make_shared<AudioClip>("tone", 1, kRate, std::move(samples)));
    tone.Play();
    Steps(12); // 0.2 s: more than one window in

    std::vector<float> bins(64);
    AudioListener::GetSpectrumData(bins, 0);
    EXPECT_NEAR(bins[8], 0.5f, 1e-3f);
    EXPECT_NEAR(bins[2], 0.0f, 1e-3f);
    AudioListener::SetVolume(0.5f);
    Steps(2); // the volume glides over 10 ms
    AudioListener::GetSpectrumData(bins, 0);
    EXPECT_NEAR(bins[8], 0.25f, 1e-3f);

    tone.Pause();
    Steps(1);
    AudioListener::GetSpectrumData(bins, 0);
    EXPECT_EQ(bins[8], 0.0f);
}

// Each test, and each restart of the game, runs a new engine; sources on it must still follow
// its frames, and a destroyed engine must not be touched.
TEST(AudioSystemEngines, FollowsEachNewEngine) {
    ResetAudio();
    for (int run = 0; run < 2; ++run) {
        auto current = std::make_unique<engine::Engine>();
        auto& song = engine::GameObject::Create("song").AddComponent<AudioSource>();
        song.SetClip(SilentClip(5.0));
        song.Play();
        for (int i = 0; i < 6; ++i) current->Step(kFrame);
        EXPECT_EQ(song.timeAsDouble(), 6 * static_cast<double>(kFrame)) << "run " << run;
        EXPECT_TRUE(AudioSystem::Instance().IsBoundTo(*current));
    }
    EXPECT_EQ(AudioSystem::Instance().sourceCount(), 0u);
}

} // namespace
