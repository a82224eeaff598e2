#pragma once
// A level scene driven frame by frame: a catalogue of one level made in the test, a silent
// song of the wanted length, and pointer input in screen fractions.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "gameplay/GameManager.h"
#include "diagnostics/GameTrace.h"
#include "platform/Haptics.h"
#include "platform/audio/AudioSystem.h"
#include "scenes/GameScene.h"

namespace gameplaytest {

inline NoteData Note(int ticks, int midi, float velocity = 0.9f) {
    NoteData n;
    n.ticks = ticks;
    n.midi = midi;
    n.velocity = velocity;
    return n;
}

class LevelFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        platform::Haptics::ResetCounts();
        JsonHandler::GetInstance().Reset();
        platform::AudioSystem::Instance().Bind(engine);
    }
    void TearDown() override { JsonHandler::GetInstance().Reset(); }

    // Loads "GameScene" on a level of these notes; `songSeconds` 0 gives no song. A `source`
    // names the level's song file, looked for and fetched as in the game.
    GameManager& Load(std::vector<NoteData> notes, int bpm = 120, float songSeconds = 0.0f, std::string source = {}) {
        Levels levels;
        LevelData level;
        level.id = 0;
        level.name = "Test";
        level.source = std::move(source);
        level.bpm = bpm;
        level.notes = std::move(notes);
        levels.levels.push_back(std::move(level));
        JsonHandler::GetInstance().SetData(std::move(levels));
        scenes::RegisterGameScene();
        engine::SceneManager::LoadScene(scenes::kGameScene);
        GameManager& gm = *GameManager::Instance;
        if (songDeadline >= 0.0f) gm.songDeadlineSeconds = songDeadline;
        engine.Step(kFrame); // first frame: the level loads
        if (songSeconds > 0.0f) {
            const int rate = 1000;
            gm.MainSound->SetClip(std::make_shared<platform::AudioClip>(
                "song", 1, rate, std::vector<float>(static_cast<std::size_t>(songSeconds * rate), 0.0f)));
        }
        return gm;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    void Press(float x, float y) {
        engine::Input::PointerDown({x * static_cast<float>(engine::Screen::width()), y * static_cast<float>(engine::Screen::height())});
        engine.Step(kFrame);
    }
    void Release() {
        engine::Input::PointerUp(glm::vec2(engine::Input::mousePosition()));
        engine.Step(kFrame);
    }
    // First touch, then the camera blend until the track runs.
    void StartRun(GameManager& gm) {
        Press(0.5f, 0.3f);
        for (int i = 0; i < 200 && !gm.tutorialEnd; ++i) engine.Step(kFrame);
        ASSERT_TRUE(gm.tutorialEnd);
    }

    engine::Engine engine;
    float songDeadline = -1.0f; // set before the level loads when not negative
};

} // namespace gameplaytest
