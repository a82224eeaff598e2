// The stage effects as a player sees them: the spectrum of what is heard, the palette that
// flips once per loud passage, the bursts on the bass, the scenery sent back down the track,
// and a headless run of the first demo level that reacts the same way every time.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/render/RenderSettings.h"
#include "gameplay/AudioBands.h"
#include "gameplay/AutoPlayer.h"
#include "gameplay/FX_Control.h"
#include "gameplay/FX_respawn.h"
#include "gameplay/GameManager.h"
#include "diagnostics/GameTrace.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "scenes/GameScene.h"
#include "scenes/StageDressing.h"
#include "tools/demo/DemoContent.h"
#include "tools/demo/OggVorbisWriter.h"

namespace {
using engine::GameObject;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRate = platform::HeadlessAudioBackend::kMixRate;

// A mono sine of `seconds` centred on spectrum bin `bin` at the mix rate.
std::vector<float> Tone(int bin, float amplitude, double seconds) {
    const double hz = bin * static_cast<double>(kRate) / (2.0 * AudioSpectrumData::kBins);
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return samples;
}

std::vector<std::string> TraceLines(const std::filesystem::path& path, const std::string& event) {
    std::vector<std::string> lines;
    for (std::string& line : testfiles::ReadLines(path))
        if (line.find("\"event\":\"" + event + "\"") != std::string::npos) lines.push_back(std::move(line));
    return lines;
}

class StageFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AudioSystem::Instance().SetBackend(nullptr);
        platform::AudioSystem::Instance().Bind(engine);
        engine::render::RenderSettings::Reset();
    }
    void TearDown() override {
        GameTrace::Close();
        engine::render::RenderSettings::Reset();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    platform::AudioSource& Play(std::shared_ptr<platform::AudioClip> clip, float volume = 1.0f) {
        auto& source = GameObject::Create("Song").AddComponent<platform::AudioSource>();
        source.SetClip(std::move(clip));
        source.loop = true;
        source.volume = volume;
        source.Play();
        return source;
    }
    FX_Control& Stage() {
        GameObject& camera = GameObject::Create("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<engine::Camera>();
        FX_Control& fx = scenes::visuals::BuildStageEffects();
        lamp = &GameObject::Create("Lamp").AddComponent<engine::render::SpriteRenderer>();
        fx.lightPower.emplace_back(lamp);
        return fx;
    }

    engine::Engine engine;
    engine::render::SpriteRenderer* lamp = nullptr;
};

// What the listener hears, after every volume, lands in its bin: a decoded tone, and a song
// streamed from its file (decoded just ahead of the mix, headless as in a window).
TEST_F(StageFxTest, AToneIsReadInItsBinAfterTheVolume) {
    const TestFolder folder;
    struct Case {
        const char* name;
        int bin;
        bool streamed;
        float volume;
        float expected; // a full-scale sine on a bin reads 0.5
    };
    for (const Case& c : {Case{"bass, decoded", AudioSpectrumData::kLowBin, false, 1.0f, 0.4f},
                          Case{"bass at half volume", AudioSpectrumData::kLowBin, false, 0.5f, 0.2f},
                          Case{"air, decoded", AudioSpectrumData::kHighBin, false, 1.0f, 0.4f},
                          Case{"bass, streamed song", AudioSpectrumData::kLowBin, true, 1.0f, 0.4f}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> samples = Tone(c.bin, 0.8f, 2.0);
        std::shared_ptr<platform::AudioClip> clip;
        if (c.streamed) {
            const std::string path = (folder / "tone.ogg").string();
            ASSERT_TRUE(demo::WriteOggVorbis(path, samples, demo::OggVorbisSettings{.channels = 1, .frequency = kRate, .quality = 0.9f}));
            clip = platform::LoadAudioClip(path, platform::ClipLoading::Streamed);
            ASSERT_TRUE(clip && clip->streamed());
        } else {
            clip = std::make_shared<platform::AudioClip>("tone", 1, kRate, std::move(samples));
        }
        auto& source = Play(clip, c.volume);
        auto& data = GameObject::Create("Spectrum").AddComponent<AudioSpectrumData>();
        Steps(20);
        data.Reload();
        const int other = c.bin == AudioSpectrumData::kLowBin ? AudioSpectrumData::kHighBin : AudioSpectrumData::kLowBin;
        EXPECT_NEAR(data.aLSamplesL[static_cast<std::size_t>(c.bin)], c.expected, 0.02f);
        EXPECT_LT(data.aLSamplesL[static_cast<std::size_t>(other)], 0.01f);
        EXPECT_EQ(c.bin == AudioSpectrumData::kLowBin ? data.soundPowerLow : data.soundPowerHight,
                  data.aLSamplesL[static_cast<std::size_t>(c.bin)]);
        source.Stop();
        engine::Destroy(source.gameObject());
        engine::Destroy(data.gameObject());
        Steps(2);
    }
}

TEST_F(StageFxTest, SilenceSettlesAtTheFloorWithNoFlipAndDarkLights) {
    FX_Control& fx = Stage();
    const glm::vec4 background = engine::Camera::main()->backgroundColor;
    Steps(120);
    EXPECT_NEAR(fx.audioPower, 0.2f, 1e-4f);
    EXPECT_EQ(fx.curColor, fx.color1);
    EXPECT_EQ(engine::Camera::main()->backgroundColor, background);
    EXPECT_EQ(lamp->color.a, 0.0f);
}

// A level just above the flip settles there: one flip, not one every step. Only after a quiet
// spell has brought it to the re-arm level does the next loud passage flip back.
TEST_F(StageFxTest, ALoudPassageFlipsThePaletteOnceAndAgainOnlyAfterAQuietSpell) {
    const TestFolder folder;
    ASSERT_TRUE(GameTrace::Open((folder / "trace.jsonl").string()));
    FX_Control& fx = Stage();
    // audioPower settles at 3.5 × bass + 0.2: a bass of 0.0526 puts it at 0.384, just above 0.38.
    auto loud = std::make_shared<platform::AudioClip>("loud", 1, kRate, Tone(AudioSpectrumData::kLowBin, 2 * 0.0526f, 1.0));
    auto& source = Play(loud);
    Steps(240);
    EXPECT_GT(fx.audioPower, FX_Control::kFlipAt);
    EXPECT_LT(fx.audioPower, 0.39f);
    EXPECT_EQ(fx.curColor, fx.color2);
    const glm::vec4 rose(glm::vec3(fx.color2) * 0.2f, 1.0f);
    EXPECT_EQ(engine::Camera::main()->backgroundColor, rose);
    EXPECT_EQ(engine::render::RenderSettings::fogColor, rose);

    // A dip to 0.36 (between the two levels) flips nothing, and re-arms nothing.
    source.volume = 0.87f;
    Steps(120);
    EXPECT_GT(fx.audioPower, FX_Control::kRearmAt);
    source.volume = 1.0f;
    Steps(120);
    EXPECT_EQ(fx.curColor, fx.color2);

    source.Pause();
    Steps(120);
    EXPECT_NEAR(fx.audioPower, 0.2f, 1e-3f);
    source.UnPause();
    Steps(240);
    EXPECT_EQ(fx.curColor, fx.color1);
    EXPECT_EQ(engine::Camera::main()->backgroundColor, glm::vec4(glm::vec3(fx.color1) * 0.2f, 1.0f));
    GameTrace::Close();
    const auto flips = TraceLines(folder / "trace.jsonl", "palette");
    ASSERT_EQ(flips.size(), 2u);
    EXPECT_NE(flips[0].find("\"colour\":2"), std::string::npos) << flips[0];
    EXPECT_NE(flips[1].find("\"colour\":1"), std::string::npos) << flips[1];
}

// Bass that stays strong fires a burst at the first step after each cool-down: one every
// 0.25 s (the first at the first frame), and the lights follow the bass.
TEST_F(StageFxTest, SteadyBassBurstsOnceACoolDownAndLightsTheLamps) {
    FX_Control& fx = Stage();
    ASSERT_FALSE(fx.playEffects.empty());
    engine::ParticleSystem& burst = *fx.playEffects.front().Get();
    Play(std::make_shared<platform::AudioClip>("bass", 1, kRate, Tone(AudioSpectrumData::kLowBin, 0.3f, 1.0)));
    Steps(1);
    EXPECT_EQ(burst.playCount(), 1) << "the first frame";
    Steps(59); // the smoothed bass passes 0.075 early in the first second
    const int afterOneSecond = burst.playCount();
    Steps(120); // two seconds of steady bass: 0.25 s apart
    EXPECT_EQ(burst.playCount() - afterOneSecond, 8);
    EXPECT_NEAR(lamp->color.a, fx.lerpAudioDataPowerLow * fx.lerpAudioDataPowerLow * 150.0f, 1e-5f);
    EXPECT_GT(lamp->color.a, 1.0f);
}

// A piece riding on the track is sent back far ahead once it has passed the avatar, at the x
// and y it started at, and grows back in when it should.
TEST_F(StageFxTest, PassedSceneryGoesBackFarAheadAndGrowsBackIn) {
    for (const bool rescale : {true, false}) {
        SCOPED_TRACE(rescale ? "grows back" : "keeps its size");
        GameObject& track = GameObject::Create("Track");
        GameObject& piece = GameObject::Create("Pillar", &track.transform());
        piece.transform().SetPosition({-6.0f, -0.25f, 3.0f});
        piece.transform().SetLocalScale(glm::vec3(1.5f));
        piece.AddComponent<FX_respawn>().rescale = rescale;
        Steps(1);
        track.transform().SetPosition({0.0f, 0.0f, -2.5f});
        Steps(1);
        EXPECT_EQ(piece.transform().position(), glm::vec3(-6.0f, -0.25f, 0.5f)) << "not yet past";
        track.transform().SetPosition({0.0f, 0.0f, -3.0f});
        Steps(1);
        EXPECT_EQ(piece.transform().position(), glm::vec3(-6.0f, -0.25f, FX_respawn::kFarZ)) << "at 0 it has passed";
        EXPECT_EQ(piece.transform().localScale(), rescale ? glm::vec3(0.0f) : glm::vec3(1.5f));
        Steps(6);
        EXPECT_NEAR(piece.transform().localScale().x, rescale ? 6 * kFrame * FX_respawn::kGrowRate : 1.5f, 1e-5f);
        Steps(30);
        const float grown = piece.transform().localScale().x;
        EXPECT_GE(grown, 1.5f);
        EXPECT_LT(grown, 1.5f + kFrame * FX_respawn::kGrowRate + 1e-5f) << "stops once back to its size";
        engine::Destroy(track);
        Steps(1);
    }
}

// The first demo level played headless by the bot: the stage hears its song, and two runs
// react the same way, step for step, flips included.
struct StageRun {
    std::vector<float> audioPower; // after every frame
    std::vector<std::string> flips;
};

StageRun PlayFirstDemoLevel(const std::filesystem::path& folder, int frames) {
    StageRun run;
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    engine::PlayerPrefs::SetInt(Prefs::LEVEL_ID_I, 0);
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    JsonHandler::GetInstance().Reset();
    std::filesystem::remove_all(folder / "data");
    std::filesystem::create_directories(folder / "data");
    ContentPaths::SetContentFolder((folder / "package").string());
    ContentPaths::SetDataFolder((folder / "data").string());
    platform::AudioSystem::Instance().SetBackend(nullptr);
    {
        engine::Engine engine;
        engine::Random::InitState(7);
        platform::AudioSystem::Instance().Bind(engine);
        EXPECT_TRUE(GameTrace::Open((folder / "trace.jsonl").string()));
        scenes::RegisterGameScene();
        engine::SceneManager::LoadScene(scenes::kGameScene);
        engine.Step(kFrame);
        GameManager* gm = GameManager::Instance;
        FX_Control* fx = engine::FindObjectOfType<FX_Control>();
        if (!gm || !fx) return run;
        AutoPlayer bot;
        for (int i = 0; i < frames && !gm->gameEnd; ++i) {
            bot.Feed(*gm);
            engine.Step(kFrame);
            run.audioPower.push_back(fx->audioPower);
        }
        GameTrace::Close();
    }
    run.flips = TraceLines(folder / "trace.jsonl", "palette");
    JsonHandler::GetInstance().Reset();
    ContentPaths::SetContentFolder("");
    ContentPaths::SetDataFolder("");
    return run;
}

TEST(StageFxLevel, TheFirstDemoLevelHeadlessReactsToItsSongTheSameWayEveryRun) {
    const TestFolder folder;
    std::string error;
    ASSERT_TRUE(demo::WriteDemoContent(folder / "package", &error)) << error;
    const StageRun a = PlayFirstDemoLevel(folder.Path(), 1500);
    const StageRun b = PlayFirstDemoLevel(folder.Path(), 1500);
    ASSERT_EQ(a.audioPower.size(), 1500u);
    float loudest = 0.0f;
    for (float p : a.audioPower) loudest = std::max(loudest, p);
    EXPECT_GT(loudest, 0.25f) << "the song is heard";
    EXPECT_EQ(a.audioPower, b.audioPower);
    EXPECT_EQ(a.flips, b.flips);
    std::printf("level 0: loudest audioPower %.3f, %zu palette flips\n", static_cast<double>(loudest), a.flips.size());
}

} // namespace
