// The frame's draw list, built without a display: what is drawn, in which batches and order.
#include <gtest/gtest.h>

#include "engine/Screen.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderList.h"
#include "engine/render/Renderers.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shapes.h"
#include "render/RenderFixture.h"

namespace {
using namespace engine::render;
using engine::GameObject;

// Each test starts from a scene holding one unturned camera at (0, 2, -10), looking along +z into
// a 90 by 160 portrait view. Render and quality settings are static, so they are reset on both
// sides of a test.
class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Screen::SetSize(90, 160);
        RenderSettings::Reset();
        QualitySettings::Reset();
        rendertest::LoadScene("Stage", [this] {
            camera = &GameObject::Create("Main Camera");
            camera->SetTag("MainCamera");
            // Far enough that the far plane drops nothing here: the deepest object stands at z =
            // 201, about 211 from the camera.
            camera->AddComponent<engine::Camera>().farClipPlane = 600.0f;
            camera->transform().SetPosition({0.0f, 2.0f, -10.0f});
        });
    }
    void TearDown() override {
        RenderSettings::Reset();
        QualitySettings::Reset();
    }

    // Materials pair up with the mesh's sub-meshes in order. Passing the same handles again is
    // what lets objects share a batch.
    GameObject& Object(const MeshHandle& mesh, std::initializer_list<MaterialHandle> materials, const glm::vec3& at,
                       engine::Transform* parent = nullptr) {
        GameObject& o = GameObject::Create("Thing", parent);
        o.transform().SetPosition(at);
        o.AddComponent<MeshFilter>().mesh = mesh;
        o.AddComponent<MeshRenderer>().materials.assign(materials.begin(), materials.end());
        return o;
    }
    // Steps one frame and fills the fixture's single list again, so anything to be compared across
    // two builds has to be copied out first.
    RenderList& Build() {
        engine.Step(1.0f / 60.0f);
        list.Build(90, 160);
        return list;
    }

    engine::Engine engine;
    GameObject* camera = nullptr;
    RenderList list;
    MeshHandle box = shapes::Box(glm::vec3(1.0f));
    MaterialHandle red = MakeMaterial("Red", Shading::Lit, {1, 0, 0, 1});
    MaterialHandle blue = MakeMaterial("Blue", Shading::Lit, {0, 0, 1, 1});
};

TEST_F(DrawListTest, PooledCopiesOfOneTemplateAreOneInstancedBatch) {
    GameObject& templates = GameObject::Create("Templates");
    // The cube below is a child of this object, so it is inactive through its parent, while its
    // copies go under the active pool.
    templates.SetActive(false);
    GameObject& cube = Object(box, {red}, glm::vec3(0.0f), &templates.transform());
    GameObject& pool = GameObject::Create("Pool");
    for (int i = 0; i < 200; ++i) {
        GameObject& copy = engine::Instantiate(cube, &pool.transform());
        // Five columns from x = -2 to 2, one step deeper each time: copy 7 stands at x = 0, z = 9.
        // All 200 must be in view, or culling would lower the count below.
        copy.transform().SetLocalPosition({static_cast<float>(i % 5) - 2.0f, 0.66f, 2.0f + static_cast<float>(i)});
    }
    Object(box, {blue}, {0, 0, 5});
    Build();
    ASSERT_EQ(list.opaque.size(), 2u);
    // The batch is found by its material, so the test doesn't depend on the order of opaque
    // batches.
    std::uint32_t cubes = 0;
    for (const DrawBatch& b : list.opaque)
        if (b.material == red.get()) cubes = b.count;
    EXPECT_EQ(cubes, 200u) << "the inactive template itself is not drawn";
    // 200 copies and the blue box, with no entry for the template.
    EXPECT_EQ(list.instances.size(), 201u);
}

// Batches go by the identity of mesh and material and not by their contents: the copies here are
// equal in every value, yet each object gets a batch of its own.
TEST_F(DrawListTest, ACopiedMaterialOrMeshIsAnotherBatch) {
    Object(box, {red}, {0, 0, 5});
    Object(box, {std::make_shared<Material>(*red)}, {1, 0, 5});
    Object(std::make_shared<Mesh>(*box), {red}, {-1, 0, 5});
    Build();
    EXPECT_EQ(list.opaque.size(), 3u);
}

