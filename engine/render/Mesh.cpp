/*
 * Keeps the arrays of an indexed triangle mesh in step with each other. Callers fill the public
 * arrays and then call MarkChanged, which supplies missing attributes, rebuilds the bounds and
 * raises the version. Sub-meshes are ranges over the one shared index array. Validate checks the
 * result and expects MarkChanged to have run.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine::render {

Mesh::Mesh(std::string meshName) : name(std::move(meshName)) {}

MeshHandle MakeMesh(std::string name) { return std::make_shared<Mesh>(std::move(name)); }

void Mesh::AddSubMesh(std::span<const std::uint32_t> subIndices) {
    // Indices stored before the first sub-mesh was added become sub-mesh 0, or no range would
    // cover them. With 6 present and 3 added, the ranges are {0, 6} and {6, 3}.
    if (subMeshes.empty() && !indices.empty())
        subMeshes.push_back({0, static_cast<std::uint32_t>(indices.size())});
    const auto first = static_cast<std::uint32_t>(indices.size());
    indices.insert(indices.end(), subIndices.begin(), subIndices.end());
    subMeshes.push_back({first, static_cast<std::uint32_t>(subIndices.size())});
}

SubMesh Mesh::subMesh(int index) const {
    // A mesh without sub-meshes acts as one that spans all indices. Any other index, here or
    // below, gives a default SubMesh.
    if (subMeshes.empty()) return index == 0 ? SubMesh{0, static_cast<std::uint32_t>(indices.size())} : SubMesh{};
    if (index < 0 || index >= static_cast<int>(subMeshes.size())) return {};
    return subMeshes[static_cast<std::size_t>(index)];
}

void Mesh::MarkChanged() {
    const std::size_t n = positions.size();
    // Only a differing length triggers the rebuild. After moving vertices without changing their
    // number, clear the normals first to have them recomputed.
    if (normals.size() != n) {
        // Face normals accumulated per vertex: right for meshes built with split vertices.
        normals.assign(n, glm::vec3(0.0f));
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a >= n || b >= n || c >= n) continue;
            // The cross product is left unnormalized: its length is twice the triangle's area, so
            // larger faces weigh more in a shared vertex's normal.
            const glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
        for (auto& normal : normals) {
            const float length = glm::length(normal);
            // A vertex with no usable face has a sum near zero and gets an upward normal instead
            // of a division by zero.
            normal = length > 1e-8f ? normal / length : glm::vec3(0, 1, 0);
        }
    }
    if (colors.size() != n) colors.resize(n, glm::vec4(1.0f));
    if (uvs.size() != n) uvs.resize(n, glm::vec2(0.0f));

    if (n == 0) {
        boundsMin_ = boundsMax_ = glm::vec3(0.0f);
        boundsRadius_ = 0.0f;
    } else {
        boundsMin_ = boundsMax_ = positions[0];
        for (const auto& p : positions) {
            boundsMin_ = glm::min(boundsMin_, p);
            boundsMax_ = glm::max(boundsMax_, p);
        }
        const glm::vec3 center = boundsCenter();
        float r2 = 0.0f;
        for (const auto& p : positions) {
            const glm::vec3 d = p - center;
            // Compares squared distances, so a single square root after the loop is enough.
            r2 = std::max(r2, glm::dot(d, d));
        }
        boundsRadius_ = std::sqrt(r2);
    }
    ++version_;
}

void Mesh::Clear() {
    positions.clear();
    normals.clear();
    colors.clear();
    uvs.clear();
    indices.clear();
    subMeshes.clear();
    MarkChanged();
}

bool Mesh::Validate(std::string& why) const {
    const std::size_t n = positions.size();
    if (normals.size() != n || colors.size() != n || uvs.size() != n) {
        why = "attribute arrays differ in length (call MarkChanged)";
        return false;
    }
    if (indices.size() % 3 != 0) {
        why = "index count is not a multiple of 3";
        return false;
    }
    for (std::uint32_t index : indices) {
        if (index >= n) {
            why = "index " + std::to_string(index) + " is past the " + std::to_string(n) + " vertices";
            return false;
        }
    }
    for (const SubMesh& s : subMeshes) {
        // The start is widened before adding, so where size_t has 64 bits the sum cannot wrap
        // around and pass the check.
        if (static_cast<std::size_t>(s.firstIndex) + s.indexCount > indices.size()) {
            why = "a sub-mesh runs past the indices";
            return false;
        }
    }
    return true;
}

} // namespace engine::render
