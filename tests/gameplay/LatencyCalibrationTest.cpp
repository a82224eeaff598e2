// The audio delay per output device: the fit of the taps, a tap-along run against a mix that
// reaches the ear late, the figures kept per device, and the level's song timed by them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "gameplay/CalibrationController.h"
#include "gameplay/LatencyCalibration.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "engine/Screen.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiLookup.h"
#include "scenes/CalibrationScene.h"
#include "scenes/SettingsScene.h"

namespace gameplaytest {
namespace {

using Verdict = LatencyCalibration::Verdict;
constexpr double kBeat = CalibrationController::kBeatSeconds;

// Taps on clicks `beats` (from a first click at 1 s), each `offsets[i]` seconds late.
std::vector<double> TapsAt(const std::vector<int>& beats, const std::vector<double>& offsets) {
    std::vector<double> taps;
    for (std::size_t i = 0; i < beats.size(); ++i) taps.push_back(1.0 + beats[i] * kBeat + offsets[i]);
    return taps;
}

std::vector<int> Beats(int n) {
    std::vector<int> beats(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) beats[static_cast<std::size_t>(i)] = i;
    return beats;
}

TEST(LatencyFit, KeepsTheSteadyTapsAndFoldsEachToItsNearestClick) {
    // Steady taps 50 ms late, a few far off: the far ones do not move the figure.
    std::vector<double> offsets(16, 0.050);
    for (int i = 0; i < 16; ++i) offsets[static_cast<std::size_t>(i)] += (i % 3 - 1) * 0.004;
    offsets[3] = 0.250;
    offsets[9] = -0.200;
    offsets[12] = 0.180;
    LatencyCalibration::Fit fit = LatencyCalibration::FitTaps(TapsAt(Beats(16), offsets), 1.0, kBeat);
    EXPECT_EQ(fit.verdict, Verdict::Ok);
    EXPECT_EQ(fit.kept, 13);
    EXPECT_NEAR(fit.offsetSeconds, 0.050, 0.002);

    // Skipped beats, a tap counted on the beat before or after: each is measured from its nearest click.
    fit = LatencyCalibration::FitTaps(TapsAt({0, 2, 3, 3, 7, 8, 10, 11, 15, 16}, std::vector<double>(10, 0.040)), 1.0, kBeat);
    EXPECT_EQ(fit.verdict, Verdict::Ok);
    EXPECT_NEAR(fit.offsetSeconds, 0.040, 1e-9);
    fit = LatencyCalibration::FitTaps(TapsAt(Beats(10), std::vector<double>(10, 0.040 - kBeat)), 1.0, kBeat);
    EXPECT_NEAR(fit.offsetSeconds, 0.040, 1e-9) << "a whole beat early is the next click, 40 ms late";

    // Near half a beat late the taps straddle the fold; they are kept together, not split.
    std::vector<double> late(12);
    for (int i = 0; i < 12; ++i) late[static_cast<std::size_t>(i)] = 0.280 + (i % 2 ? 0.025 : -0.025);
    fit = LatencyCalibration::FitTaps(TapsAt(Beats(12), late), 1.0, kBeat);
    EXPECT_EQ(fit.verdict, Verdict::Ok);
    EXPECT_NEAR(fit.offsetSeconds, 0.280, 1e-6);
}

TEST(LatencyFit, AsksForAnotherRunWithoutEnoughSteadyTaps) {
    struct Case {
        const char* what;
        std::vector<double> taps;
        Verdict verdict;
        int kept = -1; // -1: any
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0.0, 20 * kBeat);
    std::vector<double> scattered(16);
    for (double& t : scattered) t = 1.0 + anywhere(random);
    std::vector<double> halfOff(16, 0.030);
    for (std::size_t i = 0; i < 8; ++i) halfOff[i] = 0.030 + kBeat / 2; // two groups, half a beat apart
    std::vector<double> fiveFarOff(11, 0.050);
    for (std::size_t i = 0; i < 11; ++i) fiveFarOff[i] += i % 2 ? 0.200 : 0.002 * static_cast<double>(i % 3);
    const std::vector<Case> cases = {
        {"no taps", {}, Verdict::TooFewTaps},
        {"seven taps", TapsAt(Beats(7), std::vector<double>(7, 0.05)), Verdict::TooFewTaps},
        {"eleven taps, five of them far off", TapsAt(Beats(11), fiveFarOff), Verdict::TooFewTaps, 6},
        {"taps all over the beat", scattered, Verdict::TooUnsteady},
        {"two groups half a beat apart", TapsAt(Beats(16), halfOff), Verdict::TooUnsteady},
    };
    for (const Case& c : cases) {
        const LatencyCalibration::Fit fit = LatencyCalibration::FitTaps(c.taps, 1.0, kBeat);
        EXPECT_EQ(fit.verdict, c.verdict) << c.what << ": kept " << fit.kept << ", spread " << fit.spreadSeconds;
        if (c.kept >= 0) {
            EXPECT_EQ(fit.kept, c.kept) << c.what;
        }
    }
}

class CalibrationTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        auto backend = std::make_unique<platform::HeadlessAudioBackend>();
        device = backend.get();
        platform::AudioSystem::Instance().SetBackend(std::move(backend));
        platform::AudioSystem::Instance().Bind(*engine);
    }
    void TearDown() override {
        engine.reset();
        platform::AudioSystem::Instance().SetBackend(nullptr);
    }

    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    platform::HeadlessAudioBackend* device = nullptr;
};

