#pragma once
// Cuts an object's mesh in two along a plane, for the halves of a caught cube.
//
// Cut reads the object's MeshFilter mesh and writes the part below the plane (the side the
// normal points away from) into `lower` and the rest into `upper`. Each hull keeps the
// source's sub-meshes in order and gains one more sub-mesh: the cross-section that closes
// the cut, which takes the cross-section material. The cross-section is a fan around the
// centre of the cut outline, right for convex meshes such as the cubes.
//
// The hull buffers are kept by the caller and reused, and a target keeps the mesh it was
// given on its first fill, so once the buffers have grown to the mesh's size a cut and a
// fill allocate nothing. Cost: one pass over the triangles (each straddling triangle gives
// three), the outline fan, and one copy of each hull into its target.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {
class GameObject;
}

namespace engine::render {

struct SlicedHull {
    MeshHandle lower;
    MeshHandle upper;
    // Outline of the cut, two points per edge, in the mesh's own space; reused between cuts.
    std::vector<glm::vec3> outline;
};

class MeshSlicer {
public:
    // Plane through `point` with `normal`, both in world space. False when the object has no
    // mesh, the normal is zero, or the plane misses the mesh (one hull would be empty); `out`
    // then holds nothing meaningful.
    [[nodiscard]] static bool Cut(const GameObject& object, const glm::vec3& point, const glm::vec3& normal, SlicedHull& out);
    // The same cut on a bare mesh, plane in the mesh's own space.
    [[nodiscard]] static bool CutMesh(const Mesh& mesh, const glm::vec3& point, const glm::vec3& normal, SlicedHull& out);

    // Puts that hull into the target's MeshFilter, copies the source's local placement, and
    // gives the target's MeshRenderer the source's materials, plus `crossSection` when the
    // hull has another number of sub-meshes than the source. False (logged) when the source
    // or target lacks a filter or renderer.
    static bool FillLowerHull(const SlicedHull& hull, const GameObject& source, const MaterialHandle& crossSection,
                              GameObject& target);
    static bool FillUpperHull(const SlicedHull& hull, const GameObject& source, const MaterialHandle& crossSection,
                              GameObject& target);

    // Gives the target a mesh of its own (pooled copies start out sharing their template's)
    // with room for `vertices` vertices, so that its first fill during play allocates nothing.
    static void PrepareTarget(GameObject& target, int vertices);
};

} // namespace engine::render
