#pragma once
// Procedural geometry for the game's content: each call appends one shape to a mesh, placed
// by `at`, in one colour. Faces wind clockwise seen from outside (the engine's front faces)
// with outward normals, whatever reflection `at` contains.
#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace engine::render::shapes {

// A box centred on the origin.
void AddBox(Mesh& mesh, const glm::mat4& at, const glm::vec3& size, const glm::vec4& color);
// A box with its edges cut at 45 degrees by `bevel` (a fraction of the smallest side).
void AddBeveledBox(Mesh& mesh, const glm::mat4& at, const glm::vec3& size, float bevel, const glm::vec4& color);
void AddSphere(Mesh& mesh, const glm::mat4& at, float radius, int rings, int segments, const glm::vec4& color);
// Along +Y from y = 0 to y = height; a top radius of 0 makes a cone.
void AddCylinder(Mesh& mesh, const glm::mat4& at, float bottomRadius, float topRadius, float height, int segments,
                 const glm::vec4& color, bool caps = true);
// In the XY plane, facing -Z (toward a camera that looks down +Z); uv 0..uvScale.
void AddQuad(Mesh& mesh, const glm::mat4& at, const glm::vec2& size, const glm::vec4& color,
             const glm::vec2& uvScale = glm::vec2(1.0f));
// In the XZ plane, facing +Y; uv 0..uvScale (v runs along +Z).
void AddPlane(Mesh& mesh, const glm::mat4& at, const glm::vec2& size, const glm::vec4& color,
              const glm::vec2& uvScale = glm::vec2(1.0f));
// A torus in the XY plane around the Z axis (an arch or a ring over the track).
void AddTorus(Mesh& mesh, const glm::mat4& at, float radius, float tube, int segments, int sides,
              const glm::vec4& color, float arcDegrees = 360.0f);

// Helpers for one-shape meshes, ready to draw.
MeshHandle Box(const glm::vec3& size, const glm::vec4& color = glm::vec4(1.0f));
MeshHandle Sphere(float radius, int rings, int segments, const glm::vec4& color = glm::vec4(1.0f));
MeshHandle Quad(const glm::vec2& size, const glm::vec4& color = glm::vec4(1.0f));

} // namespace engine::render::shapes
