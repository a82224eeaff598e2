#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "diagnostics/Log.h"
#include "platform/render/Gl.h"
#include "platform/render/Shaders.h"

namespace platform::render {
namespace {
constexpr const char* TAG = "Renderer";
constexpr int kSweepEveryFrames = 120;

using engine::render::BlendMode;
using engine::render::DrawBatch;
using engine::render::Material;
using engine::render::Mesh;
using engine::render::RenderList;
using engine::render::Texture;

// Vertex layout of uploaded meshes.
struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 36);

constexpr GLsizei kInstanceStride = sizeof(engine::render::Instance); // mat4 + colour
constexpr GLsizei kBillboardStride = sizeof(engine::render::Billboard); // centre, size, colour, rotation
static_assert(kInstanceStride == 80);
static_assert(kBillboardStride == 36);

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

GLuint Compile(GLenum type, const char* source, const char* name) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error(TAG, std::string("Can't compile the ") + name + " shader: " + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        Log::Error(TAG, std::string("Can't link the ") + name + " program: " + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

struct MeshProgram {
    GLuint id = 0;
    GLint viewProjection, uvScale, uvOffset, texture, color, emission, lit, blend, postMask, lightDirection, lightColor,
        ambient, specular, shininess, cameraPosition, fog, fogColor, fogRange;
    void Locate() {
        auto at = [this](const char* n) { return glGetUniformLocation(id, n); };
        viewProjection = at("uViewProjection");
        uvScale = at("uUvScale");
        uvOffset = at("uUvOffset");
        texture = at("uTexture");
        color = at("uColor");
        emission = at("uEmission");
        lit = at("uLit");
        blend = at("uBlend");
        postMask = at("uPostMask");
        lightDirection = at("uLightDirection");
        lightColor = at("uLightColor");
        ambient = at("uAmbient");
        specular = at("uSpecular");
        shininess = at("uShininess");
        cameraPosition = at("uCameraPosition");
        fog = at("uFog");
        fogColor = at("uFogColor");
        fogRange = at("uFogRange");
    }
};

struct ParticleProgram {
    GLuint id = 0;
    GLint viewProjection, right, up, texture, textured, color, blend, cameraPosition, fog, fogColor, fogRange;
    void Locate() {
        auto at = [this](const char* n) { return glGetUniformLocation(id, n); };
        viewProjection = at("uViewProjection");
        right = at("uRight");
        up = at("uUp");
        texture = at("uTexture");
        textured = at("uTextured");
        color = at("uColor");
        blend = at("uBlend");
        cameraPosition = at("uCameraPosition");
        fog = at("uFog");
        fogColor = at("uFogColor");
        fogRange = at("uFogRange");
    }
};

struct CompositeProgram {
    GLuint id = 0;
    GLint scene, bloom, texel, fxaa, post, bloomIntensity, exposure, contrast, saturation, tint, vignette;
    void Locate() {
        auto at = [this](const char* n) { return glGetUniformLocation(id, n); };
        scene = at("uScene");
        bloom = at("uBloom");
        texel = at("uTexel");
        fxaa = at("uFxaa");
        post = at("uPost");
        bloomIntensity = at("uBloomIntensity");
        exposure = at("uExposure");
        contrast = at("uContrast");
        saturation = at("uSaturation");
        tint = at("uTint");
        vignette = at("uVignette");
    }
};

struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
};

struct GpuTexture {
    std::weak_ptr<const Texture> owner;
    std::uint64_t version = 0;
    GLuint id = 0;
    bool slanted = false; // mipmapped and seen at a grazing angle: filtered with the preset's anisotropy
    int anisotropy = 1; // the level its filtering was last set to
};

// An off-screen colour target, optionally with depth.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = Target{};
    }
};

// The multisampled scene target, resolved into a Target.
struct MsTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = MsTarget{};
    }
};

} // namespace

