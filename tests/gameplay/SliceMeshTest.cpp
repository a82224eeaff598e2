// The cut itself: two closed halves on either side of the plane, the cut faces facing out.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/render/MeshSlicer.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shapes.h"

namespace {

using engine::render::Mesh;
using engine::render::MeshSlicer;
using engine::render::SlicedHull;

// Signed volume by the faces' winding: positive and right only for a closed hull whose faces
// all face out.
float Volume(const Mesh& m) {
    float v = 0.0f;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    return v;
}

TEST(SliceMesh, EachCutPlaneHalvesTheCubeIntoClosedHullsOnTheirOwnSides) {
    const engine::render::MeshHandle cube = engine::render::shapes::Box(glm::vec3(1.0f));
    ASSERT_NEAR(Volume(*cube), 1.0f, 1e-4f); // the box faces out as the hulls must
    SlicedHull hull;
    for (glm::vec3 normal : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(3, 1, 0), glm::vec3(-3, 1, 0)}) {
        SCOPED_TRACE(normal.x * 10 + normal.y);
        ASSERT_TRUE(MeshSlicer::CutMesh(*cube, glm::vec3(0.0f), normal, hull));
        EXPECT_NEAR(Volume(*hull.lower), 0.5f, 1e-4f);
        EXPECT_NEAR(Volume(*hull.upper), 0.5f, 1e-4f);
        const glm::vec3 n = glm::normalize(normal);
        for (const glm::vec3& p : hull.lower->positions) EXPECT_LE(glm::dot(p, n), 1e-5f);
        for (const glm::vec3& p : hull.upper->positions) EXPECT_GE(glm::dot(p, n), -1e-5f);
        // The source's sub-mesh, then the cut faces, facing out of each half.
        ASSERT_EQ(hull.lower->subMeshCount(), cube->subMeshCount() + 1);
        const auto cap = hull.lower->subMeshes.back();
        ASSERT_GT(cap.indexCount, 0u);
        for (std::uint32_t k = cap.firstIndex; k < cap.firstIndex + cap.indexCount; ++k)
            EXPECT_NEAR(glm::dot(hull.lower->normals[hull.lower->indices[k]], n), 1.0f, 1e-4f);
        std::string why;
        EXPECT_TRUE(hull.lower->Validate(why)) << why;
        EXPECT_TRUE(hull.upper->Validate(why)) << why;
    }
}

TEST(SliceMesh, APlaneThatMissesTheMeshCutsNothing) {
    const engine::render::MeshHandle cube = engine::render::shapes::Box(glm::vec3(1.0f));
    SlicedHull hull;
    EXPECT_FALSE(MeshSlicer::CutMesh(*cube, glm::vec3(2, 0, 0), glm::vec3(1, 0, 0), hull));
    EXPECT_FALSE(MeshSlicer::CutMesh(*cube, glm::vec3(0.0f), glm::vec3(0.0f), hull));
}

TEST(SliceMesh, TheWorldPlaneIsCutInTheObjectsOwnSpaceAndTheFillTakesItsPlacement) {
    engine::Engine engine;
    auto& source = engine::GameObject::Create("Solid");
    source.transform().SetPosition({5, 0, 0});
    source.transform().SetLocalEulerAngles({0, 0, 90}); // its X axis now points up
    source.transform().SetLocalScale(glm::vec3(2.0f));
    source.AddComponent<engine::render::MeshFilter>().mesh = engine::render::shapes::Box(glm::vec3(1.0f));
    const auto cubeMaterial = engine::render::MakeMaterial("Cube", engine::render::Shading::Lit, glm::vec4(1.0f));
    const auto inside = engine::render::MakeMaterial("Inside", engine::render::Shading::Lit, glm::vec4(1.0f));
    source.AddComponent<engine::render::MeshRenderer>().materials = {cubeMaterial};

    SlicedHull hull;
    // A world cut at height 0.5 is a quarter of the way through the scaled cube, across its X.
    ASSERT_TRUE(MeshSlicer::Cut(source, {5, 0.5f, 0}, {0, 1, 0}, hull));
    for (const glm::vec3& p : hull.upper->positions) EXPECT_GE(p.x, 0.25f - 1e-4f);
    EXPECT_NEAR(Volume(*hull.upper), 0.25f, 1e-4f);

    // Two copies of one fragment template share its mesh until each is filled.
    auto& fragment = engine::GameObject::Create("UpperHull");
    const auto shared = engine::render::MakeMesh("UpperHull");
    fragment.AddComponent<engine::render::MeshFilter>().mesh = shared;
    fragment.AddComponent<engine::render::MeshRenderer>();
    ASSERT_TRUE(MeshSlicer::FillUpperHull(hull, source, inside, fragment));
    const auto& filled = fragment.GetComponent<engine::render::MeshFilter>()->mesh;
    EXPECT_NE(filled, shared);
    EXPECT_TRUE(shared->positions.empty());
    EXPECT_EQ(filled->positions, hull.upper->positions);
    EXPECT_EQ(fragment.transform().localScale(), source.transform().localScale());
    EXPECT_EQ(fragment.transform().localPosition(), source.transform().localPosition());
    EXPECT_EQ(fragment.GetComponent<engine::render::MeshRenderer>()->materials,
              (std::vector<engine::render::MaterialHandle>{cubeMaterial, inside}));

    // The next fill reuses the fragment's own mesh.
    ASSERT_TRUE(MeshSlicer::Cut(source, {5, 0, 0}, {1, 0, 0}, hull));
    ASSERT_TRUE(MeshSlicer::FillUpperHull(hull, source, inside, fragment));
    EXPECT_EQ(fragment.GetComponent<engine::render::MeshFilter>()->mesh, filled);

    auto& bare = engine::GameObject::Create("Bare");
    EXPECT_FALSE(MeshSlicer::FillLowerHull(hull, source, inside, bare));
}

} // namespace
