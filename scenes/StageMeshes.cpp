// The stage's meshes: the cube, the bomb near and far, and the helpers the pieces build with.
#include "scenes/StageMeshes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Transform.h"
#include "engine/render/Shapes.h"
#include "scenes/StagePalette.h"

using engine::render::MeshHandle;
namespace shapes = engine::render::shapes;

namespace scenes {
namespace visuals {
namespace {

MeshHandle MakeCubeMesh() {
    MeshHandle mesh = engine::render::MakeMesh("Cube");
    shapes::AddBeveledBox(*mesh, glm::mat4(1.0f), glm::vec3(0.6f), 0.12f, kCubePink);
    // The bevels catch the light in a paler pink: colour every vertex not on a main face.
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        // On a flat face one component of the normal is 1, while a bevel leaning 45 degrees
        // between two faces has none above 0.707, so 0.99 tells them apart with room for rounding.
        const glm::vec3 n = glm::abs(mesh->normals[i]);
        if (std::max({n.x, n.y, n.z}) < 0.99f) mesh->colors[i] = kCubeEdge;
    }
    // Flagged after the loop, because the colours were written straight into the mesh's own array.
    mesh->MarkChanged();
    return mesh;
}

// The far version halves the sphere's rings and segments and leaves out spikes, cap and stem. Body
// radius, ember and band keep their places, so the glow doesn't shift when one mesh replaces the
// other.
MeshHandle MakeBombMesh(bool detailed) {
    MeshHandle mesh = engine::render::MakeMesh(detailed ? "Bomb" : "BombFar");
    const int rings = detailed ? 14 : 7;
    const int segments = detailed ? 20 : 10;
    shapes::AddSphere(*mesh, glm::mat4(1.0f), 0.3f, rings, segments, kBombBody);
    if (detailed) {
        // Spikes all round, on a slightly tilted grid so no two rows line up.
        for (int ring = 0; ring < 3; ++ring) {
            const float pitch = -40.0f + 40.0f * static_cast<float>(ring);
            const int count = ring == 1 ? 8 : 6;
            for (int k = 0; k < count; ++k) {
                // The middle row has eight spikes 45 degrees apart, the outer two have six at 60.
                // Each row also starts 22.5 degrees further round than the last.
                const float yaw = 360.0f * static_cast<float>(k) / static_cast<float>(count) + 22.5f * static_cast<float>(ring);
                // Read right to left: push the spike 0.26 out along y, tip it over, then swing it
                // round the body. Pitch 0 tips it by 90 degrees, level with the middle; pitch -40
                // tips it by 130, so it points 40 degrees downward.
                const glm::mat4 at = glm::mat4_cast(engine::EulerToQuat({0.0f, yaw, 0.0f})) *
                                     glm::mat4_cast(engine::EulerToQuat({0.0f, 0.0f, -90.0f + pitch})) *
                                     glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.26f, 0.0f));
                shapes::AddCylinder(*mesh, at, 0.055f, 0.0f, 0.16f, 6, kBombSpike);
            }
        }
        shapes::AddCylinder(*mesh, At({0.0f, 0.26f, 0.0f}), 0.09f, 0.09f, 0.07f, 10, kBombSpike); // the fuse's cap
        shapes::AddCylinder(*mesh, At({0.0f, 0.32f, 0.0f}, {0.0f, 0.0f, 14.0f}), 0.022f, 0.018f, 0.13f, 6,
                            glm::vec4(0.45f, 0.33f, 0.2f, 1.0f));
    }
    // Second sub-mesh: the glowing parts (ember at the fuse's tip, warning band round the middle).
    MeshHandle glowParts = engine::render::MakeMesh("BombGlow");
    // The stem starts at y 0.32 and runs 0.13 at a 14-degree lean, ending near x = -0.13 * sin 14
    // = -0.03 and y = 0.32 + 0.13 * cos 14 = 0.45. Move the ember whenever the stem changes.
    shapes::AddSphere(*glowParts, At({-0.03f, 0.45f, 0.0f}), 0.05f, 5, 8, kEmber);
    shapes::AddTorus(*glowParts, glm::mat4_cast(engine::EulerToQuat({90.0f, 0.0f, 0.0f})), 0.302f, 0.022f,
                     detailed ? 28 : 14, 5, kDanger);
    AppendSubMesh(*mesh, *glowParts);
    mesh->MarkChanged();
    return mesh;
}

} // namespace

// Turns the shape about its own origin first and moves it second, so `p` is not affected by the
// angles.
glm::mat4 At(const glm::vec3& p, const glm::vec3& eulerDegrees) {
    return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(engine::EulerToQuat(eulerDegrees));
}

void AppendSubMesh(engine::render::Mesh& mesh, const engine::render::Mesh& part) {
    // Taken before the vertices are appended: the part's indices count from its own first vertex,
    // so with 500 vertices already here its index 3 becomes 503. The part must fill all four
    // arrays equally, or they fall out of step.
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), part.positions.begin(), part.positions.end());
    mesh.normals.insert(mesh.normals.end(), part.normals.begin(), part.normals.end());
    mesh.colors.insert(mesh.colors.end(), part.colors.begin(), part.colors.end());
    mesh.uvs.insert(mesh.uvs.end(), part.uvs.begin(), part.uvs.end());
    std::vector<std::uint32_t> indices;
    for (std::uint32_t index : part.indices) indices.push_back(base + index);
    mesh.AddSubMesh(indices);
}

const MeshHandle& CubeMesh() {
    static const MeshHandle mesh = MakeCubeMesh();
    return mesh;
}

const MeshHandle& BombMesh() {
    static const MeshHandle mesh = MakeBombMesh(true);
    return mesh;
}

const MeshHandle& BombFarMesh() {
    static const MeshHandle mesh = MakeBombMesh(false);
    return mesh;
}

} // namespace visuals
} // namespace scenes
