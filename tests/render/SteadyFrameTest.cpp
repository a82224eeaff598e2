// A steady frame of the level allocates nothing: the draw list and the renderer reuse their
// buffers from frame to frame. Counted with a replacement of the global allocator.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "engine/Screen.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "render/RenderFixture.h"

#include "common/AllocationCounter.h"

namespace {

TEST(SteadyFrameTest, BuildingAndDrawingTheLevelAllocateNothingOnceWarm) {
    if (!AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under a sanitizer";
    engine::Screen::SetSize(135, 240);
    engine::render::QualitySettings::Reset();
    rendertest::GlWindow gl(135, 240);
    engine::Engine engine;
    rendertest::LevelStage stage;
    rendertest::LoadScene("GameScene", [&] { stage.Build(true); });
    for (int i = 0; i < 120; ++i) {
        engine::GameObject& original = i % 6 == 0 ? *stage.bombTemplate : *stage.cubeTemplate;
        stage.Spawn(original, static_cast<float>(i % 5 - 2), 6.0f + static_cast<float>(i));
    }
    stage.ninja->GetComponent<engine::Animator>()->SetBool("PlayerRun", true);
    stage.ninja->transform().Find("Slash")->gameObject().GetComponent<engine::ParticleSystem>()->Play();

    engine::render::RenderList list;
    auto frame = [&](long& allocations) {
        engine.Step(1.0f / 60.0f);
        const long before = AllocationCounter::Total();
        list.Build(135, 240);
        if (gl.ok()) gl.renderer->Render(list, 135, 240);
        allocations += AllocationCounter::Total() - before;
    };
    long warmUp = 0, steady = 0;
    for (int i = 0; i < 3; ++i) frame(warmUp);
    for (int i = 0; i < 10; ++i) frame(steady);
    EXPECT_GT(warmUp, 0) << "the first frames do allocate (uploads, lists growing)";
    EXPECT_EQ(steady, 0) << (gl.ok() ? "with the GL renderer" : "draw list only: no GL context here");
}

} // namespace
