// The level's look on the level scene's objects: what gets dressed, and the procedural clips
// of the runner and the camera as the game's animator states drive them.
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shapes.h"
#include "render/RenderFixture.h"
#include "gameplay/FX_respawn.h"
#include "scenes/CameraShake.h"
#include "scenes/GameSceneVisuals.h"
#include "scenes/RunnerRig.h"
#include "scenes/StageDressing.h"
#include "scenes/StageMaterials.h"
#include "scenes/StageMeshes.h"
#include "scenes/StagePalette.h"
#include "scenes/TrackScroller.h"

namespace {
using engine::GameObject;
using namespace engine::render;
using scenes::visuals::CameraShake;
using scenes::visuals::RunnerRig;

// All timing below is in frames of this length: 60 steps are one second of animation.
constexpr float kFrame = 1.0f / 60.0f;

// Loads the fully dressed level for each test and keeps pointers to the animators, the runner's
// rig and the camera's offset. Tests set animator states, step the engine, and read the resulting
// pose or offset, so no GL window is needed.
class VisualsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderSettings::Reset();
        // Empties the log first, so the failures a test reads later come from loading this scene.
        LogCapture::Take();
        rendertest::LoadScene("GameScene", [this] { stage.Build(true); });
        // Looked up only after loading, since the builder makes the objects. The rig and the
        // offset come from the dressing, and the first test checks that they are there.
        anim = stage.ninja->GetComponent<engine::Animator>();
        rig = stage.ninja->GetComponent<RunnerRig>();
        cameraAnim = stage.camera->GetComponent<engine::Animator>();
        offset = stage.camera->GetComponent<CameraOffset>();
    }
    void TearDown() override { RenderSettings::Reset(); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    glm::vec3 Joint(RunnerRig::Joint j) const { return rig->pose().euler[j]; }

    engine::Engine engine;
    rendertest::LevelStage stage;
    engine::Animator* anim = nullptr;
    engine::Animator* cameraAnim = nullptr;
    RunnerRig* rig = nullptr;
    CameraOffset* offset = nullptr;
};

TEST_F(VisualsTest, TheLevelsObjectsAreDressedAndPooledTargetsShareTheirLooks) {
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_EQ(stage.camera->GetComponent<engine::Camera>()->backgroundColor, scenes::visuals::BackgroundColor());
    EXPECT_NE(stage.camera->GetComponent<PostProcessLayer>(), nullptr);
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(offset, nullptr);

    GameObject& a = stage.Spawn(*stage.cubeTemplate, -1, 5);
    GameObject& b = stage.Spawn(*stage.cubeTemplate, 1, 9);
    engine::Transform* solidA = a.transform().Find(scenes::visuals::kSolidMeshName);
    engine::Transform* solidB = b.transform().Find(scenes::visuals::kSolidMeshName);
    ASSERT_TRUE(solidA && solidB) << "the slicer cuts the cube's solid mesh child";
    // Pointers are compared, not contents: every pooled copy has to refer to the one cube mesh
    // instead of holding its own.
    EXPECT_EQ(solidA->gameObject().GetComponent<MeshFilter>()->mesh, scenes::visuals::CubeMesh());
    EXPECT_EQ(solidB->gameObject().GetComponent<MeshFilter>()->mesh, scenes::visuals::CubeMesh());
    EXPECT_NE(scenes::visuals::CubeInsideMaterial(), scenes::visuals::CubeMaterial());

    GameObject& bomb = stage.Spawn(*stage.bombTemplate, 0, 7);
    const auto* bombRenderer = bomb.GetComponent<MeshRenderer>();
    ASSERT_NE(bombRenderer, nullptr);
    EXPECT_EQ(bombRenderer->materials.size(), 2u) << "body and glowing parts";
    EXPECT_NE(bombRenderer->materials[0], scenes::visuals::CubeMaterial());

    for (const char* hull : {"LowerHull", "UpperHull"}) {
        // The hulls are siblings of the cube template, so they are reached through its parent.
        const engine::Transform* t = stage.cubeTemplate->transform().parent()->Find(hull);
        ASSERT_NE(t, nullptr);
        const auto* renderer = t->gameObject().GetComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << hull;
        // The last material of a hull is the one for the cut face, and it has to be the cube's
        // inside.
        EXPECT_EQ(renderer->materials.back(), scenes::visuals::CubeInsideMaterial()) << hull;
    }
}

// Does not use the fixture, which would build the very objects that have to be missing here.
TEST(VisualsWithoutTheLevel, MissingObjectsAreLoggedAndSkipped) {
    engine::Engine engine;
    LogCapture::Take();
    rendertest::LoadScene("Empty", [] { scenes::AddGameSceneVisuals(); });
    engine.Step(kFrame);
    const auto failures = LogCapture::TakeFailures();
    EXPECT_GE(failures.size(), 5u);
    bool namesTheRunner = false;
    // It is enough that one of the logged lines names the path of the runner.
    for (const auto& line : failures) namesTheRunner |= line.find("Player/Ninja") != std::string::npos;
    EXPECT_TRUE(namesTheRunner);
    // There is no TearDown here, so the global settings are put back by hand.
    RenderSettings::Reset();
}

