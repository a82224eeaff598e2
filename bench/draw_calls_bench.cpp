// Draw calls and frame time of the level scene as the player sees it: the real "GameScene" with
// its UI, a few seconds into a dense level (cubes and bombs on the track, slices falling, the
// runner swinging, the scenery and the stage effects), drawn at every quality preset into an
// off-screen window of 1080 x 1920.
//
// Prints, per preset, the draw calls of one frame (scene, post-processing, UI) against the goal
// of 40, then the milliseconds per frame over the measured frames (median and slowest, with the
// first frame, which uploads everything, apart) and the ratio of each preset's median to the one
// below it (goal: at most 1.3x, and no frame over 100 ms). The frames are drawn back to back with
// no frame limiter: the time is the game's step, the draw and the swap.
//
// Flags (before google-benchmark's own): --frames N measured frames per preset (default 30),
// --size WxH (default 1080x1920), --batches to list each preset's draws, --no-times to count only,
// --preset N to measure that preset alone, --screenshots DIR to write each preset's counted frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/UiBridge.h"
#include "engine/ui/Font.h"
#include "gameplay/GameManager.h"
#include "engine/GameObject.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Renderer.h"
#include "platform/text/GlyphAtlas.h"
#include "platform/window/Window.h"
#include "scenes/GameScene.h"

namespace {
using engine::render::QualitySettings;
constexpr int kGoal = 40;
constexpr double kStepRatioGoal = 1.3;
constexpr double kSlowestFrameGoalMs = 100.0;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesIntoTheLevel = 300; // five seconds: the track is full and slices are falling

std::string g_screenshots; // where to write the counted frame of each preset, if anywhere
int g_width = 1080;
int g_height = 1920;

// A row every quarter beat: cubes in the three middle lanes in turn, a bomb on an outer lane
// every third row, so the track is dense and the runner standing in the middle survives.
LevelData DenseLevel() {
    LevelData level;
    level.id = 0;
    level.name = "Bench";
    level.bpm = 120;
    for (int row = 0; row < 2000; ++row) {
        NoteData cube;
        cube.ticks = 96 + row * 24;
        cube.midi = 1 + row % 3;
        cube.velocity = 0.9f;
        level.notes.push_back(cube);
        if (row % 3 == 0) {
            NoteData bomb = cube;
            bomb.midi = (row / 3) % 2 == 0 ? 0 : 4;
            bomb.velocity = 0.2f;
            level.notes.push_back(bomb);
        }
    }
    return level;
}

// The level scene at one preset, played up to the stretch that is measured.
struct LevelInPlay {
    engine::Engine engine;

    explicit LevelInPlay(int preset) {
        engine::PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        engine::PlayerPrefs::SetInt(Prefs::PREFS_QUALITY_LEVEL_I, preset);
        engine::Input::Reset();
        QualitySettings::Reset();
        platform::AudioSystem::Instance().Bind(engine);
        Levels levels;
        levels.levels.push_back(DenseLevel());
        JsonHandler::GetInstance().Reset();
        JsonHandler::GetInstance().SetData(std::move(levels));
        scenes::RegisterGameScene();
        engine::SceneManager::LoadScene(scenes::kGameScene);
        // The measured frames are slow on a software renderer: keep the adaptive quality from
        // stepping the preset while they run.
        for (engine::GameObject* root : engine.FindRoots(*engine::SceneManager::GetActiveScene()))
            if (root->name() == "PerfManager") root->SetActive(false);
        engine::Input::PointerDown({static_cast<float>(g_width) * 0.5f, static_cast<float>(g_height) * 0.3f});
        for (int i = 0; i < kFramesIntoTheLevel; ++i) engine.Step(kFrame);
    }
    ~LevelInPlay() { JsonHandler::GetInstance().Reset(); }
};

struct Gl {
    std::unique_ptr<platform::window::Window> window;
    std::unique_ptr<platform::render::Renderer> renderer;
    platform::text::GlyphAtlas atlas;
    bool fonts = false;
    Gl() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::window::WindowConfig config;
        config.width = g_width;
        config.height = g_height;
        config.hidden = true;
        config.vsync = false;
        window = platform::window::Window::Open(config);
        if (window) renderer = platform::render::Renderer::Create();
        fonts = atlas.LoadFace(engine::ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont);
        static_cast<void>(atlas.LoadFace(engine::ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont)); // bold stands in
        engine::ui::Fonts::Install(&atlas);
    }
    ~Gl() { engine::ui::Fonts::Install(nullptr); }
};

