// Slicing in the level scene: a caught cube is cut once, its halves fly off on their own and
// come back to their pools; the hit sounds have a fixed set of voices.
#include "LevelFixture.h"

#include <algorithm>

#include "engine/physics/RigidBody.h"
#include "engine/render/Renderers.h"
#include "gameplay/DestroyMe.h"
#include "gameplay/Pool.h"
#include "gameplay/SliceController.h"
#include "gameplay/TargetController.h"
#include "scenes/StageMaterials.h"

namespace gameplaytest {
namespace {

// Fragments and cubes are pooled, so these tests tell a flying half from a free one by whether its
// object is active.
class SliceLevelTest : public LevelFixture {
protected:
    // Walks the pools by name and skips empty references. The result is a snapshot: it must be
    // asked for again after a cut or after stepping.
    static std::vector<engine::GameObject*> Flying(std::string_view pool) {
        std::vector<engine::GameObject*> out;
        for (const PoolPart& part : PoolManager::pools)
            if (part.name == pool)
                for (const auto& ref : part.ferula->objects)
                    if (ref && ref->gameObject().activeSelf()) out.push_back(&ref->gameObject());
        return out;
    }
    // A cube handed out by its pool and through its first frame.
    engine::GameObject& FreshCube() {
        engine::GameObject* cube = PoolManager::GetObject("Cube", {0, 1, 20}, glm::quat(1, 0, 0, 0));
        EXPECT_NE(cube, nullptr);
        Steps(1);
        return *cube;
    }
};

TEST_F(SliceLevelTest, TheWarmUpCutsOnceWithEveryPlaneAndEachFragmentHasAMeshOfItsOwn) {
    // Loading alone runs the warm-up: one cut for each of the four planes leaves four lower and
    // four upper halves active.
    Load({Note(0, 60)});
    EXPECT_EQ(Flying("LowerHull").size(), 4u);
    EXPECT_EQ(Flying("UpperHull").size(), 4u);
    std::vector<const engine::render::Mesh*> meshes;
    for (const PoolPart& part : PoolManager::pools)
        if (part.name == "LowerHull" || part.name == "UpperHull")
            for (const auto& ref : part.ferula->objects)
                meshes.push_back(ref->GetComponent<engine::render::MeshFilter>()->mesh.get());
    // Sorting puts equal pointers side by side, so unique returns the end only if no two fragments
    // share a mesh. With a shared mesh, filling one fragment would change the shape of another.
    std::sort(meshes.begin(), meshes.end());
    EXPECT_EQ(std::unique(meshes.begin(), meshes.end()), meshes.end());
}

TEST_F(SliceLevelTest, ACubeIsCutOnceHowEverOftenItIsDisposedAndShowsItsSolidAgainWhenReused) {
    Load({Note(0, 60)});
    // Eleven seconds outlast the warm-up's fragments. Without this wait the counts of one half per
    // pool below would include them.
    Steps(11 * 60); // the warm-up's fragments are back
    ASSERT_TRUE(Flying("LowerHull").empty());
    engine::GameObject& cube = FreshCube();
    auto& target = *cube.GetComponent<TargetController>();
    int kills = 0;
    target.Kill.Subscribe([&] { ++kills; });
    target.Dispose();
    // The second call must change nothing: no further Kill and no second pair of halves.
    target.Dispose();
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(cube.activeSelf());
    const auto lower = Flying("LowerHull");
    const auto upper = Flying("UpperHull");
    ASSERT_EQ(lower.size(), 1u);
    ASSERT_EQ(upper.size(), 1u);
    // Off the track, at the cube, with the cube's cut material on the cut faces.
    EXPECT_EQ(lower[0]->transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(lower[0]->transform().position(), cube.transform().position()), 0.0f, 1e-4f);
    const auto* renderer = lower[0]->GetComponent<engine::render::MeshRenderer>();
    // The first material belongs to the cube's own surface and the second to the sub-mesh of cut
    // faces.
    ASSERT_EQ(renderer->materials.size(), 2u);
    EXPECT_EQ(renderer->materials[1], scenes::visuals::CubeInsideMaterial());

    // Out of the pool again: resolvable once more, with its solid shown.
    cube.GetComponent<SliceController>()->solidMesh->SetActive(false);
    engine::GameObject* again = PoolManager::GetObject("Cube", {0, 1, 20}, glm::quat(1, 0, 0, 0));
    // The pool hands out the same cube again, so both checks below are about state cleared on
    // reuse: the resolved flag, and the solid that was hidden by hand.
    ASSERT_EQ(again, &cube);
    EXPECT_FALSE(target.resolved);
    EXPECT_TRUE(cube.GetComponent<SliceController>()->solidMesh->activeSelf());
}

TEST_F(SliceLevelTest, AnUnknownPlaneCutsNothing) {
    Load({Note(0, 60)});
    auto& slicer = *FreshCube().GetComponent<SliceController>();
    // The warm-up's halves are still flying here, so the test compares with a count taken
    // beforehand instead of with zero.
    const std::size_t before = Flying("LowerHull").size();
    // Planes run from 0 to 3, so 4 and -1 are the nearest values outside on either side.
    slicer.Slice(4);
    slicer.Slice(-1);
    EXPECT_EQ(Flying("LowerHull").size(), before);
}

TEST_F(SliceLevelTest, PushRangesComeFromTheTuningInEitherOrder) {
    struct Case {
        bool stored;
        // The first case expects the built-in range. The second stores 0.5 as minimum and 0.2 as
        // maximum and expects them swapped into 0.2 to 0.5.
        float xMin, xMax;
    } cases[] = {{false, 0.36f, 0.43f}, {true, 0.2f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Clears what an earlier case stored. The values must be in place before Load, so that the
        // new controller finds them.
        engine::PlayerPrefs::DeleteAll();
        if (c.stored) {
            engine::PlayerPrefs::SetFloat("SLICE_X_MIN", 0.5f);
            engine::PlayerPrefs::SetFloat("SLICE_X_MAX", 0.2f);
        }
        Load({Note(0, 60)});
        auto& slicer = *FreshCube().GetComponent<SliceController>();
        EXPECT_FLOAT_EQ(slicer.sliceX_min, c.xMin);
        EXPECT_FLOAT_EQ(slicer.sliceX_max, c.xMax);
        // No case stores a strength range, so it keeps its built-in limits in both.
        EXPECT_FLOAT_EQ(slicer.sliceV_min, 35.5f);
        EXPECT_FLOAT_EQ(slicer.sliceV_max, 45.0f);
    }
}

TEST_F(SliceLevelTest, TheHalvesPartSidewaysRiseAndSpinOppositeWaysWithAStrengthInItsRange) {
    Load({Note(0, 60)});
    Steps(11 * 60);
    auto& slicer = *FreshCube().GetComponent<SliceController>();
    // Both start outside the possible strengths, so the first cut replaces them.
    float lowest = 1e9f, highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        // Forty cuts use each of the four planes ten times.
        slicer.Slice(i % 4);
        // The newest pair: the fragments taken first are the free ones earliest in the pool.
        engine::GameObject* lower = nullptr;
        engine::GameObject* upper = nullptr;
        // No frame passes inside the loop, so a timer of 0 marks a half that was just cut. Earlier
        // pairs are already back in their pools and inactive.
        for (engine::GameObject* f : Flying("LowerHull"))
            if (f->GetComponent<engine::physics::RigidBody>()->velocity != glm::vec3(0.0f) &&
                f->GetComponent<DestroyMe>()->timer == 0.0f)
                lower = f;
        for (engine::GameObject* f : Flying("UpperHull"))
            if (f->GetComponent<DestroyMe>()->timer == 0.0f) upper = f;
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(upper, nullptr);
        const auto& a = *lower->GetComponent<engine::physics::RigidBody>();
        const auto& b = *upper->GetComponent<engine::physics::RigidBody>();
        // Forward speed is 0.7 of the push strength, so dividing gives the strength back: a z
        // speed of 28 means 40, within 35.5 to 45.
        const float v = a.velocity.z / 0.7f;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        EXPECT_NEAR(b.velocity.z, a.velocity.z, 1e-4f);
        EXPECT_LT(a.velocity.x, 0.0f);
        EXPECT_NEAR(b.velocity.x, -a.velocity.x, 1e-4f);
        EXPECT_GT(a.velocity.y, 0.0f);
        EXPECT_EQ(b.angularVelocity, -a.angularVelocity);
        EXPECT_FLOAT_EQ(glm::length(a.angularVelocity), 1.0f);
        // Retire this pair so that the next cut takes fresh fragments.
        lower->GetComponent<PoolObject>()->ReturnToPool();
        upper->GetComponent<PoolObject>()->ReturnToPool();
    }
    EXPECT_GE(lowest, 35.5f - 1e-3f);
    EXPECT_LE(highest, 45.0f + 1e-3f);
    // Strictly smaller, so a strength that came out the same for each cut would fail.
    EXPECT_LT(lowest, highest);
}

TEST_F(SliceLevelTest, AFlyingFragmentIsNotHandedOutUntilItsTimeIsUp) {
    Load({Note(0, 60)});
    Steps(11 * 60);
    FreshCube().GetComponent<TargetController>()->Dispose();
    engine::GameObject* flying = Flying("LowerHull").at(0);
    auto& life = *flying->GetComponent<DestroyMe>();
    // Shortens the life to one second. After 30 frames half of it is left; the 35 that follow
    // bring the total to 65 and end it.
    life.deathtimer = 1.0f;
    const glm::vec3 start = flying->transform().position();
    Steps(30);
    EXPECT_TRUE(flying->activeSelf());
    EXPECT_GT(glm::distance(flying->transform().position(), start), 1.0f); // it flies
    // Asking the pool while the half is in the air must yield some other object, or the flying one
    // would jump to a new place.
    EXPECT_NE(PoolManager::GetObject("LowerHull", glm::vec3(0.0f), glm::quat(1, 0, 0, 0)), flying);
    Steps(35);
    EXPECT_FALSE(flying->activeSelf());
    // The timer is back at 0 on return, so the next use gets a full life.
    EXPECT_EQ(life.timer, 0.0f);
}

TEST_F(SliceLevelTest, AHitThatFindsEveryVoiceBusyIsDropped) {
    GameManager& gm = Load({Note(0, 60)});
    ASSERT_FALSE(gm._soundPool.empty());
    SoundPool& pool = *gm._soundPool[0];
    ASSERT_EQ(pool.Sources.size(), 10u);
    for (const auto& source : pool.Sources) EXPECT_FLOAT_EQ(source->volume, 0.45f);
    // No frame is stepped between the hits, so none of the ten voices can become free and the
    // eleventh hit finds them all busy. A dropped hit is not added to playCount.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(pool.Play()) << i;
    EXPECT_FALSE(pool.Play());
    EXPECT_EQ(pool.playCount(), 10);
}

} // namespace
} // namespace gameplaytest
