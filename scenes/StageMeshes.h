#pragma once
// The stage's meshes: the targets' shared meshes and the helpers that place and join shapes.
#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace scenes {
namespace visuals {

// A placement for a shape: at `p`, turned by `eulerDegrees`.
glm::mat4 At(const glm::vec3& p, const glm::vec3& eulerDegrees = glm::vec3(0.0f));
// Adds `part` to `mesh` as a sub-mesh of its own, drawn with the next material.
void AppendSubMesh(engine::render::Mesh& mesh, const engine::render::Mesh& part);

// Shared meshes, made once per process.
const engine::render::MeshHandle& CubeMesh();
const engine::render::MeshHandle& BombMesh();
const engine::render::MeshHandle& BombFarMesh(); // the bomb's far level of detail

} // namespace visuals
} // namespace scenes