// One frame as the game's frame driver makes it: step, scene, UI, swap.
struct FrameMaker {
    Gl& gl;
    engine::render::RenderList list;
    engine::render::UiBridge bridge;
    engine::render::UiDrawList ui;
    platform::render::FrameStats stats;

    void Draw(LevelInPlay& level, const std::string& screenshot = "") {
        level.engine.Step(kFrame);
        list.Build(g_width, g_height);
        gl.renderer->Render(list, g_width, g_height);
        ui.Clear();
        bridge.Build(ui);
        gl.renderer->RenderUi(ui, g_width, g_height);
        stats = gl.renderer->stats();
        std::vector<std::uint8_t> pixels;
        if (!screenshot.empty()) {
            if (!gl.renderer->ReadPixels(g_width, g_height, pixels) ||
                !platform::render::WritePng(screenshot, g_width, g_height, pixels))
                std::printf("Can't write the screenshot '%s'\n", screenshot.c_str());
        } else {
            static_cast<void>(gl.renderer->ReadPixels(1, 1, pixels)); // waits for the frame to finish
        }
        gl.window->SwapBuffers();
    }
};

void PrintBatches(const engine::render::RenderList& list, const engine::render::UiDrawList& ui) {
    auto print = [](const char* kind, const std::vector<engine::render::DrawBatch>& batches) {
        for (const auto& b : batches)
            std::printf("    %-11s %-14s sub %d  %-14s x%u\n", kind, b.mesh ? b.mesh->name.c_str() : "-", b.subMesh,
                        b.material->name.c_str(), b.count);
    };
    print("opaque", list.opaque);
    print("transparent", list.transparent);
    print("particles", list.particles);
    for (const auto& c : ui.commands)
        std::printf("    ui          %-14s %u triangles\n", c.texture ? c.texture->name.c_str() : "white", c.indexCount / 3);
}

struct PresetResult {
    platform::render::FrameStats stats;
    std::size_t opaque = 0, transparent = 0, particles = 0, uiCommands = 0;
    double firstMs = 0, medianMs = 0, slowestMs = 0;
    bool inPlay = false;
};

PresetResult Measure(Gl& gl, int preset, int frames, bool batches) {
    PresetResult result;
    LevelInPlay level(preset);
    FrameMaker maker{gl};
    const auto began = std::chrono::steady_clock::now();
    maker.Draw(level);
    result.firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    const std::string shot =
        g_screenshots.empty() ? "" : g_screenshots + "/level-" + QualitySettings::Preset(preset).name + ".png";
    maker.Draw(level, shot); // the counted frame: everything uploaded
    result.stats = maker.stats;

    result.opaque = maker.list.opaque.size();
    result.transparent = maker.list.transparent.size();
    result.particles = maker.list.particles.size();
    result.uiCommands = maker.ui.commands.size();
    if (batches) {
        std::printf("  %s:\n", QualitySettings::Preset(preset).name.c_str());
        PrintBatches(maker.list, maker.ui);
    }
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        maker.Draw(level);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        result.medianMs = times[times.size() / 2];
        result.slowestMs = times.back();
    }
    result.inPlay = GameManager::Instance && !GameManager::Instance->gameEnd && GameManager::Instance->score > 0;
    return result;
}