// A player on an output heard `delay` late: they hear the clicks (their onsets in the mix, as
// the ear gets them), keep the beat from the last click heard, and tap on the beats with
// `jitter` (one offset per beat to tap).
struct Player {
    std::vector<double> heard; // when each click reached the ear
    int quiet = 0; // frames of silence before the sample in hand

    void Listen(const float* stereo, int frames, double heardAt) {
        for (int i = 0; i < frames; ++i) {
            const bool loud = std::abs(stereo[2 * i]) > 0.1f;
            if (loud && quiet > platform::HeadlessAudioBackend::kMixRate / 10)
                heard.push_back(heardAt + static_cast<double>(i) / platform::HeadlessAudioBackend::kMixRate);
            quiet = loud ? 0 : quiet + 1;
        }
    }
    // When the player means to tap with click `k`, once they have heard one.
    double TapTime(int k, double jitter) const {
        const int last = static_cast<int>(heard.size()) - 1;
        return heard.back() + (k - last) * kBeat + jitter;
    }
};

// Fourteen taps spread evenly either side of the beat by up to 30 ms, in a seeded order, and
// two far off.
std::vector<double> Jitter(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> size(0.0, 0.030);
    std::vector<double> jitter;
    for (int i = 0; i < 7; ++i) {
        const double j = size(random);
        jitter.push_back(j);
        jitter.push_back(-j);
    }
    std::shuffle(jitter.begin(), jitter.end(), random);
    jitter.insert(jitter.begin() + 5, 0.170);
    jitter.insert(jitter.begin() + 11, -0.190);
    return jitter;
}