struct Renderer::Impl {
    MeshProgram mesh;
    ParticleProgram particle;
    CompositeProgram composite;
    GLuint bright = 0, blur = 0, ui = 0;
    GLint brightScene = -1, brightThreshold = -1, blurSource = -1, blurStep = -1, uiScreen = -1, uiTexture = -1;

    GLuint instanceBuffer = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint particleVao = 0, cornerBuffer = 0;
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLsizeiptr uiVboCapacity = 0, uiIboCapacity = 0;
    GLuint white = 0;
    bool anisotropic = false;
    int maxAnisotropy = 1;
    int anisotropy = 1; // the preset's level within the device's, for slanted textures
    int maxSamples = 0;

    Target scene, bloomA, bloomB;
    MsTarget msScene;
    bool targetsBroken = false; // off-screen targets failed once: draw straight to the window

    std::vector<GpuVertex> uploadVertices;
    std::unordered_map<std::uint32_t, GpuMesh> meshes;
    std::unordered_map<std::uint32_t, GpuTexture> textures;
    long frame = 0;
    FrameStats stats;
    std::string description;

    bool Init();
    void Release();
    GpuMesh* Upload(const Mesh& m);
    GLuint TextureFor(const engine::render::TextureHandle& texture);
    void SetAnisotropy(GpuTexture& gpu, int level);
    void Sweep();
    bool EnsureTargets(int width, int height, int samples, bool bloom);
    void UploadInstances(const RenderList& list);
    void DrawScene(const RenderList& list);
    void DrawMeshBatch(const RenderList& list, const DrawBatch& batch);
    void DrawParticleBatch(const RenderList& list, const DrawBatch& batch);
    void SetBlend(const Material& material, bool postProcessing);
    void Composite(const RenderList& list, int width, int height);
    void Fullscreen() {
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.postDrawCalls;
        ++stats.drawCalls;
    }
};

bool Renderer::Impl::Init() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!version) {
        Log::Error(TAG, "Can't start the renderer: no current GL context");
        return false;
    }
    description = std::string(version) + " | " + (renderer ? renderer : "unknown");
    if (std::strstr(version, "OpenGL ES ") && version[10] < '3') {
        Log::Error(TAG, std::string("Can't start the renderer: it needs OpenGL ES 3.0, the context is ") + version);
        return false;
    }
    mesh.id = Link(shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
    particle.id = Link(shaders::kParticleVertex, shaders::kParticleFragment, "particle");
    composite.id = Link(shaders::kFullscreenVertex, shaders::kCompositeFragment, "composite");
    bright = Link(shaders::kFullscreenVertex, shaders::kBrightFragment, "glow");
    blur = Link(shaders::kFullscreenVertex, shaders::kBlurFragment, "blur");
    ui = Link(shaders::kUiVertex, shaders::kUiFragment, "ui");
    if (!mesh.id || !particle.id || !composite.id || !bright || !blur || !ui) return false;
    mesh.Locate();
    particle.Locate();
    composite.Locate();
    brightScene = glGetUniformLocation(bright, "uScene");
    brightThreshold = glGetUniformLocation(bright, "uThreshold");
    blurSource = glGetUniformLocation(blur, "uSource");
    blurStep = glGetUniformLocation(blur, "uStep");
    uiScreen = glGetUniformLocation(ui, "uScreen");
    uiTexture = glGetUniformLocation(ui, "uTexture");

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    anisotropic = extensions && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic");
    if (anisotropic) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        maxAnisotropy = std::max(1, static_cast<int>(most));
    }
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);

    glGenBuffers(1, &instanceBuffer);
    glGenVertexArrays(1, &emptyVao);

    // Particle quad corners, with the instance attributes read from the instance buffer.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerBuffer);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (GLuint a = 4; a <= 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const auto stride = static_cast<GLsizei>(sizeof(engine::render::UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(16));
    glBindVertexArray(0);

    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        Log::Error(TAG, "Can't set up the renderer: GL error " + std::to_string(error));
        return false;
    }
    return true;
}

