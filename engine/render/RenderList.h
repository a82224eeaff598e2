#pragma once
// One frame's worth of drawing, built from the enabled renderers after Engine::Step and
// handed to the platform renderer. Building is plain CPU work with no graphics calls, so it
// runs (and is tested) without a display.
//
// Opaque objects are grouped by mesh, sub-mesh and material: each group is one instanced
// draw, however many pooled copies of a cube are on the track. Blended meshes and sprites
// follow, back to front, merged where neighbours share a mesh and material; particles last.
// Small opaque meshes drawn once each that share a material (the halves of sliced cubes) are
// moved into world space on the CPU and drawn together as one mesh of the list's own.
// The lists are kept between frames so that a steady scene allocates nothing.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"

namespace engine::render {

struct Instance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
};

struct Billboard {
    glm::vec3 center{0.0f};
    float size = 1.0f;
    glm::vec4 color{1.0f};
    float rotation = 0.0f;
};

struct DrawBatch {
    const Mesh* mesh = nullptr; // none for billboards
    int subMesh = 0;
    const Material* material = nullptr;
    std::uint32_t first = 0; // into instances, or billboards
    std::uint32_t count = 0;
    bool postProcessing = true;
};

struct ViewState {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 right{1, 0, 0};
    glm::vec3 up{0, 1, 0};
    glm::vec3 forward{0, 0, 1};
    glm::vec4 background{0, 0, 0, 1};
    int width = 1;
    int height = 1;
};

struct LightState {
    glm::vec3 direction{0.0f, -1.0f, 0.0f}; // the way the light travels
    glm::vec3 color{0.0f};
    glm::vec3 ambient{0.2f};
};

struct FogState {
    bool enabled = false;
    glm::vec3 color{0.5f};
    float start = 0.0f;
    float end = 300.0f;
};

struct PostState {
    bool enabled = false;
    float bloomIntensity = 0.0f;
    float bloomThreshold = 1.0f;
    float exposure = 1.0f;
    float contrast = 1.0f;
    float saturation = 1.0f;
    glm::vec3 tint{1.0f};
    float vignette = 0.0f;
};

class RenderList {
public:
    // Builds the frame as the main camera sees it into a target of width × height pixels.
    // False (and an empty frame with a black background) when there is no camera.
    bool Build(int width, int height);
    bool Build(const Camera& camera, int width, int height);

    ViewState view;
    LightState light;
    FogState fog;
    PostState post;
    QualityPreset quality;
    bool hasCamera = false;

    std::vector<Instance> instances;
    std::vector<Billboard> billboards;
    std::vector<DrawBatch> opaque;
    std::vector<DrawBatch> transparent; // meshes and sprites, back to front
    std::vector<DrawBatch> particles;

    int culledCount = 0; // renderers skipped as outside the view this frame
    int mergedCount = 0; // small meshes drawn inside merged ones this frame

    // A small mesh drawn once has at most this many vertices to be merged with others.
    static constexpr int kMergeVertexLimit = 512;
    // Merging copies vertices every frame: only worth it when it saves this many draws or more.
    static constexpr int kMergeMinimum = 4;
    std::size_t batchCount() const { return opaque.size() + transparent.size() + particles.size(); }

    // The built-in quad that sprites are drawn with.
    static const Mesh& SpriteQuad();
    static const Material& DefaultMaterial();
    static const Material& DefaultSpriteMaterial();
    static const Material& DefaultParticleMaterial();

private:
    struct Item {
        const Mesh* mesh;
        int subMesh;
        const Material* material;
        glm::mat4 model;
        glm::vec4 color;
        bool postProcessing;
    };
    struct SortEntry {
        std::uint64_t key;
        float depth;
        std::uint32_t item;
    };

    void Clear();
    void SetUpView(const Camera& camera, int width, int height);
    void GatherMeshes();
    void GatherSprites();
    void GatherParticles();
    void Emit(std::vector<SortEntry>& order, std::vector<DrawBatch>& out, bool mergeSmall);
    bool Small(const SortEntry& entry) const;
    void EmitMerged(const SortEntry* first, const SortEntry* last, std::vector<DrawBatch>& out);
    bool Visible(const Mesh& mesh, const glm::mat4& model) const;
    bool Fogged(const Mesh& mesh, const glm::mat4& model) const;

    glm::vec4 frustum_[6];
    std::vector<Item> items_;
    std::vector<SortEntry> opaqueOrder_;
    std::vector<SortEntry> transparentOrder_;
    std::vector<SortEntry> particleOrder_;
    std::vector<MeshHandle> merged_; // reused from frame to frame
    std::size_t mergedUsed_ = 0;
    std::vector<std::uint32_t> remap_;
    Ref<Camera> camera_;
    long lookedUpAt_ = -1000;
};

} // namespace engine::render
