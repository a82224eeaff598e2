/*
 * Keeps GL copies of the engine's meshes and textures in two maps keyed by the source's id. Upload
 * and TextureFor run while drawing: they return the copy at once when its version matches the
 * source's, and otherwise send the data again into the same GL names. Entries hold weak pointers,
 * so Sweep can see that a source is gone and free its copy. QueryLimits has to come before
 * SetPresetAnisotropy, whose clamp uses what it found, and MakeWhite before an empty handle is
 * drawn.
 */
#include "platform/render/GpuResources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "diagnostics/Log.h"

namespace platform::render {
namespace {
constexpr const char* TAG = "Renderer";

using engine::render::Mesh;

// Clamping first keeps colours outside 0 to 1 from wrapping in the cast, and the added half rounds
// to nearest: 0.5 gives 128, 1.0 gives 255.5, cut to 255.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

void GpuResources::QueryLimits() {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    anisotropic_ = extensions && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic");
    if (anisotropic_) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        maxAnisotropy_ = std::max(1, static_cast<int>(most));
    }
}

void GpuResources::MakeWhite() {
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // GL's default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void GpuResources::Release() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes_.clear();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    textures_.clear();
    if (white_) glDeleteTextures(1, &white_);
}

GpuMesh* GpuResources::Upload(const Mesh& m, FrameStats& stats) {
    // A mesh seen for the first time gets an empty entry here, and its zero vao sends it past the
    // early return. Map entries don't move when others are added, so the returned pointer holds
    // until Sweep or Release erases the entry.
    GpuMesh& gpu = meshes_[m.id()];
    if (gpu.vao && gpu.version == m.version()) return &gpu;
    std::string why;
    if (!m.Validate(why)) {
        if (gpu.version != m.version()) Log::Error(TAG, "Can't draw mesh '" + m.name + "': " + why);
        gpu.version = m.version();
        return nullptr;
    }
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    // The mesh has to be owned by a shared_ptr: otherwise this pointer is empty and the next Sweep
    // takes the entry for an orphan.
    gpu.owner = m.weak_from_this();
    gpu.version = m.version();
    std::vector<GpuVertex>& vertices = uploadVertices_; // merged meshes come every frame: no allocation
    vertices.resize(m.positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        GpuVertex& v = vertices[i];
        std::memcpy(v.position, &m.positions[i], sizeof v.position);
        std::memcpy(v.normal, &m.normals[i], sizeof v.normal);
        std::memcpy(v.uv, &m.uvs[i], sizeof v.uv);
        for (int c = 0; c < 4; ++c) v.color[c] = Byte(m.colors[i][c]);
    }
    // The vertex array records the index buffer binding and the attribute pointers, so it is bound
    // before them.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(32));
    // Attributes 4 to 8 advance once per instance. Their pointers are left to the renderer's
    // DrawMeshBatch, since the place in the instance buffer differs from batch to batch.
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    ++stats.meshUploads;
    return &gpu;
}

GLuint GpuResources::TextureFor(const engine::render::TextureHandle& texture, FrameStats& stats) {
    if (!texture) return white_;
    GpuTexture& gpu = textures_[texture->id()];
    if (gpu.id && gpu.version == texture->version()) {
        // The preset changed since the upload: only the filtering follows, the pixels stay.
        if (gpu.slanted && gpu.anisotropy != anisotropy_) SetAnisotropy(gpu, anisotropy_);
        return gpu.id;
    }
    if (!gpu.id) glGenTextures(1, &gpu.id);
    gpu.owner = texture;
    gpu.version = texture->version();
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels().data());
    using engine::render::TextureFilter;
    const bool mips = texture->mipmaps && texture->filter != TextureFilter::Nearest;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    // A mipmap filter is chosen only when mipmaps were just generated, since a texture lacking
    // them would be incomplete under it.
    switch (texture->filter) {
    case TextureFilter::Nearest: minFilter = magFilter = GL_NEAREST; break;
    case TextureFilter::Bilinear: minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR; break;
    case TextureFilter::Trilinear: minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR; break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    const GLint wrap = texture->wrap == engine::render::TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gpu.slanted = mips && texture->slanted;
    SetAnisotropy(gpu, gpu.slanted ? anisotropy_ : 1); // a texture keeps its filtering through a new upload
    ++stats.textureUploads;
    return gpu.id;
}

// Binds the texture on the active unit and leaves it there. Without the extension nothing is set
// and the recorded level stays 1, the same value SetPresetAnisotropy then stores, so TextureFor
// sees no difference to follow.
void GpuResources::SetAnisotropy(GpuTexture& gpu, int level) {
    if (!anisotropic_) return;
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(level));
    gpu.anisotropy = level;
}

// Erasing returns the next iterator, so only kept entries advance it. This must not run while a
// pointer from Upload is in use.
void GpuResources::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Asks GL for the level in force instead of using the recorded one, and puts the earlier binding
// back so that drawing isn't disturbed. 0 means the texture has no GPU copy, 1 that the device has
// no such filtering.
float GpuResources::TextureAnisotropy(const engine::render::Texture& texture) const {
    const auto it = textures_.find(texture.id());
    if (it == textures_.end() || !it->second.id) return 0.0f;
    if (!anisotropic_) return 1.0f;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, it->second.id);
    GLfloat level = 0.0f;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return level;
}

} // namespace platform::render