void Renderer::Impl::Release() {
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    scene.Release();
    bloomA.Release();
    bloomB.Release();
    msScene.Release();
    const GLuint programs[] = {mesh.id, particle.id, composite.id, bright, blur, ui};
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
    const GLuint buffers[] = {instanceBuffer, cornerBuffer, uiVbo, uiIbo};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    const GLuint vaos[] = {particleVao, emptyVao, uiVao};
    for (GLuint v : vaos)
        if (v) glDeleteVertexArrays(1, &v);
    if (white) glDeleteTextures(1, &white);
}

GpuMesh* Renderer::Impl::Upload(const Mesh& m) {
    GpuMesh& gpu = meshes[m.id()];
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
    gpu.owner = m.weak_from_this();
    gpu.version = m.version();
    std::vector<GpuVertex>& vertices = uploadVertices; // merged meshes come every frame: no allocation
    vertices.resize(m.positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        GpuVertex& v = vertices[i];
        std::memcpy(v.position, &m.positions[i], sizeof v.position);
        std::memcpy(v.normal, &m.normals[i], sizeof v.normal);
        std::memcpy(v.uv, &m.uvs[i], sizeof v.uv);
        for (int c = 0; c < 4; ++c) v.color[c] = Byte(m.colors[i][c]);
    }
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
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    ++stats.meshUploads;
    return &gpu;
}

GLuint Renderer::Impl::TextureFor(const engine::render::TextureHandle& texture) {
    if (!texture) return white;
    GpuTexture& gpu = textures[texture->id()];
    if (gpu.id && gpu.version == texture->version()) {
        // The preset changed since the upload: only the filtering follows, the pixels stay.
        if (gpu.slanted && gpu.anisotropy != anisotropy) SetAnisotropy(gpu, anisotropy);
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
    SetAnisotropy(gpu, gpu.slanted ? anisotropy : 1); // a texture keeps its filtering through a new upload
    ++stats.textureUploads;
    return gpu.id;
}

void Renderer::Impl::SetAnisotropy(GpuTexture& gpu, int level) {
    if (!anisotropic) return;
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(level));
    gpu.anisotropy = level;
}

void Renderer::Impl::Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
bool MakeTarget(Target& t, int width, int height, bool withDepth) {
    t.Release();
    t.width = width;
    t.height = height;
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (withDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

bool MakeMsTarget(MsTarget& t, int width, int height, int samples) {
    t.Release();
    t.width = width;
    t.height = height;
    t.samples = samples;
    glGenFramebuffers(1, &t.fbo);
    glGenRenderbuffers(1, &t.color);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}
} // namespace

bool Renderer::Impl::EnsureTargets(int width, int height, int samples, bool bloom) {
    if (targetsBroken) return false;
    bool ok = true;
    if (scene.width != width || scene.height != height || !scene.fbo) ok = MakeTarget(scene, width, height, true) && ok;
    if (samples > 1) {
        if (msScene.width != width || msScene.height != height || msScene.samples != samples || !msScene.fbo)
            ok = MakeMsTarget(msScene, width, height, samples) && ok;
    } else if (msScene.fbo) {
        msScene.Release();
    }
    if (bloom) {
        const int bw = std::max(width / 4, 1), bh = std::max(height / 4, 1);
        if (bloomA.width != bw || bloomA.height != bh || !bloomA.fbo) ok = MakeTarget(bloomA, bw, bh, false) && ok;
        if (bloomB.width != bw || bloomB.height != bh || !bloomB.fbo) ok = MakeTarget(bloomB, bw, bh, false) && ok;
    }
    if (!ok) {
        Log::Error(TAG, "Can't make the off-screen targets (" + std::to_string(width) + "x" + std::to_string(height) +
                            "): drawing straight to the window without post-processing");
        scene.Release();
        msScene.Release();
        bloomA.Release();
        bloomB.Release();
        targetsBroken = true;
    }
    return ok;
}

void Renderer::Impl::UploadInstances(const RenderList& list) {
    const auto instanceBytes = static_cast<GLsizeiptr>(list.instances.size() * sizeof(engine::render::Instance));
    const auto billboardBytes = static_cast<GLsizeiptr>(list.billboards.size() * sizeof(engine::render::Billboard));
    const GLsizeiptr needed = instanceBytes + billboardBytes;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    if (needed > instanceCapacity) {
        instanceCapacity = std::max<GLsizeiptr>(needed + needed / 2, 64 * 1024);
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW); // orphan last frame's
    }
    if (instanceBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, instanceBytes, list.instances.data());
    if (billboardBytes) glBufferSubData(GL_ARRAY_BUFFER, instanceBytes, billboardBytes, list.billboards.data());
}

