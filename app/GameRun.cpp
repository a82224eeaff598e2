#include "app/GameRun.h"

#include "app/InputScript.h"
#include "app/MenuBot.h"
#include "app/Services.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "caching/CacheManager.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "frontend/Utils/Common.h"
#include "gameplay/AutoPlayer.h"
#include "gameplay/GameManager.h"
#include "diagnostics/GameTrace.h"
#include "scenes/GameScene.h"

namespace app {
namespace {
constexpr long kFrameLimit = 60L * 60 * 30; // half an hour of frames: a level that never ends is a bug
constexpr long kFramesAfterEnd = 2;

struct InputRecording {
    std::FILE* file = nullptr;
    long frame = 0;
};

// Fractions of the screen with enough digits that a replay lands on the same pixels.
void RecordEvent(char kind, glm::vec2 position, void* user) {
    auto* recording = static_cast<InputRecording*>(user);
    const char* name = kind == 'd' ? "down" : kind == 'u' ? "up"
                                                          : "move";
    std::fprintf(recording->file, "%ld %s %.9g %.9g\n", recording->frame, name,
                 static_cast<double>(position.x / static_cast<float>(engine::Screen::width())),
                 static_cast<double>(position.y / static_cast<float>(engine::Screen::height())));
}

// The run's results: the trace's last word on the level and the line the run prints.
void PrintResults(const GameManager& manager) {
    const float progress = manager.LevelProgress ? manager.LevelProgress->value() : 0.0f;
    const char* result = !manager.gameEnd ? "unfinished" : manager.failed() ? "failed"
                                                                            : "won";
    GameTrace::Event("final")
        .Int("score", manager.score)
        .Int("combo", manager.combo)
        .Int("maxCombo", manager.maxCombo)
        .Float("progress", progress)
        .Float("trackZ", manager.trackZ())
        .Float("playerX", manager.player ? manager.player->transform().position().x : 0.0f)
        .Bool("gameEnd", manager.gameEnd)
        .Int("head", manager._head);
    std::printf("level=%d result=%s score=%d maxCombo=%d progress=%.3f stars=%d\n", manager.currentLevelId, result,
                manager.score, manager.maxCombo, progress, Utils::Common::GetStarCount(progress));
    std::fflush(stdout);
}

} // namespace

int RunHeadless(const CommandLine& cl) {
    InputScript script;
    if (!cl.inputFile.empty() && !script.Load(cl.inputFile)) return 2;
    const bool shortcut = cl.level.has_value();
    if (!cl.traceFile.empty()) {
        if (!GameTrace::Open(cl.traceFile)) return 2;
        // Straight into a level the trace starts with the level (see LevelShortcut).
        if (shortcut) GameTrace::Close();
    }

    engine::Engine engine;
    engine::Input::Reset();
    // Unless asked, the screens lay out at the canvases' own size, which the scripted checks' rects read.
    if (cl.sizeGiven) engine::Screen::SetSize(cl.windowWidth, cl.windowHeight);
    // Nothing shows covers and icons here: they stay as loaded, without the scaling work.
    StartUp(engine, cl, [] { Caching::CacheManager::TextureCache().SetResizeOnLoad(false); });

    InputRecording recording;
    if (!cl.recordFile.empty()) {
        recording.file = std::fopen(cl.recordFile.c_str(), "w");
        if (!recording.file) {
            std::fprintf(stderr, "plexa: Can't write input file '%s'\n", cl.recordFile.c_str());
            return 2;
        }
        engine::Input::SetRecorder(RecordEvent, &recording);
    }

    AutoPlayer bot;
    MenuBot menuBot;
    const bool useBot = cl.autoplay;
    long afterEnd = 0;
    bool printed = false; // the results line of the level on screen is out
    const long limit = cl.frames > 0 ? cl.frames : kFrameLimit;
    for (long frame = 1; frame <= limit; ++frame) {
        recording.frame = frame;
        GameManager* manager = GameManager::Instance;
        // While the level waits for its song (or the script for something to show) the frames go
        // by in real time and are not counted, so that a replay meets its input on the same
        // frames however long the download took.
        if ((manager && manager->songLoading()) || script.Holds(frame)) {
            engine.Step(cl.dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --frame;
            continue;
        }
        // A refused level ends the run, once an input script has nothing more to say to its panel.
        if (manager && manager->refused() && !script.HasAnythingFrom(frame)) break;
        script.Run(frame, engine);
        // The script leads; once it has nothing more to say the bots carry on.
        if (useBot && manager) bot.Feed(*manager);
        else if (useBot && !script.HasAnythingFrom(frame)) menuBot.Feed(frame);
        engine.Step(cl.dt);
        script.AfterStep(frame, {});
        manager = GameManager::Instance;
        if (manager && manager->resultsShowing() && !printed) PrintResults(*manager);
        if (manager) printed = manager->resultsShowing();
        // The run ends on the results, or at a revive offer nobody will answer, unless the script goes on.
        const bool offerLeft = manager && manager->reviveOffered() && !useBot;
        if (cl.frames == 0 && manager && (manager->resultsShowing() || offerLeft) &&
            !script.HasAnythingFrom(frame + 1) && ++afterEnd > kFramesAfterEnd)
            break;
        // Around the level, without the bot, the run ends with the script.
        if (cl.frames == 0 && !manager && !useBot && !script.HasAnythingFrom(frame + 1)) break;
    }

    GameManager* manager = GameManager::Instance;
    const auto finish = [&](int exitCode) {
        engine.Quit();
        GameTrace::Close();
        if (recording.file) {
            engine::Input::SetRecorder(nullptr, nullptr);
            std::fclose(recording.file);
        }
        return exitCode;
    };
    if (!manager) {
        if (printed) return finish(0);
        const engine::Scene* scene = engine::SceneManager::GetActiveScene();
        std::printf("scene=%s result=none\n", scene ? scene->name().c_str() : "none");
        return finish(0);
    }
    if (manager->refused()) {
        std::printf("level=%d result=error reason=\"%s\"\n", manager->currentLevelId, manager->refusal().c_str());
        return finish(1);
    }
    if (!printed) PrintResults(*manager);
    return finish(0);
}

} // namespace app