// Building the level's draw list, CPU only, at the top preset.
void BM_BuildDrawList(benchmark::State& state) {
    LevelInPlay level(QualitySettings::kLevelCount - 1);
    engine::render::RenderList list;
    for (auto _ : state) {
        list.Build(g_width, g_height);
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["batches"] = static_cast<double>(list.batchCount());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    int frames = 30, only = -1;
    bool batches = false, times = true;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(0, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &g_width, &g_height);
        else if (!std::strcmp(argv[i], "--batches")) batches = true;
        else if (!std::strcmp(argv[i], "--no-times")) times = false;
        else if (!std::strcmp(argv[i], "--preset") && i + 1 < argc) only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshots") && i + 1 < argc) g_screenshots = argv[++i];
        else rest.push_back(argv[i]);
    }
    if (!times) frames = 0;
    engine::Screen::SetSize(g_width, g_height);
    Gl gl;
    if (!gl.renderer) {
        std::printf("draw calls per frame: not measured, no GL ES 3 context on this machine\n");
    } else {
        if (!gl.fonts) std::printf("warning: no font on this machine, the UI draws without its text\n");
        std::printf("level scene with its UI at %dx%d, %d frames measured per preset, no frame limiter\n", g_width,
                    g_height, frames);
        PresetResult results[QualitySettings::kLevelCount];
        for (int preset = 0; preset < QualitySettings::kLevelCount; ++preset)
            if (only < 0 || only == preset) results[preset] = Measure(gl, preset, frames, batches);

        std::printf("\n%-7s %6s %6s %5s %4s  %7s %7s %9s  %s\n", "preset", "draws", "scene", "post", "ui", "opaque",
                    "blended", "particles", "goal");
        bool met = true;
        for (int preset = 0; preset < QualitySettings::kLevelCount; ++preset) {
            const PresetResult& r = results[preset];
            if (only >= 0 && only != preset) continue;
            met = met && r.stats.drawCalls <= kGoal;
            std::printf("%-7s %6d %6d %5d %4d  %7zu %7zu %9zu  %s%s\n", QualitySettings::Preset(preset).name.c_str(),
                        r.stats.drawCalls, r.stats.sceneDrawCalls, r.stats.postDrawCalls, r.stats.uiDrawCalls, r.opaque,
                        r.transparent, r.particles, r.stats.drawCalls <= kGoal ? "met" : "MISSED",
                        r.inPlay ? "" : " (the level was not in play)");
        }
        std::printf("draw calls, goal <= %d at every preset: %s\n", kGoal, met ? "met" : "MISSED");

        if (frames > 0) {
            std::printf("\n%-7s %10s %10s %10s %13s\n", "preset", "median ms", "slowest ms", "first ms", "x the one below");
            bool ratiosMet = true, slowestMet = true;
            for (int preset = 0; preset < QualitySettings::kLevelCount; ++preset) {
                const PresetResult& r = results[preset];
                if (only >= 0 && only != preset) continue;
                slowestMet = slowestMet && r.slowestMs <= kSlowestFrameGoalMs;
                char ratio[32] = "-";
                if (preset > 0 && only < 0) {
                    const double x = r.medianMs / std::max(results[preset - 1].medianMs, 1e-6);
                    ratiosMet = ratiosMet && x <= kStepRatioGoal;
                    std::snprintf(ratio, sizeof ratio, "%.2fx", x);
                }
                std::printf("%-7s %10.1f %10.1f %10.1f %13s\n", QualitySettings::Preset(preset).name.c_str(), r.medianMs,
                            r.slowestMs, r.firstMs, ratio);
            }
            std::printf("each preset at most %.1fx the one below: %s; no measured frame over %.0f ms: %s\n",
                        kStepRatioGoal, ratiosMet ? "met" : "MISSED", kSlowestFrameGoalMs, slowestMet ? "met" : "MISSED");
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