TEST_F(VisualsTest, RunningSwingsTheLegsInTurn) {
    anim->SetBool("PlayerRun", true);
    // A third of a second for the change from standing to running to pass before the angles are
    // sampled.
    Steps(20);
    float lowest = 1e9f, highest = -1e9f;
    bool opposite = true;
    for (int i = 0; i < 40; ++i) {
        Steps(1);
        const float left = Joint(RunnerRig::ThighL).x, right = Joint(RunnerRig::ThighR).x;
        lowest = std::min(lowest, left);
        highest = std::max(highest, left);
        // The thighs swing around -8 degrees, so 8 is added to centre them. With left at 20 and
        // right at -36 the values are 28 and -28, and their negative product means opposite sides.
        // Within 15 degrees of the centre the legs pass each other and the sign says little, so
        // those frames are left out.
        if (std::abs(left + 8.0f) > 15.0f) opposite = opposite && (left + 8.0f) * (right + 8.0f) < 0.0f;
    }
    EXPECT_GT(highest - lowest, 50.0f) << "the left thigh swings through a wide arc";
    EXPECT_TRUE(opposite) << "while one leg is forward the other is back";

    anim->SetBool("PlayerRun", false);
    Steps(40);
    EXPECT_LT(std::abs(Joint(RunnerRig::ThighL).x - Joint(RunnerRig::ThighR).x), 20.0f) << "standing again";
}

TEST_F(VisualsTest, SwingsCutAcrossInOppositeDirectionsAndTheBladeFollowsTheHand) {
    anim->SetBool("PlayerRun", true);
    Steps(10);
    struct Case {
        const char* state;
        // Multiplying by the sign turns both sweeps positive. For Attack, going from 40 to -40
        // gives -80 * -1 = 80, above the 60 asked for, while a sweep the wrong way comes out
        // negative.
        float sign; // which way the arm sweeps
    };
    for (const Case& c : {Case{"Attack", -1.0f}, Case{"AttackInverse", 1.0f}}) {
        anim->Play(c.state, 1);
        // The angle is read 3 and then 15 frames after the start, both while the swing is going
        // on.
        Steps(3);
        const float early = Joint(RunnerRig::ShoulderR).y;
        Steps(12);
        const float late = Joint(RunnerRig::ShoulderR).y;
        EXPECT_GT((late - early) * c.sign, 60.0f) << c.state;
        // World positions are compared, because the holder hangs under the ninja and the wrist
        // belongs to the rig.
        const engine::Transform& holder = stage.ninja->transform().Find("WeaponHolder")->gameObject().transform();
        const engine::Transform& wrist = rig->joints[RunnerRig::WristR]->transform();
        EXPECT_LT(glm::length(holder.position() - wrist.position()), 1e-4f) << c.state;
        // Half a second more lets the arm return, which also gives the next case a clean start.
        Steps(30);
        EXPECT_LT(std::abs(Joint(RunnerRig::ShoulderR).y), 5.0f) << "back to running after " << c.state;
    }
}

TEST_F(VisualsTest, FailKneelsWhateverTheRunFlagSaysAndIdleStandsUp) {
    // Measured before any step, as the height that kneeling is compared with and that Idle has to
    // return to.
    const float standing = rig->joints[RunnerRig::Root]->transform().position().y;
    // The run flag stays set during the fail, to show that the Fail state wins over it.
    anim->SetBool("PlayerRun", true);
    anim->Play("Fail", 0);
    Steps(60);
    EXPECT_LT(rig->joints[RunnerRig::Root]->transform().position().y, standing - 0.3f);
    EXPECT_GT(Joint(RunnerRig::KneeL).x, 80.0f);
    // The swing is on layer 1 and the fail on layer 0, so the rig has to hold back the swing
    // itself while the runner is down.
    anim->Play("Attack", 1);
    Steps(5);
    EXPECT_LT(std::abs(Joint(RunnerRig::ShoulderR).y), 1.0f) << "no swings while down";
    // The flag is cleared along with the change to Idle, so that the runner ends up standing and
    // not running.
    anim->SetBool("PlayerRun", false);
    anim->Play("Idle", 0);
    Steps(60);
    EXPECT_NEAR(rig->joints[RunnerRig::Root]->transform().position().y, standing, 0.05f);
}

