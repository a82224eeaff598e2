/*
 * Turns the scene's enabled lists into sorted batches that a renderer can draw in order. Build
 * fixes the camera's view, light, fog and post settings, then gathers meshes and sprites as items,
 * each with a sort entry that refers to it by index. The entries are sorted and Emit folds
 * neighbours with equal keys into instanced batches, merging runs of small one-off opaque meshes
 * into one mesh on the way. Particles follow in batches of their own over the billboard array. The
 * steps depend on this order: culling needs the view, and Emit needs sorted entries.
 */
#include "engine/render/RenderList.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shapes.h"

namespace engine::render {
namespace {
// Frames between searches for a better camera while the current one lacks the MainCamera tag.
constexpr long kCameraLookupFrames = 60;

// Packs what must agree for two draws to share a batch: material in bits 39 to 62, mesh in 9 to
// 38, sub-mesh in 1 to 8 and post-processing in bit 0. Material 2, mesh 5, sub-mesh 1 with post
// gives 2 << 39 plus 2560 + 2 + 1. Sorting by it groups by material first. Bit 63 stays clear, so
// ~0 can serve as "no key".
std::uint64_t IdentityKey(const Material* material, const Mesh* mesh, int subMesh, bool post) {
    const std::uint64_t m = material ? (material->id() & 0xFFFFFFu) : 0u;
    const std::uint64_t g = mesh ? (mesh->id() & 0x3FFFFFFFu) : 0u;
    return (m << 39) | (g << 9) | (static_cast<std::uint64_t>(subMesh & 0xFF) << 1) | (post ? 1u : 0u);
}

// The longest of the matrix's three axis columns, by which a bounding radius is scaled. Comparing
// squares leaves a single square root.
float MaxScale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

// Only an opaque material writes depth, so that blended surfaces don't hide what is drawn after
// them.
Material MakeDefault(const char* name, Shading shading, BlendMode blend) {
    Material m(name);
    m.shading = shading;
    m.blend = blend;
    m.depthWrite = blend == BlendMode::Opaque;
    return m;
}
} // namespace

// One mesh for all sprites, so they share a mesh id in the key and neighbours with the same
// material can be instanced.
const Mesh& RenderList::SpriteQuad() {
    static const MeshHandle quad = shapes::Quad(glm::vec2(1.0f));
    return *quad;
}
// Static like the other defaults, because items and batches keep plain pointers to it.
const Material& RenderList::DefaultMaterial() {
    static const Material m = MakeDefault("Default", Shading::Lit, BlendMode::Opaque);
    return m;
}
const Material& RenderList::DefaultSpriteMaterial() {
    static const Material m = [] {
        Material s = MakeDefault("Sprite", Shading::Unlit, BlendMode::Alpha);
        s.cull = CullMode::None;
        return s;
    }();
    return m;
}
const Material& RenderList::DefaultParticleMaterial() {
    static const Material m = [] {
        Material p = MakeDefault("Particle", Shading::Unlit, BlendMode::Additive);
        p.cull = CullMode::None;
        return p;
    }();
    return m;
}

// The arrays keep their capacity between frames, and so does the pool of merged meshes: resetting
// mergedUsed_ lets the next build overwrite them. Batches from an earlier build must not be used
// after this.
void RenderList::Clear() {
    instances.clear();
    billboards.clear();
    opaque.clear();
    transparent.clear();
    particles.clear();
    items_.clear();
    opaqueOrder_.clear();
    transparentOrder_.clear();
    particleOrder_.clear();
    mergedUsed_ = 0;
    culledCount = 0;
    mergedCount = 0;
    hasCamera = false;
}

bool RenderList::Build(int width, int height) {
    const Engine* engine = Engine::TryCurrent();
    const long frame = engine ? engine->time().frameCount : 0;
    Camera* camera = camera_.Get();
    // A tagged, active camera is kept without any search. An untagged one is used too, but is
    // checked again every 60 frames in case a tagged one has appeared. With no camera at all the
    // search runs on each call.
    const bool stale = !camera || !camera->isActiveAndEnabled() ||
                       (!camera->gameObject().CompareTag("MainCamera") && frame - lookedUpAt_ >= kCameraLookupFrames);
    if (stale) {
        camera_ = Camera::main(); // looks through every object: only when the one we had is gone
        lookedUpAt_ = frame;
        camera = camera_.Get();
    }
    if (!camera) {
        // Leaves an empty list with a black background and a size of at least 1 by 1, so the
        // caller still has a valid view to clear to. Light, fog and quality keep their last
        // values.
        Clear();
        view = ViewState{};
        view.width = std::max(width, 1);
        view.height = std::max(height, 1);
        view.background = {0, 0, 0, 1};
        post = PostState{};
        return false;
    }
    return Build(*camera, width, height);
}

bool RenderList::Build(const Camera& camera, int width, int height) {
    Clear();
    hasCamera = true;
    quality = QualitySettings::current();
    SetUpView(camera, width, height);

    light = LightState{};
    light.ambient = RenderSettings::ambientLight;
    // Only the first listed light is used; without one the default state stays, with just the
    // ambient colour set.
    for (const Light* l : Lists().lights) {
        light.direction = l->transform().forward();
        light.color = l->color * l->intensity;
        break;
    }
    fog.enabled = RenderSettings::fog;
    fog.color = glm::vec3(RenderSettings::fogColor);
    fog.start = RenderSettings::fogStartDistance;
    // Keeps the end beyond the start when the settings make them equal or swap them.
    fog.end = std::max(RenderSettings::fogEndDistance, fog.start + 1e-3f);

    post = PostState{};
    if (QualitySettings::postProcessingEnabled() && quality.postProcessing && !Lists().postVolumes.empty()) {
        bool layerOnCamera = false;
        // Post-processing needs a layer on the very object that holds this camera, besides both
        // quality switches and at least one volume; the first volume supplies the values.
        for (const PostProcessLayer* layer : Lists().postLayers)
            if (&layer->gameObject() == &camera.gameObject()) layerOnCamera = true;
        if (layerOnCamera) {
            const PostProcessVolume& v = *Lists().postVolumes.front();
            post.enabled = true;
            post.bloomIntensity = v.bloomIntensity;
            post.bloomThreshold = v.bloomThreshold;
            post.exposure = v.exposure;
            post.contrast = v.contrast;
            post.saturation = v.saturation;
            post.tint = v.tint;
            post.vignette = v.vignette;
        }
    }

    GatherMeshes();
    GatherSprites();

    // Equal keys must end up side by side for Emit to instance them. Within a key the nearer ones
    // go first, so that they can hide the pixels of those behind.
    std::sort(opaqueOrder_.begin(), opaqueOrder_.end(),
              [](const SortEntry& a, const SortEntry& b) { return a.key != b.key ? a.key < b.key : a.depth < b.depth; });
    // Blending needs far before near, so depth comes ahead of the key here, after the material's
    // queue. The key only settles ties, which still lets equal items at one depth share a batch.
    std::sort(transparentOrder_.begin(), transparentOrder_.end(), [this](const SortEntry& a, const SortEntry& b) {
        const int qa = items_[a.item].material->queue, qb = items_[b.item].material->queue;
        if (qa != qb) return qa < qb;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.key < b.key;
    });
    Emit(opaqueOrder_, opaque, true);
    Emit(transparentOrder_, transparent, false); // blended things keep their back-to-front order
    GatherParticles();
    return true;
}

void RenderList::SetUpView(const Camera& camera, int width, int height) {
    // At least 1, so that a minimized window doesn't divide by zero in the aspect ratio.
    view.width = std::max(width, 1);
    view.height = std::max(height, 1);
    const Transform& t = camera.transform();
    glm::vec3 position = t.position();
    glm::quat rotation = t.rotation();
    if (const CameraOffset* offset = camera.GetComponent<CameraOffset>()) {
        // Must come before the rotation is changed: the offset's position is measured along the
        // camera's own axes, not the turned ones.
        position += rotation * offset->position;
        rotation = rotation * EulerToQuat(offset->eulerDegrees);
    }
    // Built from position and rotation alone, so a scale on the camera's object doesn't distort
    // the view.
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    // +Z is forward in the game and -Z in GL: flip after the inverse placement.
    view.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(placement);
    const float aspect = static_cast<float>(view.width) / static_cast<float>(view.height);
    view.projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, camera.nearClipPlane, camera.farClipPlane);
    view.viewProjection = view.projection * view.view;
    view.position = position;
    view.right = rotation * glm::vec3(1, 0, 0);
    view.up = rotation * glm::vec3(0, 1, 0);
    view.forward = rotation * glm::vec3(0, 0, 1);
    view.background = camera.backgroundColor;