TEST_F(CalibrationTest, TheFigureIsTheDelayThePlayerHears) {
    struct Case {
        int delayMs;
        int storedMs; // on the song clock before the run
        unsigned seed;
    };
    for (const Case c : {Case{0, 0, 1}, Case{40, 0, 2}, Case{120, 0, 3}, Case{250, 0, 4}, Case{120, 200, 5}}) {
        SCOPED_TRACE(testing::Message() << "heard " << c.delayMs << " ms late, " << c.storedMs << " ms on the clock");
        LatencyCalibration::Store("default", c.storedMs);
        Player player;
        device->SetEar([&player](const float* s, int n, double at) { player.Listen(s, n, at); }, c.delayMs / 1000.0);

        engine::GameObject& object = engine::GameObject::Create("Calibration");
        auto& calibration = object.AddComponent<CalibrationController>();
        calibration.ClickSound = &object.AddComponent<platform::AudioSource>();
        engine->Step(kFrame);
        EXPECT_NEAR(device->outputCalibration(), c.storedMs / 1000.0, 1e-9) << "the stored figure applies at once";
        calibration.BeginRun();

        const std::vector<double> jitter = Jitter(c.seed);
        std::size_t next = 0;
        for (int frame = 0; frame < 1500 && calibration.state() == CalibrationController::State::Running; ++frame) {
            engine->Step(kFrame);
            if (player.heard.empty() || next == jitter.size()) continue;
            // The touch lands on the frame nearest to when the player means it.
            const int k = CalibrationController::kCountIn + static_cast<int>(next);
            if (std::abs(player.TapTime(k, jitter[next]) - device->mixedSeconds()) <= kFrame / 2) {
                calibration.Tap();
                ++next;
            }
        }
        ASSERT_EQ(player.heard.size(), 20u);
        EXPECT_EQ(calibration.taps(), 16);
        ASSERT_EQ(calibration.state(), CalibrationController::State::Done);
        EXPECT_NEAR(calibration.figureMs(), c.delayMs, 5);
        EXPECT_EQ(LatencyCalibration::StoredMs("default"), calibration.figureMs());
        EXPECT_NEAR(device->outputCalibration(), calibration.figureMs() / 1000.0, 1e-9);
        engine::Destroy(object);
        engine->Step(kFrame);
    }
}

TEST_F(CalibrationTest, TapsOffTheBeatAskForAnotherRunAndKeepTheFigure) {
    LatencyCalibration::Store("default", 80);
    engine::GameObject& object = engine::GameObject::Create("Calibration");
    auto& calibration = object.AddComponent<CalibrationController>();
    calibration.ClickSound = &object.AddComponent<platform::AudioSource>();
    engine->Step(kFrame);
    calibration.BeginRun();
    // Taps in the count-in (not counted), then five: too few.
    for (int frame = 0; frame < 1500 && calibration.state() == CalibrationController::State::Running; ++frame) {
        if (frame % 20 == 0 && (frame < 150 || (frame > 300 && frame < 420))) calibration.Tap();
        engine->Step(kFrame);
    }
    EXPECT_EQ(calibration.state(), CalibrationController::State::TryAgain);
    EXPECT_EQ(calibration.taps(), 5);
    EXPECT_EQ(LatencyCalibration::StoredMs("default"), 80);
    EXPECT_NEAR(device->outputCalibration(), 0.080, 1e-9);
}

TEST_F(CalibrationTest, EachDeviceKeepsItsOwnFigure) {
    // Keys are upper case, digits and '_', and two names never share one.
    const std::vector<std::string> names = {"default", "DEFAULT", "WH-1000XM4", "WH 1000XM4", "Écouteurs", std::string(80, 'A'),
                                            std::string(80, 'A') + "B"};
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        const std::string key = LatencyCalibration::KeyFor(name);
        EXPECT_EQ(key.rfind(LatencyCalibration::AUDIO_LATENCY_PREFIX, 0), 0u) << key;
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        })) << key;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(LatencyCalibration::KeyFor(""), LatencyCalibration::KeyFor("default"));

    LatencyCalibration::Store("Car Radio", 180);
    LatencyCalibration::Store("WH-1000XM4", 230);
    LatencyCalibration::ApplyStored();
    EXPECT_EQ(device->outputCalibration(), 0.0) << "the speaker was never measured";
    struct Switch {
        const char* device;
        double figure;
    };
    for (const Switch s : {Switch{"WH-1000XM4", 0.230}, Switch{"Car Radio", 0.180}, Switch{"", 0.0}, Switch{"WH-1000XM4", 0.230}}) {
        device->SetOutputDevice(s.device);
        EXPECT_NEAR(device->outputCalibration(), s.figure, 1e-9) << s.device;
    }
    LatencyCalibration::Forget("WH-1000XM4");
    EXPECT_FALSE(LatencyCalibration::HasStored("WH-1000XM4"));
    device->SetOutputDevice("Car Radio");
    device->SetOutputDevice("WH-1000XM4");
    EXPECT_EQ(device->outputCalibration(), 0.0) << "reset";
    EXPECT_EQ(LatencyCalibration::StoredMs("Car Radio"), 180);
}

class LevelCalibrationTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        auto backend = std::make_unique<platform::HeadlessAudioBackend>();
        device = backend.get();
        platform::AudioSystem::Instance().SetBackend(std::move(backend));
    }
    void TearDown() override {
        platform::AudioSystem::Instance().SetBackend(nullptr);
        LevelFixture::TearDown();
    }
    platform::HeadlessAudioBackend* device = nullptr;
};

TEST_F(LevelCalibrationTest, TheTrackFollowsTheBeatAsHeard) {
    for (const int ms : {0, 120}) {
        SCOPED_TRACE(testing::Message() << ms << " ms stored");
        LatencyCalibration::Store("default", ms);
        std::vector<NoteData> notes;
        for (int i = 0; i < 40; ++i) notes.push_back(Note(96 * 8 + 96 * i, 2 + i % 3));
        GameManager& gm = Load(notes, 120, 30.0f);
        StartRun(gm);
        for (int i = 0; i < 600 && !(gm.MainSound->isPlaying() && gm.MainSound->time() > 2.0f); ++i) Steps(1);
        ASSERT_TRUE(gm.MainSound->isPlaying());
        Steps(7);
        const double songTime = gm.MainSound->timeAsDouble();
        const double mixed = device->MixedPositionOf(gm.MainSound->clip().get());
        EXPECT_NEAR(mixed - songTime, ms / 1000.0, 0.001);
        EXPECT_NEAR(-gm.poolObject->transform().position().z, songTime * gm.gameSpeed, 1e-3 * gm.gameSpeed)
            << "the track stands where the song is heard";
    }
}

} // namespace
} // namespace gameplaytest

namespace gameplaytest {
namespace {

// The tuning panel shows the output's figure, clears it, and opens the calibration, whose back
// button returns to the panel.
TEST_F(CalibrationTest, TheTuningPanelShowsClearsAndMeasuresTheFigure) {
    engine::Screen::SetSize(1080, 1920);
    LatencyCalibration::Store("default", 150);
    scenes::RegisterSettingsScene();
    scenes::RegisterCalibrationScene();
    engine::SceneManager::LoadScene(scenes::kSettingsScene);
    engine->Step(kFrame);
    const auto press = [this](const char* name) {
        const engine::ui::ControlLookup found = engine::ui::FindControl(name);
        ASSERT_NE(found.control, nullptr) << name << ": " << found.reason;
        found.control->GetComponent<engine::ui::Button>()->Click();
        engine->Step(kFrame);
    };
    const auto shown = [](const char* text) { return engine::ui::IsShowing(text); };
    EXPECT_TRUE(shown("Audio delay: 150 ms"));
    press(scenes::kSettingsCalibrationResetName);
    EXPECT_TRUE(shown("Audio delay: 0 ms"));
    EXPECT_FALSE(LatencyCalibration::HasStored("default"));
    EXPECT_EQ(device->outputCalibration(), 0.0);

    press(scenes::kSettingsCalibrateName);
    EXPECT_NE(engine::SceneManager::GetSceneByName(scenes::kCalibrationScene), nullptr);
    EXPECT_TRUE(shown("0 ms"));
    press(scenes::kCalibrationBackName);
    EXPECT_NE(engine::SceneManager::GetSceneByName(scenes::kSettingsScene), nullptr);
    EXPECT_EQ(engine::SceneManager::GetSceneByName(scenes::kCalibrationScene), nullptr);
}

} // namespace
} // namespace gameplaytest
