#pragma once
// What the game attaches so that an object is seen. None of these draw by themselves: while
// enabled on an active object they are listed for the renderer, which reads them after each
// Engine::Step and draws them with their object's world matrix.
//
// Lifecycle (main thread): OnEnable lists the component, OnDisable takes it off the list (so
// an inactive object, a disabled component or an unloaded scene is not drawn). A copy made from
// a template keeps the settings and shares the mesh and material handles.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine::render {

// Position of a component in one of the renderer's lists; a copy is not listed.
struct ListSlot {
    ListSlot() = default;
    ListSlot(const ListSlot&) {}
    ListSlot& operator=(const ListSlot&) { return *this; }
    int index = -1;
};

// The mesh an object shows, with optional simpler meshes for far away: lods[i] replaces the
// mesh beyond lods[i].distance × the quality's level-of-detail bias.
class MeshFilter : public Cloneable<MeshFilter> {
public:
    struct Lod {
        float distance = 0.0f;
        MeshHandle mesh;
    };
    MeshHandle mesh;
    std::vector<Lod> lods; // nearest first

    const Mesh* MeshAt(float distance, float lodBias) const;
};

class MeshRenderer : public Cloneable<MeshRenderer> {
public:
    MeshRenderer();
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    std::vector<MaterialHandle> materials; // one per sub-mesh; the last serves the rest
    glm::vec4 color{1.0f}; // tint multiplied into the material colour
    bool postProcessing = true; // false: drawn untouched by glow and grading
    bool frustumCulling = true;

    const MaterialHandle& MaterialFor(int subMesh) const;
    MeshFilter* filter();

    void OnEnable() override;
    void OnDisable() override;

    ListSlot slot;

private:
    Ref<MeshFilter> filter_;
};

// A flat textured quad, centred on its object; a billboard turns to face the camera.
// Always drawn with the blended objects, back to front.
class SpriteRenderer : public Cloneable<SpriteRenderer> {
public:
    MaterialHandle material; // its texture and blend; none: a white alpha-blended quad
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f};
    bool billboard = true;
    bool postProcessing = true;

    ~SpriteRenderer() override { OnDisable(); }
    void OnEnable() override;
    void OnDisable() override;

    ListSlot slot;
};

// The scene's directional light: it shines along its object's forward axis.
class Light : public Cloneable<Light> {
public:
    glm::vec3 color{1.0f};
    float intensity = 1.0f;

    ~Light() override { OnDisable(); }
    void OnEnable() override;
    void OnDisable() override;

    ListSlot slot;
};

// Sits next to a Camera: an offset applied on top of the camera's placement for drawing only,
// so that shakes never fight the game's own camera moves. Written every frame by whoever
// animates it; the renderer reads it.
class CameraOffset : public Cloneable<CameraOffset> {
public:
    glm::vec3 position{0.0f}; // in the camera's own axes
    glm::vec3 eulerDegrees{0.0f};
};

// The renderer's lists of what is enabled now. Order is not meaningful.
struct RenderLists {
    // Room for every mesh renderer made, so that enabling one (a pooled object taken in play)
    // never grows the list: it grows when the renderers are made, at a level's load.
    std::vector<MeshRenderer*> meshes;
    std::size_t meshRenderersMade = 0; // and not yet destroyed
    std::vector<SpriteRenderer*> sprites;
    std::vector<Light*> lights;
    std::vector<class ParticleEmitter*> particles;
    std::vector<class PostProcessLayer*> postLayers;
    std::vector<class PostProcessVolume*> postVolumes;
};
RenderLists& Lists();

// Adds or removes `item` from `list`, keeping its slot index up to date.
template <class T>
void ListAdd(std::vector<T*>& list, T* item) {
    if (item->slot.index >= 0) return;
    item->slot.index = static_cast<int>(list.size());
    list.push_back(item);
}
template <class T>
void ListRemove(std::vector<T*>& list, T* item) {
    const int at = item->slot.index;
    if (at < 0 || at >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(at)] != item) return;
    T* last = list.back();
    list[static_cast<std::size_t>(at)] = last;
    last->slot.index = at;
    list.pop_back();
    item->slot.index = -1;
}

} // namespace engine::render