    // Frustum planes (inward normals) from the combined matrix.
    const glm::mat4 m = glm::transpose(view.viewProjection);
    // After the transpose m[i] is row i of the matrix. A point is inside the left edge when x >=
    // -w in clip space, that is when (row 3 + row 0) · p >= 0; the other five planes follow in the
    // same way.
    frustum_[0] = m[3] + m[0];
    frustum_[1] = m[3] - m[0];
    frustum_[2] = m[3] + m[1];
    frustum_[3] = m[3] - m[1];
    frustum_[4] = m[3] + m[2];
    frustum_[5] = m[3] - m[2];
    // With unit normals the plane equation gives a true distance, which Visible compares with a
    // radius.
    for (auto& plane : frustum_) plane /= glm::length(glm::vec3(plane));
}

// Tests the bounding sphere. It is rejected only when wholly behind one plane, so something just
// outside a frustum corner may still be drawn, but nothing in view whose sphere encloses it is
// lost.
bool RenderList::Visible(const Mesh& mesh, const glm::mat4& model) const {
    const glm::vec3 center = glm::vec3(model * glm::vec4(mesh.boundsCenter(), 1.0f));
    const float radius = mesh.boundsRadius() * MaxScale(model);
    for (const auto& plane : frustum_)
        if (glm::dot(glm::vec3(plane), center) + plane.w < -radius) return false;
    return true;
}

