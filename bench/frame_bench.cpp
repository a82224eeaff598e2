// The level scene's frame cost on a short and a very long level, measured on the densest
// stretch of each, and the heap allocations of a frame in steady play.
//
// Prints per-frame microseconds for levels of 1 000 and 100 000 notes, their ratio (goal:
// the long level costs at most 1.2x the short one, since a frame only touches the front of
// the target list) and the allocations counted over the measured frames (goal: none).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/AllocationCounter.h"
#include "content/JsonHandler.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "gameplay/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "scenes/GameScene.h"


namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMeasuredFrames = 2000;

// A steady stream of cube rows within the avatar's reach: two cubes every quarter beat, the
// densest pattern the demo levels use, repeated for the whole level.
LevelData MakeLevel(int notes) {
    LevelData level;
    level.id = 0;
    level.name = "Bench";
    level.bpm = 120;
    level.notes.reserve(static_cast<std::size_t>(notes));
    for (int i = 0; i < notes; ++i) {
        NoteData n;
        n.ticks = 96 + (i / 2) * 24;
        n.midi = 1 + (i % 2) * 2; // lanes -1 and +1, both within reach from the middle
        n.velocity = 0.9f;
        level.notes.push_back(n);
    }
    return level;
}

struct Result {
    double microsPerFrame = 0;
    double allocationsPerFrame = 0;
};

Result Measure(int notes) {
    engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
    engine::Input::Reset();
    engine::Screen::SetSize(1080, 1920);
    Result result;
    {
        engine::Engine engine;
        platform::AudioSystem::Instance().Bind(engine);
        Levels levels;
        levels.levels.push_back(MakeLevel(notes));
        JsonHandler::GetInstance().Reset();
        JsonHandler::GetInstance().SetData(std::move(levels));
        scenes::RegisterGameScene();
        engine::SceneManager::LoadScene(scenes::kGameScene);
        engine::Input::PointerDown({540.0f, 500.0f});
        engine.Step(kFrame);
        GameManager& gm = *GameManager::Instance;
        for (int i = 0; i < 200 && !gm.tutorialEnd; ++i) engine.Step(kFrame);

        // Play up to the stretch where the rest of the level just fills the measured frames
        // (the pattern is the same all along, so every stretch is the densest).
        const float perFrame = gm.gameSpeed * kFrame;
        const float start = gm.levelEnd - (kMeasuredFrames + 120) * perFrame;
        while (-gm.trackZ() < start && !gm.gameEnd) engine.Step(kFrame);
        const int frames = kMeasuredFrames;
        const long allocationsBefore = AllocationCounter::Total();
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
        const auto end = std::chrono::steady_clock::now();

        result.microsPerFrame = std::chrono::duration<double, std::micro>(end - began).count() / frames;
        result.allocationsPerFrame = static_cast<double>(AllocationCounter::Total() - allocationsBefore) / frames;
        if (gm.gameEnd) std::printf("warning: the %d-note level ended during the measurement\n", notes);
    }
    JsonHandler::GetInstance().Reset();
    return result;
}

} // namespace

int main() {
    // Interleaved runs, the quickest of each kept: the figure survives a busy machine.
    Measure(1000); // warm caches and pools once
    Result shortLevel = Measure(1000);
    Result longLevel = Measure(100000);
    for (int run = 1; run < 3; ++run) {
        const Result s = Measure(1000);
        const Result l = Measure(100000);
        if (s.microsPerFrame < shortLevel.microsPerFrame) shortLevel = s;
        if (l.microsPerFrame < longLevel.microsPerFrame) longLevel = l;
    }
    const double ratio = longLevel.microsPerFrame / shortLevel.microsPerFrame;
    std::printf("frame, 1 000 notes:   %.2f us\n", shortLevel.microsPerFrame);
    std::printf("frame, 100 000 notes: %.2f us\n", longLevel.microsPerFrame);
    std::printf("long/short = %.2fx (goal <= 1.2x)\n", ratio);
    std::printf("allocations per frame in steady play: %.3f (1 000 notes), %.3f (100 000 notes) (goal 0)\n",
                shortLevel.allocationsPerFrame, longLevel.allocationsPerFrame);
    return 0;
}
