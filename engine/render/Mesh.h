#pragma once
// Geometry as the game builds it: positions, normals, colours and texture coordinates, with
// one or more sub-meshes (index ranges) that each take one material of the renderer. Meshes
// are shared by handle; the renderer uploads a mesh the first time it draws it and again
// whenever its version changes (call MarkChanged after editing the arrays).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/ResourceId.h"

namespace engine::render {

struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class Mesh : public std::enable_shared_from_this<Mesh> {
public:
    explicit Mesh(std::string name = "Mesh");

    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // empty: flat normals are computed by MarkChanged
    std::vector<glm::vec4> colors; // empty: white
    std::vector<glm::vec2> uvs; // empty: zero
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> subMeshes; // empty: one sub-mesh over all indices

    // Appends a sub-mesh whose indices refer to this mesh's vertices.
    void AddSubMesh(std::span<const std::uint32_t> subIndices);
    int subMeshCount() const { return subMeshes.empty() ? (indices.empty() ? 0 : 1) : static_cast<int>(subMeshes.size()); }
    SubMesh subMesh(int index) const;
    int vertexCount() const { return static_cast<int>(positions.size()); }

    // Fills the missing attribute arrays, recomputes the bounds and bumps the version.
    void MarkChanged();
    void Clear();
    // False (with the reason) when indices point past the vertices or arrays disagree in size.
    [[nodiscard]] bool Validate(std::string& why) const;

    std::uint32_t id() const { return id_.value(); }
    std::uint64_t version() const { return version_; }
    glm::vec3 boundsCenter() const { return (boundsMin_ + boundsMax_) * 0.5f; }
    float boundsRadius() const { return boundsRadius_; }
    glm::vec3 boundsMin() const { return boundsMin_; }
    glm::vec3 boundsMax() const { return boundsMax_; }

private:
    ResourceId id_;
    std::uint64_t version_ = 0;
    glm::vec3 boundsMin_{0.0f};
    glm::vec3 boundsMax_{0.0f};
    float boundsRadius_ = 0.0f;
};

using MeshHandle = std::shared_ptr<Mesh>;

MeshHandle MakeMesh(std::string name);

} // namespace engine::render
