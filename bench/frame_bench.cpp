// The level scene's frame cost on a short and a very long level, and the heap allocations of
// a whole level played from its first frame to the results.
//
// Prints per-frame microseconds for levels of 1 000 and 100 000 notes on the densest stretch
// (the last frames before the level end), their ratio (goal: the long level costs at most 1.2x
// the short one, since a frame only touches the front of the target list), and the allocations
// per frame counted from the first touch to the level end (goal: none, the pools being warmed at
// load), with those of the level end itself (records saved, results shown) apart.
//
// PLEXA_ALLOCATION_STACKS=N prints the backtraces of the first N allocations during play
// (resolve them with addr2line -C -f -e frame_bench).
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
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
constexpr int kResultsWithin = 600; // frames from the level end to the results panel, at most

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

int g_stacksLeft = 0;

// Must not allocate: backtrace_symbols_fd writes straight to the descriptor.
void PrintStack(std::size_t size) {
    if (g_stacksLeft <= 0) return;
    --g_stacksLeft;
    char head[64];
    const int length = std::snprintf(head, sizeof head, "allocation of %zu bytes during play:\n", size);
    if (length > 0) (void)!write(STDERR_FILENO, head, static_cast<std::size_t>(length));
    void* frames[40];
    backtrace_symbols_fd(frames, backtrace(frames, 40), STDERR_FILENO);
}

struct Result {
    double microsPerFrame = 0; // on the densest stretch
    long playFrames = 0; // from the first touch to the level end
    double allocationsPerFrame = 0; // over the play frames
    long endAllocations = 0; // the level end up to the results
    bool reachedResults = false;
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
        engine.Step(kFrame); // the level loads: its allocations are not play
        GameManager& gm = *GameManager::Instance;

        // Play counts from the first touch: the camera blend, the track's first frame, then on.
        AllocationCounter::SetHook(PrintStack);
        const long playBegan = AllocationCounter::Total();
        engine::Input::PointerDown({540.0f, 500.0f});
        engine.Step(kFrame);
        long frames = 1;
        for (int i = 0; i < 200 && !gm.tutorialEnd; ++i, ++frames) engine.Step(kFrame);

        // The timed frames: the stretch where the rest of the level just fills them (the pattern
        // is the same all along, so every stretch is the densest).
        const float perFrame = gm.gameSpeed * kFrame;
        const float start = gm.levelEnd - (kMeasuredFrames + 120) * perFrame;
        for (; - gm.trackZ() < start && !gm.gameEnd; ++frames) engine.Step(kFrame);
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < kMeasuredFrames && !gm.gameEnd; ++i, ++frames) engine.Step(kFrame);
        const auto end = std::chrono::steady_clock::now();
        result.microsPerFrame = std::chrono::duration<double, std::micro>(end - began).count() / kMeasuredFrames;
        if (gm.gameEnd) std::printf("warning: the %d-note level ended during the measurement\n", notes);

        // The frame in which the level ends belongs to the level end.
        long endBegan = AllocationCounter::Total();
        for (; !gm.gameEnd && frames < 10'000'000; ++frames) {
            endBegan = AllocationCounter::Total();
            engine.Step(kFrame);
        }
        AllocationCounter::SetHook(nullptr);
        if (gm.gameEnd) --frames;
        result.playFrames = frames;
        result.allocationsPerFrame = static_cast<double>(endBegan - playBegan) / static_cast<double>(frames);

        for (int i = 0; i < kResultsWithin && !gm.resultsShowing(); ++i) engine.Step(kFrame);
        result.reachedResults = gm.resultsShowing();
        result.endAllocations = AllocationCounter::Total() - endBegan;
    }
    JsonHandler::GetInstance().Reset();
    return result;
}

} // namespace

int main() {
    if (const char* stacks = std::getenv("PLEXA_ALLOCATION_STACKS")) {
        void* frames[4];
        backtrace(frames, 4); // loads the unwinder now, not inside the allocation hook
        g_stacksLeft = std::atoi(stacks);
    }
    // Interleaved runs, the quickest of each kept for the time, the most allocating for the
    // count: the figure survives a busy machine.
    Measure(1000); // warm caches once
    Result shortLevel = Measure(1000);
    Result longLevel = Measure(100000);
    for (int run = 1; run < 3; ++run) {
        const Result s = Measure(1000);
        const Result l = Measure(100000);
        for (auto [best, r] : {std::pair{&shortLevel, &s}, std::pair{&longLevel, &l}}) {
            best->microsPerFrame = std::min(best->microsPerFrame, r->microsPerFrame);
            best->allocationsPerFrame = std::max(best->allocationsPerFrame, r->allocationsPerFrame);
            best->endAllocations = std::max(best->endAllocations, r->endAllocations);
            best->reachedResults = best->reachedResults && r->reachedResults;
        }
    }
    const double ratio = longLevel.microsPerFrame / shortLevel.microsPerFrame;
    std::printf("frame, 1 000 notes:   %.2f us\n", shortLevel.microsPerFrame);
    std::printf("frame, 100 000 notes: %.2f us\n", longLevel.microsPerFrame);
    std::printf("long/short = %.2fx (goal <= 1.2x)\n", ratio);
    std::printf("allocations per frame, first touch to level end: %.4f (1 000 notes, %ld frames), "
                "%.4f (100 000 notes, %ld frames) (goal 0)\n",
                shortLevel.allocationsPerFrame, shortLevel.playFrames, longLevel.allocationsPerFrame,
                longLevel.playFrames);
    std::printf("allocations at the level end, to the results: %ld (1 000 notes), %ld (100 000 notes)%s\n",
                shortLevel.endAllocations, longLevel.endAllocations,
                shortLevel.reachedResults && longLevel.reachedResults ? "" : " (warning: no results panel)");
    return 0;
}