// Opaque things wholly beyond the fog's end look exactly like the fog: skip them.
bool RenderList::Fogged(const Mesh& mesh, const glm::mat4& model) const {
    // Measured as straight distance from the camera to the sphere's nearest point: centre 50 away
    // with radius 5 and a fog end of 40 gives 45 > 40 and is skipped.
    if (!fog.enabled) return false;
    const glm::vec3 center = glm::vec3(model * glm::vec4(mesh.boundsCenter(), 1.0f));
    const float radius = mesh.boundsRadius() * MaxScale(model);
    return glm::length(center - view.position) - radius > fog.end;
}

void RenderList::GatherMeshes() {
    const glm::vec3 forward = view.forward;
    const float lodBias = QualitySettings::lodBias();
    for (MeshRenderer* renderer : Lists().meshes) {
        MeshFilter* filter = renderer->filter();
        if (!filter || !filter->mesh) continue;
        const glm::mat4 model = renderer->transform().localToWorldMatrix();
        const glm::vec3 origin(model[3]);
        // Sorting uses the distance along the view direction, while the level of detail below uses
        // the straight distance, which doesn't change when the camera turns.
        const float depth = glm::dot(origin - view.position, forward);
        const Mesh* mesh = filter->lods.empty() ? filter->mesh.get() : filter->MeshAt(glm::length(origin - view.position), lodBias);
        if (!mesh || mesh->indices.empty()) continue;
        bool fogged = fog.enabled;
        // One material that ignores fog, or a missing one, is enough to keep the renderer from
        // being skipped for fog, since that part would still show.
        for (const MaterialHandle& m : renderer->materials) fogged = fogged && m && m->fog;
        if (renderer->frustumCulling && (!Visible(*mesh, model) || (fogged && Fogged(*mesh, model)))) {
            ++culledCount;
            continue;
        }
        const int subMeshes = mesh->subMeshCount();
        for (int sub = 0; sub < subMeshes; ++sub) {
            // Each sub-mesh becomes an item of its own, so one renderer can feed both the opaque
            // and the transparent list.
            const Material* material = renderer->MaterialFor(sub).get();
            if (!material) material = &DefaultMaterial();
            const auto index = static_cast<std::uint32_t>(items_.size());
            items_.push_back({mesh, sub, material, model, renderer->color, renderer->postProcessing});
            // The entry holds an index rather than a pointer, since items_ may move in memory as
            // it grows.
            const SortEntry entry{IdentityKey(material, mesh, sub, renderer->postProcessing), depth, index};
            (material->transparent() ? transparentOrder_ : opaqueOrder_).push_back(entry);
        }
    }
}

void RenderList::GatherSprites() {
    const Mesh& quad = SpriteQuad();
    const glm::vec3 lookForward = view.forward;
    for (SpriteRenderer* sprite : Lists().sprites) {
        const Transform& t = sprite->transform();
        glm::mat4 model;
        if (sprite->billboard) {
            const glm::vec3 scale = t.lossyScale();
            // The columns are the camera's right and up axes scaled by the sprite's size, then its
            // forward axis and the position. The object's own rotation is thus left out.
            model = glm::mat4(glm::vec4(view.right * sprite->size.x * scale.x, 0.0f),
                              glm::vec4(view.up * sprite->size.y * scale.y, 0.0f), glm::vec4(lookForward, 0.0f),
                              glm::vec4(t.position(), 1.0f));
        } else {
            model = t.localToWorldMatrix() * glm::scale(glm::mat4(1.0f), glm::vec3(sprite->size, 1.0f));
        }
        if (!Visible(quad, model)) {
            ++culledCount;
            continue;
        }
        const Material* material = sprite->material ? sprite->material.get() : &DefaultSpriteMaterial();
        const auto index = static_cast<std::uint32_t>(items_.size());
        items_.push_back({&quad, 0, material, model, sprite->color, sprite->postProcessing});
        const float depth = glm::dot(glm::vec3(model[3]) - view.position, lookForward);
        // Sprites are always put in the transparent list, whatever their material's blend mode,
        // and are ordered by depth.
        transparentOrder_.push_back({IdentityKey(material, &quad, 0, sprite->postProcessing), depth, index});
    }
}

