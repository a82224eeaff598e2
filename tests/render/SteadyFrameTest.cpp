// A steady frame of the level allocates nothing: the draw list and the renderer reuse their
// buffers from frame to frame. Counted with a replacement of the global allocator.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/render/RenderList.h"
#include "engine/render/Renderers.h"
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

// Pooled objects are made at a level's load, a batch at a time, and wait inactive; play shows
// more of them at once than were ever shown before. The renderer's list has room for them from
// the moment they are made.
TEST(SteadyFrameTest, ShowingMoreMeshesThanEverBeforeAllocatesNothing) {
    if (!AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under a sanitizer";
    engine::Engine engine;
    auto& lists = engine::render::Lists();
    const std::size_t shown = lists.meshes.size();
    const std::size_t batch = lists.meshes.capacity() + 100; // past any room the list had
    std::vector<engine::GameObject*> pool;
    for (int b = 0; b < 4; ++b) {
        for (std::size_t i = 0; i < batch; ++i) {
            engine::GameObject& object = engine::GameObject::Create("Cube");
            object.AddComponent<engine::render::MeshRenderer>();
            pool.push_back(&object);
        }
        engine.Step(1.0f / 60.0f); // started, as a pool's copies are before they go back
        for (std::size_t i = pool.size() - batch; i < pool.size(); ++i) pool[i]->SetActive(false);
    }
    engine.Step(1.0f / 60.0f);
    ASSERT_EQ(lists.meshes.size(), shown);
    const long before = AllocationCounter::Total();
    for (engine::GameObject* object : pool) object->SetActive(true);
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    EXPECT_EQ(lists.meshes.size(), shown + pool.size());
}

} // namespace