// The halves of sliced cubes: each a mesh of its own, drawn once, with the cube's material.
TEST_F(DrawListTest, SmallMeshesDrawnOnceWithOneMaterialAreMergedIntoOneDraw) {
    const float s = static_cast<float>(RenderList::kMergeMinimum);
    std::vector<GameObject*> slices;
    for (int i = 0; i < RenderList::kMergeMinimum + 1; ++i)
        slices.push_back(&Object(std::make_shared<Mesh>(*box), {red}, {static_cast<float>(i) - s * 0.5f, 0, 5}));
    // Slices 1 and 2 are made different so that the checks at the end can tell whether each one's
    // transform and colour went into the merged vertices.
    slices[1]->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    slices[1]->transform().SetLocalScale({2.0f, 1.0f, 1.0f});
    slices[2]->GetComponent<MeshRenderer>()->color = {0.5f, 0.5f, 0.5f, 1.0f};
    // Too few to be worth merging: drawn one by one.
    for (int i = 0; i < RenderList::kMergeMinimum - 1; ++i) Object(std::make_shared<Mesh>(*box), {blue}, {0, 2, 5.0f + static_cast<float>(i)});
    // Too big to copy every frame.
    MeshHandle big = shapes::Sphere(1.0f, 40, 40);
    ASSERT_GT(big->vertexCount(), RenderList::kMergeVertexLimit);
    // These share the slices' material, so it is their vertex count that keeps them out of the
    // merge.
    Object(big, {red}, {0, -2, 5});
    Object(std::make_shared<Mesh>(*big), {red}, {0, -2, 6});
    Build();

    // Counts the meshes that went into the merge, not the resulting draws.
    EXPECT_EQ(list.mergedCount, RenderList::kMergeMinimum + 1);
    // One merged draw, the blue boxes one by one, and the two spheres. With a minimum of 8 that
    // would be 1 + 7 + 2 = 10.
    EXPECT_EQ(list.opaque.size(), 1u + (RenderList::kMergeMinimum - 1) + 2u);
    const DrawBatch* merged = nullptr;
    for (const DrawBatch& b : list.opaque)
        if (b.material == red.get() && b.mesh->vertexCount() <= RenderList::kMergeVertexLimit) merged = &b;
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->count, 1u);
    EXPECT_EQ(merged->mesh->vertexCount(), box->vertexCount() * (RenderList::kMergeMinimum + 1));
    EXPECT_EQ(list.instances[merged->first].model, glm::mat4(1.0f)) << "the vertices are in world space already";
    // The slices stand where their objects are, the turned and stretched one 2 deep and 1 wide.
    const glm::vec3 boxSize = box->boundsMax() - box->boundsMin();
    // Slice 0 is the leftmost, at x = -s / 2, and reaches half a box further.
    EXPECT_NEAR(merged->mesh->boundsMin().x, -s * 0.5f - boxSize.x * 0.5f, 1e-4f);
    // Slice 1 is stretched to 2 along x and then turned, so its length lies along z: half of it is
    // a whole box depth, which ends at z = 6.
    EXPECT_NEAR(merged->mesh->boundsMax().z, 5.0f + boxSize.z, 1e-4f);
    // Slice by slice, the merged triangles follow the box's own.
    const std::size_t corners = box->indices.size();
    ASSERT_EQ(merged->mesh->indices.size(), corners * (RenderList::kMergeMinimum + 1));
    for (std::size_t k = 0; k < corners; ++k) {
        const glm::vec3 p = box->positions[box->indices[k]], n = box->normals[box->indices[k]];
        // Slice j's indices start at j * corners, so slice 1 is the turned one and slice 2 the
        // tinted one.
        const std::uint32_t turned = merged->mesh->indices[corners + k], tinted = merged->mesh->indices[2 * corners + k];
        // Scale, then turn, then move. The corner (0.5, 0.5, 0.5) is stretched to (1, 0.5, 0.5),
        // turned by 90 degrees about y to (0.5, 0.5, -1), and moved to (1.5 - s / 2, 0.5, 4).
        const glm::vec3 expected(p.z + 1.0f - s * 0.5f, p.y, -2.0f * p.x + 5.0f);
        EXPECT_NEAR(glm::length(merged->mesh->positions[turned] - expected), 0.0f, 1e-4f) << k;
        // The normal turns with the slice; stretching along x leaves it pointing the same way.
        EXPECT_NEAR(glm::length(glm::normalize(merged->mesh->normals[turned]) - glm::vec3(n.z, n.y, -n.x)), 0.0f, 1e-4f) << k;
        // One draw can't carry a colour for each slice, so the renderer's colour is multiplied
        // into the vertex colours.
        EXPECT_EQ(merged->mesh->colors[tinted], box->colors[box->indices[k]] * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    }
}

