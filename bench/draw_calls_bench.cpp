// Draw calls and frame cost of a dense stretch of the level: 200 cubes and 40 bombs on the
// track, the scenery, the runner with its blade and a swing's sparks. The reference is the same
// stretch with batching defeated (every target with a material of its own, so one draw each),
// measured in the same run: the figures printed are both draw counts and their ratio, and the
// benchmarks time both. Goal: at most 50 draw calls per frame.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/window/Window.h"
#include "scenes/GameSceneVisuals.h"

namespace {
using engine::GameObject;
constexpr int kWidth = 270;
constexpr int kHeight = 480;
constexpr int kGoal = 50;

// The level scene's objects as the game names them, dressed by the game's visuals.
struct DenseStretch {
    engine::Engine engine;
    std::vector<GameObject*> targets;

    explicit DenseStretch(bool batched) {
        engine::SceneManager::Register("GameScene", [this](engine::Scene&) { Build(); });
        engine::SceneManager::LoadScene("GameScene");
        if (!batched) Unbatch();
        for (int i = 0; i < 10; ++i) engine.Step(1.0f / 60.0f);
    }

    void Build() {
        GameObject& camera = GameObject::Create("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<engine::Camera>().farClipPlane = 600.0f;
        camera.AddComponent<engine::Animator>();
        camera.transform().SetPosition({0.0f, 5.6f, -12.9f});
        camera.transform().SetEulerAngles({13.6f, 0.0f, 0.0f});
        GameObject& player = GameObject::Create("Player");
        GameObject& ninja = GameObject::Create("Ninja", &player.transform());
        auto& anim = ninja.AddComponent<engine::Animator>();
        auto& slash = GameObject::Create("Slash", &ninja.transform()).AddComponent<engine::ParticleSystem>();
        GameObject::Create("WeaponHolder", &ninja.transform());
        GameObject& track = GameObject::Create("Track");
        GameObject& pool = GameObject::Create("Pool", &track.transform());
        GameObject& templates = GameObject::Create("Templates");
        templates.SetActive(false);
        GameObject& cube = GameObject::Create("Cube", &templates.transform());
        GameObject& bomb = GameObject::Create("Bomb", &templates.transform());
        GameObject::Create("LowerHull", &templates.transform());
        GameObject::Create("UpperHull", &templates.transform());
        scenes::AddGameSceneVisuals();

        // A dense stretch: rows 1.5 units apart over the first 60 units, 6 targets in 7 bombs.
        for (int i = 0; i < 240; ++i) {
            GameObject& copy = engine::Instantiate(i % 6 == 5 ? bomb : cube, &pool.transform());
            copy.transform().SetLocalScale(glm::vec3(1.3f));
            copy.transform().SetLocalPosition({static_cast<float>(i % 5 - 2), 0.66f, 4.0f + 0.25f * static_cast<float>(i)});
            targets.push_back(&copy);
        }
        anim.SetBool("PlayerRun", true);
        anim.Play("Attack", 1);
        slash.Play();
    }

    // Every target gets a material of its own: nothing can share a draw.
    void Unbatch() {
        for (GameObject* target : targets) {
            std::vector<engine::render::MeshRenderer*> renderers;
            target->GetComponentsInChildren(renderers, true);
            for (auto* r : renderers)
                for (auto& m : r->materials) m = std::make_shared<engine::render::Material>(*m);
        }
    }
};

struct Gl {
    std::unique_ptr<platform::window::Window> window;
    std::unique_ptr<platform::render::Renderer> renderer;
    Gl() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        platform::window::WindowConfig config;
        config.width = kWidth;
        config.height = kHeight;
        config.hidden = true;
        window = platform::window::Window::Open(config);
        if (window) renderer = platform::render::Renderer::Create();
    }
};
Gl* g_gl = nullptr;

platform::render::FrameStats DrawOnce(DenseStretch& stretch, engine::render::RenderList& list) {
    stretch.engine.Step(1.0f / 60.0f);
    list.Build(kWidth, kHeight);
    g_gl->renderer->Render(list, kWidth, kHeight);
    return g_gl->renderer->stats();
}

void BM_BuildDrawList(benchmark::State& state) {
    DenseStretch stretch(state.range(0) != 0);
    engine::render::RenderList list;
    for (auto _ : state) {
        list.Build(kWidth, kHeight);
        benchmark::DoNotOptimize(list.instances.data());
    }
    state.counters["batches"] = static_cast<double>(list.batchCount());
}
BENCHMARK(BM_BuildDrawList)->Arg(1)->Arg(0)->ArgName("batched")->Unit(benchmark::kMicrosecond);

void BM_DrawFrame(benchmark::State& state) {
    if (!g_gl || !g_gl->renderer) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    DenseStretch stretch(state.range(0) != 0);
    engine::render::RenderList list;
    platform::render::FrameStats stats;
    for (auto _ : state) {
        stats = DrawOnce(stretch, list);
        std::vector<std::uint8_t> pixel;
        g_gl->renderer->ReadPixels(1, 1, pixel); // waits for the frame to finish
    }
    state.counters["draws"] = stats.drawCalls;
}
BENCHMARK(BM_DrawFrame)->Arg(1)->Arg(0)->ArgName("batched")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    engine::Screen::SetSize(kWidth, kHeight);
    engine::render::QualitySettings::Reset();
    Gl gl;
    g_gl = &gl;
    if (gl.renderer) {
        engine::render::RenderList list;
        platform::render::FrameStats batched, unbatched;
        {
            DenseStretch stretch(true);
            batched = DrawOnce(stretch, list);
        }
        {
            DenseStretch stretch(false);
            unbatched = DrawOnce(stretch, list);
        }
        std::printf("draw calls per frame, dense stretch (240 targets): %d (scene %d, post %d), goal <= %d: %s\n",
                    batched.drawCalls, batched.sceneDrawCalls, batched.postDrawCalls, kGoal,
                    batched.drawCalls <= kGoal ? "met" : "MISSED");
        std::printf("reference without batching: %d draw calls; batching saves %.1fx\n", unbatched.drawCalls,
                    static_cast<double>(unbatched.drawCalls) / std::max(batched.drawCalls, 1));
        std::printf("instances %d, triangles %ld\n", batched.instances, batched.triangles);
    } else {
        std::printf("draw calls per frame: not measured, no GL ES 3 context on this machine\n");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