void Renderer::Impl::SetBlend(const Material& material, bool postProcessing) {
    const float mask = postProcessing ? 1.0f : 0.0f;
    switch (material.blend) {
    case BlendMode::Opaque:
        glDisable(GL_BLEND);
        break;
    case BlendMode::Alpha:
        // The alpha channel carries the post-processing mask: blend it by coverage too.
        glEnable(GL_BLEND);
        glBlendColor(0, 0, 0, mask);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
    glDepthMask(material.depthWrite ? GL_TRUE : GL_FALSE);
    if (material.cull == engine::render::CullMode::Back) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
}

void Renderer::Impl::DrawMeshBatch(const RenderList& list, const DrawBatch& batch) {
    GpuMesh* gpu = Upload(*batch.mesh);
    if (!gpu) return;
    const engine::render::SubMesh sub = batch.mesh->subMesh(batch.subMesh);
    if (sub.indexCount == 0) return;
    const Material& m = *batch.material;
    SetBlend(m, batch.postProcessing);
    glUniform4fv(mesh.color, 1, &m.color[0]);
    glUniform1f(mesh.emission, m.emission);
    glUniform1i(mesh.lit, m.shading == engine::render::Shading::Lit ? 1 : 0);
    glUniform1i(mesh.blend, static_cast<int>(m.blend));
    glUniform1f(mesh.postMask, batch.postProcessing ? 1.0f : 0.0f);
    glUniform1f(mesh.specular, m.specular);
    glUniform1f(mesh.shininess, m.shininess);
    glUniform2fv(mesh.uvScale, 1, &m.uvScale[0]);
    glUniform2fv(mesh.uvOffset, 1, &m.uvOffset[0]);
    glUniform1i(mesh.fog, list.fog.enabled && m.fog ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m.texture));

    glBindVertexArray(gpu->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t base = static_cast<std::size_t>(batch.first) * sizeof(engine::render::Instance);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<const void*>(base + column * 16));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kInstanceStride, reinterpret_cast<const void*>(base + 64));
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<std::size_t>(sub.firstIndex) * 4),
                            static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    ++stats.sceneDrawCalls;
    stats.instances += static_cast<int>(batch.count);
    stats.triangles += static_cast<long>(sub.indexCount / 3) * batch.count;
}

void Renderer::Impl::DrawParticleBatch(const RenderList& list, const DrawBatch& batch) {
    const Material& m = *batch.material;
    SetBlend(m, batch.postProcessing);
    glDisable(GL_CULL_FACE);
    glUniform4fv(particle.color, 1, &m.color[0]);
    glUniform1i(particle.blend, static_cast<int>(m.blend));
    glUniform1i(particle.textured, m.texture ? 1 : 0);
    glUniform1i(particle.fog, list.fog.enabled && m.fog ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m.texture));
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t base = list.instances.size() * sizeof(engine::render::Instance) +
                             static_cast<std::size_t>(batch.first) * sizeof(engine::render::Billboard);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kBillboardStride, reinterpret_cast<const void*>(base));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, kBillboardStride, reinterpret_cast<const void*>(base + 16));
    glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, kBillboardStride, reinterpret_cast<const void*>(base + 32));
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    ++stats.sceneDrawCalls;
    stats.instances += static_cast<int>(batch.count);
    stats.triangles += 2L * batch.count;
}