TEST_F(DrawListTest, OnlyActiveEnabledRenderersAreListed) {
    GameObject& a = Object(box, {red}, {0, 0, 5});
    GameObject& b = Object(box, {red}, {1, 0, 5});
    GameObject& c = Object(box, {red}, {-1, 0, 5});
    // All three boxes share mesh and material, so the first batch holds every one that is listed.
    auto count = [&] {
        Build();
        return list.opaque.empty() ? 0u : list.opaque[0].count;
    };
    EXPECT_EQ(count(), 3u);
    a.SetActive(false);
    b.GetComponent<MeshRenderer>()->SetEnabled(false);
    // One box is off through its object and one through its renderer; c remains.
    EXPECT_EQ(count(), 1u);
    a.SetActive(true);
    engine::Destroy(c);
    // Now a is back and c is gone, while b's renderer is still off.
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(count(), 1u) << "a destroyed object stays gone";
    b.GetComponent<MeshRenderer>()->SetEnabled(true);
    EXPECT_EQ(count(), 2u);
}

TEST_F(DrawListTest, EachSubMeshTakesItsMaterialAndPostProcessingSplitsBatches) {
    MeshHandle twoParts = MakeMesh("TwoParts");
    shapes::AddBox(*twoParts, glm::mat4(1.0f), glm::vec3(1.0f), glm::vec4(1.0f));
    const std::vector<std::uint32_t> first(twoParts->indices.begin(), twoParts->indices.begin() + 18);
    std::vector<std::uint32_t> rest(twoParts->indices.begin() + 18, twoParts->indices.end());
    // Both halves were copied out first, because this assignment overwrites the indices that rest
    // was taken from.
    twoParts->indices = first;
    twoParts->AddSubMesh(rest);
    twoParts->MarkChanged();
    Object(twoParts, {red, blue}, {0, 0, 5});
    // One material for two sub-meshes: the last one given is used again for the second.
    Object(twoParts, {red}, {1, 0, 5}).GetComponent<MeshRenderer>()->postProcessing = false;
    Build();
    // Object one: red + blue; object two: red for both sub-meshes, outside post-processing.
    ASSERT_EQ(list.opaque.size(), 4u);
    int excluded = 0;
    for (const DrawBatch& b : list.opaque) {
        EXPECT_EQ(b.count, 1u);
        if (!b.postProcessing) {
            ++excluded;
            EXPECT_EQ(b.material, red.get());
        }
    }
    EXPECT_EQ(excluded, 2);
}

TEST_F(DrawListTest, BlendedThingsFollowOpaqueBackToFront) {
    MaterialHandle glass = MakeMaterial("Glass", Shading::Unlit, {1, 1, 1, 0.5f});
    // The expected lists below depend on this material being sorted as transparent, so the test
    // stops here if it isn't.
    ASSERT_TRUE(glass->transparent());
    // Created in the order 5, 40, 20, so the order found below has to come from sorting.
    Object(box, {glass}, {0, 0, 5});
    Object(box, {glass}, {0, 0, 40});
    GameObject& sprite = GameObject::Create("Sprite");
    sprite.transform().SetPosition({0, 0, 20});
    sprite.AddComponent<SpriteRenderer>();
    Object(box, {red}, {0, 0, 10});
    Build();
    ASSERT_EQ(list.opaque.size(), 1u);
    ASSERT_EQ(list.transparent.size(), 3u) << "different meshes in between keep the glass boxes apart";
    // Column 3 of the model matrix is the translation. The camera looks straight along +z, so a
    // larger z means farther away.
    auto z = [&](const DrawBatch& b) { return list.instances[b.first].model[3].z; };
    EXPECT_FLOAT_EQ(z(list.transparent[0]), 40.0f);
    EXPECT_FLOAT_EQ(z(list.transparent[1]), 20.0f);
    EXPECT_FLOAT_EQ(z(list.transparent[2]), 5.0f);
    // The sprite has no mesh of its own and is drawn with the shared quad.
    EXPECT_EQ(list.transparent[1].mesh, &RenderList::SpriteQuad());
}