// Decides whether an entry may be merged. EmitMerged reads every attribute by vertex index without
// checks of its own, so the arrays must have equal lengths and the indices must be in range here.
bool RenderList::Small(const SortEntry& entry) const {
    const Item& item = items_[entry.item];
    const Mesh& mesh = *item.mesh;
    const std::size_t n = mesh.positions.size();
    if (n > static_cast<std::size_t>(kMergeVertexLimit) || mesh.normals.size() != n || mesh.colors.size() != n ||
        mesh.uvs.size() != n)
        return false;
    // A broken mesh is left to the renderer, which says what is wrong with it.
    const SubMesh sub = mesh.subMesh(item.subMesh);
    // Widened to avoid a 32-bit wrap in the sum.
    if (static_cast<std::size_t>(sub.firstIndex) + sub.indexCount > mesh.indices.size()) return false;
    for (std::uint32_t k = sub.firstIndex; k < sub.firstIndex + sub.indexCount; ++k)
        if (mesh.indices[k] >= n) return false;
    return true;
}

// Entries must arrive sorted so that equal keys are adjacent. A batch's instances lie in one
// unbroken run of the shared instance array, given by a first index and a count.
void RenderList::Emit(std::vector<SortEntry>& order, std::vector<DrawBatch>& out, bool mergeSmall) {
    const std::size_t n = order.size();
    // Drawn once: no other entry has its mesh, sub-mesh and material.
    auto single = [&](std::size_t i) {
        // Looking at the two neighbours is enough because the list is sorted by key whenever
        // merging is on.
        return (i == 0 || order[i - 1].key != order[i].key) && (i + 1 == n || order[i + 1].key != order[i].key);
    };
    // Same material and post-processing (the key's top bits and its lowest), any mesh.
    auto sameLook = [](std::uint64_t a, std::uint64_t b) { return (a >> 39) == (b >> 39) && (a & 1u) == (b & 1u); };
    std::uint64_t lastKey = ~0ull;
    for (std::size_t i = 0; i < n;) {
        // Repeated meshes are left to instancing, which is why only single ones are considered for
        // merging.
        if (mergeSmall && single(i) && Small(order[i])) {
            std::size_t end = i + 1;
            while (end < n && sameLook(order[end].key, order[i].key) && single(end) && Small(order[end])) ++end;
            // A run that is too short falls through: its first entry is drawn normally and the
            // scan resumes at the next one.
            if (end - i >= static_cast<std::size_t>(kMergeMinimum)) {
                EmitMerged(order.data() + i, order.data() + end, out);
                // Makes the next entry open a new batch instead of adding instances to the merged
                // one, which is now the last in `out`.
                lastKey = ~0ull;
                i = end;
                continue;
            }
        }
        const SortEntry& entry = order[i];
        const Item& item = items_[entry.item];
        // The batch remembers where its instances start; the count begins at 0 and goes up with
        // each entry, including this first one.
        if (out.empty() || entry.key != lastKey) {
            out.push_back({item.mesh, item.subMesh, item.material, static_cast<std::uint32_t>(instances.size()), 0,
                           item.postProcessing});
            lastKey = entry.key;
        }
        instances.push_back({item.model, item.color});
        ++out.back().count;
        ++i;
    }
}