TEST_F(VisualsTest, CameraClipsTakeTheirTriggersAndShakeOnlyTheView) {
    const glm::vec3 placed = stage.camera->transform().position();
    for (const char* trigger : {"shake1", "shake2", "failed"}) {
        cameraAnim->SetTrigger(trigger);
        Steps(4);
        EXPECT_FALSE(cameraAnim->IsTriggerSet(trigger)) << trigger << " is consumed";
        EXPECT_GT(glm::length(offset->position) + glm::length(offset->eulerDegrees), 1e-3f) << trigger;
        // The shake lives in CameraOffset, so the camera's own transform has to stay exactly where
        // it was placed, with no tolerance.
        EXPECT_EQ(stage.camera->transform().position(), placed) << trigger;
        // A little over a second. The offset then has to be exactly zero, which leaves no drift
        // behind and lets the next trigger start from rest.
        Steps(70);
        EXPECT_EQ(offset->position, glm::vec3(0.0f)) << trigger << " settles";
        EXPECT_EQ(offset->eulerDegrees, glm::vec3(0.0f)) << trigger << " settles";
    }
}

TEST_F(VisualsTest, ADisabledCameraAnimatorKeepsItsTriggerAndDoesNotShake) {
    cameraAnim->SetEnabled(false);
    cameraAnim->SetTrigger("shake1");
    Steps(5);
    // The trigger is consumed only by an animator that runs. While it is disabled, the trigger
    // stays set and no clip moves the view.
    EXPECT_TRUE(cameraAnim->IsTriggerSet("shake1"));
    EXPECT_EQ(offset->position, glm::vec3(0.0f));
}

TEST_F(VisualsTest, FloorAndSceneryMoveWithTheTrackAndStayAhead) {
    auto* surface = engine::FindObjectOfType<scenes::visuals::TrackScroller>();
    ASSERT_TRUE(surface);
    // One step first, so that the offset read next already belongs to the track's starting place
    // at z 10.
    Steps(1);
    const float before = surface->material->uvOffset.y;
    stage.track->transform().SetPosition({0, 0, 9.0f}); // one unit of scrolling
    Steps(1);
    // Moving by one unit shifts the texture by one part in stripeLength, so the stripes keep pace
    // with the objects riding on the track.
    EXPECT_NEAR(surface->material->uvOffset.y - before, 1.0f / surface->stripeLength, 1e-4f);

    const auto pieces = engine::FindObjectsOfType<FX_respawn>();
    ASSERT_GE(pieces.size(), 70u) << "pillars and arches";
    for (FX_respawn* piece : pieces)
        EXPECT_EQ(piece->transform().parent()->parent(), &stage.track->transform()) << "rides on the track";
    // Scrolled on by a frame's worth at a time, and by far jumps: every piece stays ahead of
    // the avatar, and none is lost.
    float z = 9.0f;
    // The track's position carries on from round to round. Steps of 0.5 cover 20 units in 40 moves
    // and the last round covers 49380, so both smooth scrolling and jumps are tried.
    for (float step : {0.5f, 0.5f, 7.0f, 100.0f, 1234.5f}) {
        for (int i = 0; i < 40; ++i) {
            z -= step;
            stage.track->transform().SetPosition({0, 0, z});
            Steps(1);
            for (FX_respawn* piece : pieces) {
                const float pz = piece->transform().position().z;
                // Checked in world space after every single move, so a piece may not be behind the
                // avatar or beyond the far end even for one frame.
                ASSERT_GT(pz, FX_respawn::kPassedZ) << "step " << step;
                ASSERT_LE(pz, FX_respawn::kFarZ + 1e-3f) << "step " << step;
            }
        }
    }
}

// The bomb's glow, the pillars' bands and the blade's edge are joined on this way, each drawn
// with a material of its own.
TEST(StageMeshesTest, AJoinedPartIsASubMeshOverItsOwnVertices) {
    Mesh body("Body");
    shapes::AddBox(body, glm::mat4(1.0f), glm::vec3(1.0f), glm::vec4(1.0f));
    Mesh part("Part");
    shapes::AddPlane(part, scenes::visuals::At({0.0f, 2.0f, 0.0f}), {1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    // Counted before joining, because AppendSubMesh makes the body's own arrays longer.
    const std::size_t bodyVertices = body.positions.size();
    const std::size_t bodyIndices = body.indices.size();
    scenes::visuals::AppendSubMesh(body, part);

    ASSERT_EQ(body.subMeshCount(), 2);
    EXPECT_EQ(body.subMesh(0).indexCount, bodyIndices) << "the body keeps its triangles";
    const SubMesh joined = body.subMesh(1);
    ASSERT_EQ(joined.indexCount, part.indices.size());
    for (std::uint32_t i = 0; i < joined.indexCount; ++i) {
        // The part's indices have to be shifted past the body's vertices. With 24 vertices in the
        // body, for example, they would have to be 24 or more. Position and colour are then
        // compared through both index lists, so the triangles must also keep their order.
        const std::uint32_t index = body.indices[joined.firstIndex + i];
        ASSERT_GE(index, bodyVertices) << "the part's triangles use the part's vertices";
        EXPECT_EQ(body.positions[index], part.positions[part.indices[i]]);
        EXPECT_EQ(body.colors[index], part.colors[part.indices[i]]);
    }
}

} // namespace
