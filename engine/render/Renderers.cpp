/*
 * Links enabled components into the shared lists and answers which mesh or material a renderer
 * should use. Enabling appends and disabling fills the gap with the last entry, so neither
 * searches the list, but its order changes. Mesh renderers are also counted from construction to
 * destruction, so that their list's storage grows when one is made.
 */
#include "engine/render/Renderers.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine::render {

RenderLists& Lists() {
    static RenderLists lists;
    return lists;
}

const Mesh* MeshFilter::MeshAt(float distance, float lodBias) const {
    // Later entries overwrite earlier ones, so lods must run nearest first: with distances 20 and
    // 50 and bias 2, an object at 60 gets the first and one at 120 the second.
    const Mesh* chosen = mesh.get();
    const float bias = lodBias > 0.0f ? lodBias : 1.0f;
    for (const Lod& lod : lods)
        if (lod.mesh && distance > lod.distance * bias) chosen = lod.mesh.get();
    return chosen;
}

namespace {
void MeshRendererMade() {
    RenderLists& lists = Lists();
    const std::size_t made = ++lists.meshRenderersMade;
    if (made > lists.meshes.capacity()) lists.meshes.reserve(std::max(made, 2 * lists.meshes.capacity()));
}
} // namespace

MeshRenderer::MeshRenderer() { MeshRendererMade(); }

// filter_ is left out, so a copy looks up the MeshFilter on its own object.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Cloneable<MeshRenderer>(other), materials(other.materials), color(other.color),
      postProcessing(other.postProcessing), frustumCulling(other.frustumCulling) {
    MeshRendererMade();
}

MeshRenderer::~MeshRenderer() {
    OnDisable();
    --Lists().meshRenderersMade;
}

const MaterialHandle& MeshRenderer::MaterialFor(int subMesh) const {
    static const MaterialHandle kNone;
    if (materials.empty()) return kNone;
    const auto at = static_cast<std::size_t>(subMesh < 0 ? 0 : subMesh);
    return at < materials.size() ? materials[at] : materials.back();
}

MeshFilter* MeshRenderer::filter() {
    if (MeshFilter* cached = filter_.Get()) return cached;
    filter_ = GetComponent<MeshFilter>();
    return filter_.Get();
}

void MeshRenderer::OnEnable() { ListAdd(Lists().meshes, this); }
void MeshRenderer::OnDisable() { ListRemove(Lists().meshes, this); }
void SpriteRenderer::OnEnable() { ListAdd(Lists().sprites, this); }
void SpriteRenderer::OnDisable() { ListRemove(Lists().sprites, this); }
void Light::OnEnable() { ListAdd(Lists().lights, this); }
void Light::OnDisable() { ListRemove(Lists().lights, this); }

} // namespace engine::render