// Bakes the entries' placements and colours into one world-space mesh drawn as a single instance.
// The caller must have passed every entry through Small and made sure that they share a material
// and post-processing flag.
void RenderList::EmitMerged(const SortEntry* first, const SortEntry* last, std::vector<DrawBatch>& out) {
    // The pool grows only when this frame needs more merged meshes than any before it. It holds
    // handles, so growing doesn't move meshes that earlier batches point to.
    if (mergedUsed_ == merged_.size()) merged_.push_back(MakeMesh("Merged"));
    Mesh& merged = *merged_[mergedUsed_++];
    merged.positions.clear();
    merged.normals.clear();
    merged.colors.clear();
    merged.uvs.clear();
    merged.indices.clear();
    merged.subMeshes.clear();
    for (const SortEntry* entry = first; entry != last; ++entry) {
        const Item& item = items_[entry->item];
        const Mesh& mesh = *item.mesh;
        const SubMesh sub = mesh.subMesh(item.subMesh);
        const glm::mat3 a(item.model);
        // The normals as the mesh shader turns them: by the cofactors, flipped with the handedness.
        const glm::mat3 cofactor(glm::cross(a[1], a[2]), glm::cross(a[2], a[0]), glm::cross(a[0], a[1]));
        const float handedness = glm::dot(a[0], glm::cross(a[1], a[2])) < 0.0f ? -1.0f : 1.0f;
        // Maps the source's vertices to merged ones, with ~0 for "not copied yet". It is refilled
        // for each entry, as vertex numbers mean something else in the next mesh.
        remap_.assign(mesh.positions.size(), ~0u);
        for (std::uint32_t k = sub.firstIndex; k < sub.firstIndex + sub.indexCount; ++k) {
            const std::uint32_t v = mesh.indices[k];
            // A vertex used by several triangles is copied once, and vertices that this sub-mesh
            // doesn't use are left out.
            if (remap_[v] == ~0u) {
                remap_[v] = static_cast<std::uint32_t>(merged.positions.size());
                merged.positions.push_back(glm::vec3(item.model * glm::vec4(mesh.positions[v], 1.0f)));
                merged.normals.push_back(cofactor * mesh.normals[v] * handedness);
                // The instance colour goes into the vertices because the whole batch has only one
                // instance, which stays white.
                merged.colors.push_back(mesh.colors[v] * item.color);
                merged.uvs.push_back(mesh.uvs[v]);
            }
            merged.indices.push_back(remap_[v]);
        }
    }
    // The pooled mesh keeps its id, so only the raised version tells the renderer to upload the
    // new contents.
    merged.MarkChanged();
    const Item& look = items_[first->item];
    out.push_back({&merged, 0, look.material, static_cast<std::uint32_t>(instances.size()), 1, look.postProcessing});
    // Identity placement, as the positions are already in world space.
    instances.push_back({glm::mat4(1.0f), glm::vec4(1.0f)});
    // Counts the entries folded in, not the meshes made: ten entries in one merged mesh add 10.
    mergedCount += static_cast<int>(last - first);
}

// Adds one billboard per living particle, with emitters of the same look sharing a batch. Emitters
// are not culled and particles are not sorted by depth.
void RenderList::GatherParticles() {
    const auto& emitters = Lists().particles;
    for (std::uint32_t i = 0; i < emitters.size(); ++i) {
        const ParticleEmitter* e = emitters[i];
        if (e->aliveCount() == 0) continue;
        const Material* material = e->material ? e->material.get() : &DefaultParticleMaterial();
        // Here the entry's item is an index into the emitter list, not into items_.
        particleOrder_.push_back({IdentityKey(material, nullptr, 0, e->postProcessing), 0.0f, i});
    }
    // Emitters with equal keys keep their list order, so the drawing order doesn't flicker between
    // frames.
    std::sort(particleOrder_.begin(), particleOrder_.end(),
              [](const SortEntry& a, const SortEntry& b) { return a.key != b.key ? a.key < b.key : a.item < b.item; });
    std::uint64_t lastKey = ~0ull;
    for (const SortEntry& entry : particleOrder_) {
        const ParticleEmitter& e = *emitters[entry.item];
        const Material* material = e.material ? e.material.get() : &DefaultParticleMaterial();
        if (particles.empty() || entry.key != lastKey) {
            particles.push_back({nullptr, 0, material, static_cast<std::uint32_t>(billboards.size()), 0, e.postProcessing});
            lastKey = entry.key;
        }
        // Particles in world space are already placed; the others are moved by the emitter's
        // current matrix, and their size grows with its largest scale.
        const glm::mat4 model = e.worldSpace ? glm::mat4(1.0f) : e.transform().localToWorldMatrix();
        const float scale = e.worldSpace ? 1.0f : MaxScale(model);
        for (const auto& p : e.particles()) {
            const glm::vec3 center = e.worldSpace ? p.position : glm::vec3(model * glm::vec4(p.position, 1.0f));
            billboards.push_back({center, e.SizeAt(p) * scale, e.ColorAt(p), p.rotation});
        }
        // Set anew after each emitter, so the count covers all billboards added since the batch
        // began.
        particles.back().count = static_cast<std::uint32_t>(billboards.size()) - particles.back().first;
    }
}

} // namespace engine::render