void Renderer::Impl::DrawScene(const RenderList& list) {
    const glm::vec4 bg = list.view.background;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!list.hasCamera) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW); // the engine's meshes wind clockwise seen from outside
    UploadInstances(list);

    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.viewProjection, 1, GL_FALSE, &list.view.viewProjection[0][0]);
    glUniform3fv(mesh.lightDirection, 1, &list.light.direction[0]);
    glUniform3fv(mesh.lightColor, 1, &list.light.color[0]);
    glUniform3fv(mesh.ambient, 1, &list.light.ambient[0]);
    glUniform3fv(mesh.cameraPosition, 1, &list.view.position[0]);
    glUniform3fv(mesh.fogColor, 1, &list.fog.color[0]);
    const glm::vec2 fogRange(list.fog.start, list.fog.end);
    glUniform2fv(mesh.fogRange, 1, &fogRange[0]);
    glUniform1i(mesh.texture, 0);
    for (const DrawBatch& batch : list.opaque) DrawMeshBatch(list, batch);
    for (const DrawBatch& batch : list.transparent) DrawMeshBatch(list, batch);

    if (!list.particles.empty()) {
        glUseProgram(particle.id);
        glUniformMatrix4fv(particle.viewProjection, 1, GL_FALSE, &list.view.viewProjection[0][0]);
        glUniform3fv(particle.right, 1, &list.view.right[0]);
        glUniform3fv(particle.up, 1, &list.view.up[0]);
        glUniform3fv(particle.cameraPosition, 1, &list.view.position[0]);
        glUniform3fv(particle.fogColor, 1, &list.fog.color[0]);
        glUniform2fv(particle.fogRange, 1, &fogRange[0]);
        glUniform1i(particle.texture, 0);
        for (const DrawBatch& batch : list.particles) DrawParticleBatch(list, batch);
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::Composite(const RenderList& list, int width, int height) {
    const bool post = list.post.enabled && bloomA.fbo;
    if (post) {
        glUseProgram(bright);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA.fbo);
        glViewport(0, 0, bloomA.width, bloomA.height);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene.color);
        glUniform1i(brightScene, 0);
        glUniform1f(brightThreshold, list.post.bloomThreshold);
        Fullscreen();
        glUseProgram(blur);
        glUniform1i(blurSource, 0);
        for (int pass = 0; pass < 2; ++pass) {
            const float spread = 1.0f + static_cast<float>(pass);
            glBindFramebuffer(GL_FRAMEBUFFER, bloomB.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomA.color);
            glUniform2f(blurStep, spread / static_cast<float>(bloomA.width), 0.0f);
            Fullscreen();
            glBindFramebuffer(GL_FRAMEBUFFER, bloomA.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomB.color);
            glUniform2f(blurStep, 0.0f, spread / static_cast<float>(bloomA.height));
            Fullscreen();
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glUseProgram(composite.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, post ? bloomA.color : white);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(composite.scene, 0);
    glUniform1i(composite.bloom, 1);
    glUniform2f(composite.texel, 1.0f / static_cast<float>(scene.width), 1.0f / static_cast<float>(scene.height));
    glUniform1i(composite.fxaa, list.quality.antiAliasing == engine::render::AntiAliasing::Fxaa ? 1 : 0);
    glUniform1i(composite.post, post ? 1 : 0);
    glUniform1f(composite.bloomIntensity, list.post.bloomIntensity);
    glUniform1f(composite.exposure, list.post.exposure);
    glUniform1f(composite.contrast, list.post.contrast);
    glUniform1f(composite.saturation, list.post.saturation);
    glUniform3fv(composite.tint, 1, &list.post.tint[0]);
    glUniform1f(composite.vignette, list.post.vignette);
    Fullscreen();
}

// -------------------------------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Renderer::~Renderer() {
    if (impl_) impl_->Release();
}