TEST_F(DrawListTest, WhatTheCameraCannotSeeIsSkipped) {
    RenderSettings::fog = true;
    // The two boxes at z = 200 are about 210 from the camera, well past this distance yet within
    // the far plane; only the material's fog flag separates them.
    RenderSettings::fogEndDistance = 100.0f;
    MaterialHandle unfogged = MakeMaterial("Sky", Shading::Unlit, glm::vec4(1.0f));
    unfogged->fog = false;
    Object(box, {red}, {0, 0, 5}); // seen
    Object(box, {red}, {0, 0, -30}); // behind the camera
    Object(box, {red}, {40, 0, 5}); // far to the side
    Object(box, {red}, {0, 0, 200}); // lost in the fog
    Object(box, {unfogged}, {0, 0, 200}); // beyond the fog, but not fogged
    Build();
    // Three dropped and two listed account for all five boxes.
    EXPECT_EQ(list.culledCount, 3);
    EXPECT_EQ(list.instances.size(), 2u);
}

TEST_F(DrawListTest, CameraOffsetMovesTheViewAndNotTheCamera) {
    Build();
    // A copy, since the next Build() replaces the list's view.
    const glm::mat4 before = list.view.view;
    auto& offset = camera->AddComponent<CameraOffset>();
    offset.position = {0.0f, 0.5f, 0.0f};
    offset.eulerDegrees = {0.0f, 0.0f, 2.0f};
    Build();
    // The camera's height of 2 plus the offset's 0.5; the transform checked below must still hold
    // the plain 2.
    EXPECT_NEAR(list.view.position.y, 2.5f, 1e-5f);
    EXPECT_NE(list.view.view, before);
    EXPECT_EQ(camera->transform().position(), glm::vec3(0.0f, 2.0f, -10.0f));
}

TEST_F(DrawListTest, NoCameraGivesAnEmptyBlackFrame) {
    Object(box, {red}, {0, 0, 5});
    camera->SetActive(false);
    // Stepped by hand because the fixture's Build() drops the returned flag, which is what this
    // test is about.
    engine.Step(1.0f / 60.0f);
    EXPECT_FALSE(list.Build(90, 160));
    // The box is still active, so the list is empty for want of a camera and not for want of
    // objects.
    EXPECT_TRUE(list.opaque.empty());
    EXPECT_EQ(list.view.background, glm::vec4(0, 0, 0, 1));
    camera->SetActive(true);
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(list.Build(90, 160)) << "the camera is found again";
}

TEST_F(DrawListTest, FarObjectsUseTheirSimplerMeshScaledByTheLodBias) {
    MeshHandle simple = shapes::Box(glm::vec3(1.0f));
    GameObject& thing = Object(box, {red}, {0, 0, 60}); // 70 from the camera
    // The simpler mesh takes over beyond 40 times the bias. A bias of 2 moves that to 80, so the
    // box at 70 keeps its full mesh.
    thing.GetComponent<MeshFilter>()->lods.push_back({40.0f, simple});
    struct Case {
        int level;
        float bias;
        bool simpler;
    };
    // A bias of 0 in a row means that the level's own bias is left in place.
    for (const Case& c : {Case{3, 0.0f, false}, Case{1, 0.0f, true}, Case{1, 2.0f, false}}) {
        // Has to come before SetLodBias, because setting a level brings that level's bias with it.
        QualitySettings::SetQualityLevel(c.level);
        if (c.bias > 0.0f) QualitySettings::SetLodBias(c.bias);
        Build();
        ASSERT_EQ(list.opaque.size(), 1u);
        // Both meshes are the same unit box, so only the pointer shows which one was chosen.
        EXPECT_EQ(list.opaque[0].mesh == simple.get(), c.simpler) << "level " << c.level << " bias " << c.bias;
    }
}

