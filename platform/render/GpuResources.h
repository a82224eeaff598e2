#pragma once
// The meshes and textures the renderer keeps on the GPU, by id: uploaded the first time they
// are drawn and again when their version changes, released at the sweep after their last
// handle goes. Also the 1×1 white texture drawn for materials without one, and the texture
// filtering the device offers. Needs a current GL ES 3 context; Release before it goes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderList.h"
#include "platform/render/Gl.h"
#include "platform/render/Renderer.h"

namespace platform::render {

// Vertex layout of uploaded meshes.
struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 36);

struct GpuMesh {
    std::weak_ptr<const engine::render::Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
};

struct GpuTexture {
    std::weak_ptr<const engine::render::Texture> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
    bool slanted = false; // mipmapped and seen at a grazing angle: filtered with the preset's anisotropy
    int anisotropy = 1; // the level its filtering was last set to
};

class GpuResources {
public:
    // Reads whether, and how far, the device filters textures anisotropically.
    void QueryLimits();
    void MakeWhite();
    void Release();

    // The mesh's buffers, uploaded when new or changed; null (after a "Can't" line once per
    // version) when the mesh is not valid.
    GpuMesh* Upload(const engine::render::Mesh& m, FrameStats& stats);
    // The texture to bind for the handle: the white one when there is none.
    GLuint TextureFor(const engine::render::TextureHandle& texture, FrameStats& stats);
    // Releases what belonged to meshes and textures that are gone.
    void Sweep();

    // The preset's anisotropy, kept within the device's, for the slanted textures drawn from now on.
    void SetPresetAnisotropy(int level) { anisotropy_ = anisotropic_ ? std::clamp(level, 1, maxAnisotropy_) : 1; }
    float TextureAnisotropy(const engine::render::Texture& texture) const;
    int maxAnisotropy() const { return maxAnisotropy_; }
    GLuint white() const { return white_; }

private:
    void SetAnisotropy(GpuTexture& gpu, int level);

    std::vector<GpuVertex> uploadVertices_;
    std::unordered_map<std::uint32_t, GpuMesh> meshes_;
    std::unordered_map<std::uint32_t, GpuTexture> textures_;
    GLuint white_ = 0;
    bool anisotropic_ = false;
    int maxAnisotropy_ = 1;
    int anisotropy_ = 1; // the preset's level within the device's, for slanted textures
};

} // namespace platform::render