std::unique_ptr<Renderer> Renderer::Create() {
    auto impl = std::make_unique<Impl>();
    if (!impl->Init()) {
        impl->Release();
        return nullptr;
    }
    Log::Debug(TAG, "Renderer on {0}", impl->description);
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::Render(const RenderList& list, int width, int height) {
    Impl& r = *impl_;
    r.stats = FrameStats{};
    if (++r.frame % kSweepEveryFrames == 0) r.Sweep();
    r.anisotropy = r.anisotropic ? std::clamp(list.quality.anisotropy, 1, r.maxAnisotropy) : 1;
    width = std::max(width, 1);
    height = std::max(height, 1);

    const float scale = std::clamp(list.quality.renderScale, 0.25f, 1.0f);
    const int sw = std::max(1, static_cast<int>(static_cast<float>(width) * scale + 0.5f));
    const int sh = std::max(1, static_cast<int>(static_cast<float>(height) * scale + 0.5f));
    const int samples = list.quality.antiAliasing == engine::render::AntiAliasing::Msaa4 ? std::min(4, r.maxSamples) : 0;
    if (!r.EnsureTargets(sw, sh, samples, list.post.enabled)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        r.DrawScene(list);
        return;
    }
    const bool multisampled = samples > 1 && r.msScene.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? r.msScene.fbo : r.scene.fbo);
    glViewport(0, 0, sw, sh);
    r.DrawScene(list);
    if (multisampled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msScene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.scene.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    r.Composite(list, width, height);
}

void Renderer::RenderUi(const engine::render::UiDrawList& uiList, int width, int height) {
    Impl& r = *impl_;
    if (uiList.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.ui);
    glUniform2f(r.uiScreen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(r.uiTexture, 0);
    glBindVertexArray(r.uiVao);
    const auto vbytes = static_cast<GLsizeiptr>(uiList.vertices.size() * sizeof(engine::render::UiVertex));
    const auto ibytes = static_cast<GLsizeiptr>(uiList.indices.size() * sizeof(std::uint32_t));
    glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
    if (vbytes > r.uiVboCapacity) r.uiVboCapacity = vbytes * 2;
    glBufferData(GL_ARRAY_BUFFER, r.uiVboCapacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, uiList.vertices.data());
    if (ibytes > r.uiIboCapacity) r.uiIboCapacity = ibytes * 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, r.uiIboCapacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, uiList.indices.data());
    glActiveTexture(GL_TEXTURE0);
    for (const auto& command : uiList.commands) {
        if (command.indexCount == 0) continue;
        if (command.clip.z > 0 && command.clip.w > 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(command.clip.x, command.clip.y, command.clip.z, command.clip.w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, r.TextureFor(command.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(command.firstIndex) * 4));
        ++r.stats.drawCalls;
        ++r.stats.uiDrawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

const FrameStats& Renderer::stats() const { return impl_->stats; }

float Renderer::TextureAnisotropy(const engine::render::Texture& texture) const {
    const auto it = impl_->textures.find(texture.id());
    if (it == impl_->textures.end() || !it->second.id) return 0.0f;
    if (!impl_->anisotropic) return 1.0f;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, it->second.id);
    GLfloat level = 0.0f;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return level;
}

int Renderer::MaxAnisotropy() const { return impl_->maxAnisotropy; }
std::string Renderer::description() const { return impl_->description; }

bool Renderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    const auto row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        Log::Error(TAG, "Can't read the frame's pixels: GL error " + std::to_string(error));
        return false;
    }
    // GL's rows start at the bottom; images start at the top.
    std::vector<std::uint8_t> swap(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

} // namespace platform::render