TEST_F(DrawListTest, PostProcessingNeedsTheSwitchThePresetALayerOnTheCameraAndAVolume) {
    GameObject& volumeObject = GameObject::Create("Volume");
    auto& volume = volumeObject.AddComponent<PostProcessVolume>();
    volume.bloomIntensity = 0.7f;
    auto& layer = camera->AddComponent<PostProcessLayer>();
    struct Case {
        const char* what;
        bool globalSwitch, layerOn, volumeOn;
        int level;
        bool expected;
    };
    // After the first row, each one takes away a single condition, so every condition is shown to
    // be needed by itself.
    const Case cases[] = {
        {"everything on", true, true, true, 3, true},
        {"switched off", false, true, true, 3, false},
        {"no layer", true, false, true, 3, false},
        {"no volume", true, true, false, 3, false},
        {"cheapest preset", true, true, true, 0, false},
    };
    for (const Case& c : cases) {
        // All four are set for each row, so nothing carries over from the row before.
        QualitySettings::SetPostProcessingEnabled(c.globalSwitch);
        QualitySettings::SetQualityLevel(c.level);
        layer.SetEnabled(c.layerOn);
        volume.SetEnabled(c.volumeOn);
        Build();
        EXPECT_EQ(list.post.enabled, c.expected) << c.what;
        if (c.expected) {
            // The volume's own value has to reach the list, not just the fact that it is enabled.
            EXPECT_FLOAT_EQ(list.post.bloomIntensity, 0.7f);
        }
    }
}

// Anisotropic filtering costs most on the slanted track floor: none on the two cheap
// presets, more samples on each preset above.
TEST(QualitySettingsTest, AnisotropyIsOffOnTheCheapPresetsAndGrowsAboveThem) {
    struct Row {
        const char* name;
        int anisotropy;
    };
    // An anisotropy of 1 means no extra samples. The array takes its size from kLevelCount, so a
    // new level needs a row here.
    const Row rows[QualitySettings::kLevelCount] = {{"Low", 1}, {"Medium", 1}, {"High", 2}, {"Ultra", 4}};
    for (int level = 0; level < QualitySettings::kLevelCount; ++level) {
        EXPECT_EQ(QualitySettings::Preset(level).name, rows[level].name);
        EXPECT_EQ(QualitySettings::Preset(level).anisotropy, rows[level].anisotropy) << rows[level].name;
    }
}

TEST(QualitySettingsTest, PresetsStepWithinTheirRangeAndGetCheaperDownward) {
    QualitySettings::Reset();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
    // Level 3 is the highest, so a further increase is ignored instead of running past the
    // presets.
    QualitySettings::IncreaseLevel();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
    for (int level = 3; level > 0; --level) {
        const QualityPreset& higher = QualitySettings::Preset(level);
        const QualityPreset& lower = QualitySettings::Preset(level - 1);
        // Neighbouring levels may share a render scale, but the particle budget and the LOD bias
        // must drop with each step down.
        EXPECT_LE(lower.renderScale, higher.renderScale);
        EXPECT_LT(lower.particleBudget, higher.particleBudget);
        EXPECT_LT(lower.lodBias, higher.lodBias);
    }
    // Levels below the range are clamped, so -4 becomes 0.
    QualitySettings::SetQualityLevel(-4);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    QualitySettings::DecreaseLevel();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // A bias set by hand holds until the next level is set.
    QualitySettings::SetLodBias(3.0f);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), 3.0f);
    QualitySettings::SetQualityLevel(2);
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), QualitySettings::Preset(2).lodBias) << "a new level brings its own bias";
    // There is no fixture here to put the static settings back for the tests that follow.
    QualitySettings::Reset();
}

} // namespace
