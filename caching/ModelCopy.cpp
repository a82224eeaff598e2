/*
 * Turns a model template into a single engine mesh and hangs it on a new child object.
 * PlaceModelCopy gets the mesh from MeshFor, which runs BuildMesh only when its static list has no
 * entry for that living model.
 */
#include "caching/ModelCopy.h"

#include <utility>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"

namespace scenes {

namespace {

using TaskManager::Misc::ModelTemplate;

engine::render::MeshHandle BuildMesh(const ModelTemplate& model) {
    engine::render::MeshHandle mesh = engine::render::MakeMesh(model.name);
    for (const TaskManager::Misc::ModelMesh& part : model.meshes) {
        // Indices in a part count from its own first vertex, so they are shifted by what is
        // already merged: after a part of 24 vertices, index 0 of the next becomes 24.
        const auto base = static_cast<std::uint32_t>(mesh->positions.size());
        const std::size_t vertices = part.positions.size() / 3;
        // A part whose normals don't match its positions adds none, which leaves the totals
        // unequal for the check after the loop.
        const bool normals = part.normals.size() == part.positions.size();
        const glm::vec4 color(part.baseColor[0], part.baseColor[1], part.baseColor[2], part.baseColor[3]);
        for (std::size_t v = 0; v < vertices; ++v) {
            mesh->positions.emplace_back(part.positions[v * 3], part.positions[v * 3 + 1], part.positions[v * 3 + 2]);
            if (normals) mesh->normals.emplace_back(part.normals[v * 3], part.normals[v * 3 + 1], part.normals[v * 3 + 2]);
            mesh->colors.push_back(color);
        }
        for (const std::uint32_t index : part.indices) mesh->indices.push_back(base + index);
    }
    // Flat normals for the whole mesh when any part came without its own.
    if (mesh->normals.size() != mesh->positions.size()) mesh->normals.clear();
    mesh->MarkChanged();
    return mesh;
}

// One mesh per model while the model lives.
engine::render::MeshHandle MeshFor(const std::shared_ptr<const ModelTemplate>& model) {
    static std::vector<std::pair<std::weak_ptr<const ModelTemplate>, engine::render::MeshHandle>> meshes;
    // The list holds models weakly, so it keeps none alive; entries of dead ones go before the
    // search.
    std::erase_if(meshes, [](const auto& entry) { return entry.first.expired(); });
    // Neither pointer ordering before the other means both share one owner, which is tested
    // without locking the weak pointer.
    for (const auto& [owner, mesh] : meshes)
        if (!owner.owner_before(model) && !model.owner_before(owner)) return mesh;
    meshes.emplace_back(model, BuildMesh(*model));
    return meshes.back().second;
}

} // namespace

engine::GameObject& PlaceModelCopy(engine::GameObject& parent, const std::shared_ptr<const ModelTemplate>& model) {
    engine::GameObject& copy = engine::GameObject::Create(model ? model->name : "Model", &parent.transform());
    // A null or meshless model still yields an object, only with nothing to draw.
    if (!model || model->meshes.empty()) return copy;
    static const engine::render::MaterialHandle steel = [] {
        engine::render::MaterialHandle material =
            engine::render::MakeMaterial("BladeModel", engine::render::Shading::Lit, glm::vec4(1.0f));
        material->specular = 0.8f;
        material->shininess = 48.0f;
        material->cull = engine::render::CullMode::None;
        material->emission = 0.35f; // the night track is dark: blades catch the neon

        return material;
    }();
    copy.AddComponent<engine::render::MeshFilter>().mesh = MeshFor(model);
    copy.AddComponent<engine::render::MeshRenderer>().materials = {steel};
    return copy;
}

} // namespace scenes
