/*
 * Draws a RenderList to the window and then the interface on top. Render has the off-screen
 * targets made ready, DrawScene fills them, a blit resolves multisampling, and Composite adds the
 * glow and colour grading on the way to the window; when the targets can't be made, DrawScene goes
 * to the window directly. RenderUi belongs after Render, which would otherwise draw over it and
 * which also resets the counters both add to. Create, the draws and the destructor need the same
 * GL context to be current.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/Log.h"
#include "platform/render/Gl.h"
#include "platform/render/GpuResources.h"
#include "platform/render/RenderTargets.h"
#include "platform/render/ShaderPrograms.h"

namespace platform::render {
namespace {
constexpr const char* TAG = "Renderer";
// A sweep walks all cached meshes and textures, so it is spread out; a dropped one keeps its GPU
// memory for up to this many frames.
constexpr int kSweepEveryFrames = 120;

using engine::render::BlendMode;
using engine::render::DrawBatch;
using engine::render::Material;
using engine::render::RenderList;

constexpr GLsizei kInstanceStride = sizeof(engine::render::Instance); // mat4 + colour
constexpr GLsizei kBillboardStride = sizeof(engine::render::Billboard); // centre, size, colour, rotation
// The draw calls write attribute offsets as plain numbers, which hold only for these sizes: 64
// bytes of matrix and 16 of colour make 80; two groups of four floats and a single float make 36.
static_assert(kInstanceStride == 80);
static_assert(kBillboardStride == 36);
} // namespace

// The passes that draw a frame, with the buffers they stream instances and UI triangles through.
struct Renderer::Impl {
    ShaderPrograms programs;
    GpuResources resources;
    RenderTargets targets;

    // Holds the frame's mesh instances followed by its billboards; the capacity is in bytes and
    // only grows.
    GLuint instanceBuffer = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint particleVao = 0, cornerBuffer = 0;
    // Has no attributes enabled: ES 3.0 can draw from it, and the vertex shader has to make the
    // corners itself.
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLsizeiptr uiVboCapacity = 0, uiIboCapacity = 0;

    long frame = 0;
    FrameStats stats;
    std::string description;

    bool Init();
    void Release();
    void UploadInstances(const RenderList& list);
    void DrawScene(const RenderList& list);
    void DrawMeshBatch(const RenderList& list, const DrawBatch& batch);
    void DrawParticleBatch(const RenderList& list, const DrawBatch& batch);
    void SetBlend(const Material& material, bool postProcessing);
    void Composite(const RenderList& list, int width, int height);
    // One triangle of three vertices, for which the caller has already set the program, the target
    // and the viewport. It counts both as a post-processing draw and in the total.
    void Fullscreen() {
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.postDrawCalls;
        ++stats.drawCalls;
    }
};

// On failure the GL objects made so far stay in the fields, and Create calls Release to free them.
bool Renderer::Impl::Init() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!version) {
        Log::Error(TAG, "Can't start the renderer: no current GL context");
        return false;
    }
    description = std::string(version) + " | " + (renderer ? renderer : "unknown");
    // The prefix is ten characters long, so index 10 is the major version digit: "OpenGL ES 2.0"
    // gives '2' and is turned down. A desktop GL version string lacks the prefix and skips this
    // check.
    if (std::strstr(version, "OpenGL ES ") && version[10] < '3') {
        Log::Error(TAG, std::string("Can't start the renderer: it needs OpenGL ES 3.0, the context is ") + version);
        return false;
    }
    if (!programs.Build()) return false;
    resources.QueryLimits();
    targets.QueryLimits();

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
    // Only the stepping, once per particle, is fixed here. The pointers wait for
    // DrawParticleBatch, because the billboards' offset depends on how many mesh instances the
    // frame has.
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
    // Bound while uiVao is, so the vertex array remembers it and RenderUi gets its index buffer
    // back by binding uiVao alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const auto stride = static_cast<GLsizei>(sizeof(engine::render::UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    // The offsets assume a vertex of two position floats, two texture coordinate floats at 8 and
    // four colour bytes at 16, normalized so that 255 reads as 1.0.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(16));
    glBindVertexArray(0);

    resources.MakeWhite();

    // GL keeps an error until it is asked for, so one left behind by earlier code in this context
    // also fails the start here.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        Log::Error(TAG, "Can't set up the renderer: GL error " + std::to_string(error));
        return false;
    }
    return true;
}

// Also runs after an Init that stopped halfway, hence the checks for names still 0. The names
// aren't cleared afterwards, so it is called once per Impl, just before the Impl goes.
void Renderer::Impl::Release() {
    resources.Release();
    targets.Release();
    programs.Release();
    const GLuint buffers[] = {instanceBuffer, cornerBuffer, uiVbo, uiIbo};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    const GLuint vaos[] = {particleVao, emptyVao, uiVao};
    for (GLuint v : vaos)
        if (v) glDeleteVertexArrays(1, &v);
}

// Fills the shared buffer once per scene, before any batch is drawn. The batches then only point
// their attributes into it.
void Renderer::Impl::UploadInstances(const RenderList& list) {
    const auto instanceBytes = static_cast<GLsizeiptr>(list.instances.size() * sizeof(engine::render::Instance));
    const auto billboardBytes = static_cast<GLsizeiptr>(list.billboards.size() * sizeof(engine::render::Billboard));
    const GLsizeiptr needed = instanceBytes + billboardBytes;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    if (needed > instanceCapacity) {
        // Half as much again leaves room to grow without a new size each frame: 100000 bytes
        // needed make 150000, while 1000 get the 65536 minimum.
        instanceCapacity = std::max<GLsizeiptr>(needed + needed / 2, 64 * 1024);
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW); // orphan last frame's
    }
    if (instanceBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, instanceBytes, list.instances.data());
    // Billboards start right behind the last instance; DrawParticleBatch computes the same offset
    // and has to stay in step with this.
    if (billboardBytes) glBufferSubData(GL_ARRAY_BUFFER, instanceBytes, billboardBytes, list.billboards.data());
}

// Sets blending, depth writing and culling for each batch, so none of them carries over from the
// batch before. `postProcessing` matters here for alpha blending only; DrawMeshBatch also hands it
// to the shader.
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
        // The new alpha is coverage times mask plus the old alpha times what shows through.
        // Coverage 0.25 with mask 0 over an old alpha of 1 leaves 0.75; with mask 1 it stays 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        glEnable(GL_BLEND);
        // Zero and one keep the alpha already there, so a glow adds light without changing the
        // mask beneath it.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
    glDepthMask(material.depthWrite ? GL_TRUE : GL_FALSE);
    if (material.cull == engine::render::CullMode::Back) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
}

void Renderer::Impl::DrawMeshBatch(const RenderList& list, const DrawBatch& batch) {
    const MeshProgram& mesh = programs.mesh;
    GpuMesh* gpu = resources.Upload(*batch.mesh, stats);
    // A mesh that fails validation is left out and not counted, and the rest of the frame goes on.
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
    // Unit 0 is chosen before TextureFor runs, because an upload inside it binds textures on the
    // active unit. The bind below comes after that and settles which texture is drawn.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resources.TextureFor(m.texture, stats));

    glBindVertexArray(gpu->vao);
    // Upload may have left the mesh's own vertex buffer bound, and each attribute pointer takes
    // the buffer bound at the time of the call.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // ES 3.0 can't start an instanced draw at a later instance, so the pointers move instead. With
    // `first` 3 the base is 240: the matrix columns lie at 240, 256, 272 and 288, the colour at
    // 304.
    const std::size_t base = static_cast<std::size_t>(batch.first) * sizeof(engine::render::Instance);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<const void*>(base + column * 16));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kInstanceStride, reinterpret_cast<const void*>(base + 64));
    // The last-but-one argument is a byte offset into the index buffer, four bytes per index: a
    // submesh starting at index 6 begins at byte 24.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<std::size_t>(sub.firstIndex) * 4),
                            static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    ++stats.sceneDrawCalls;
    stats.instances += static_cast<int>(batch.count);
    stats.triangles += static_cast<long>(sub.indexCount / 3) * batch.count;
}

void Renderer::Impl::DrawParticleBatch(const RenderList& list, const DrawBatch& batch) {
    const ParticleProgram& particle = programs.particle;
    const Material& m = *batch.material;
    SetBlend(m, batch.postProcessing);
    // Overrides the culling SetBlend may have just turned on, so a particle shows whichever way
    // its quad winds.
    glDisable(GL_CULL_FACE);
    glUniform4fv(particle.color, 1, &m.color[0]);
    glUniform1i(particle.blend, static_cast<int>(m.blend));
    glUniform1i(particle.textured, m.texture ? 1 : 0);
    glUniform1i(particle.fog, list.fog.enabled && m.fog ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resources.TextureFor(m.texture, stats));
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Skips all mesh instances, then the billboards of earlier batches: 10 instances and `first` 2
    // give 800 + 72 = 872.
    const std::size_t base = list.instances.size() * sizeof(engine::render::Instance) +
                             static_cast<std::size_t>(batch.first) * sizeof(engine::render::Billboard);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kBillboardStride, reinterpret_cast<const void*>(base));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, kBillboardStride, reinterpret_cast<const void*>(base + 16));
    glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, kBillboardStride, reinterpret_cast<const void*>(base + 32));
    // The four corners form a fan of two triangles, so no index buffer is needed.
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    ++stats.sceneDrawCalls;
    stats.instances += static_cast<int>(batch.count);
    stats.triangles += 2L * batch.count;
}

// Draws into whatever framebuffer and viewport the caller has bound, which lets Render use it for
// the multisampled target, the plain one and the window alike.
void Renderer::Impl::DrawScene(const RenderList& list) {
    const MeshProgram& mesh = programs.mesh;
    const ParticleProgram& particle = programs.particle;
    const glm::vec4 bg = list.view.background;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    // The depth mask also governs glClear: had a batch left it off, the old depth values would
    // survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the frame is just the background, and Render still composites it.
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
    // Opaque batches come first, so that blended ones mix with finished colours and are hidden by
    // the depth already written. Transparent batches are drawn in list order; nothing here sorts
    // them.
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
    // The fullscreen passes that follow set none of this themselves and rely on blending, culling
    // and depth testing being off.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// Expects the resolved picture in targets.scene. With post-processing on, the bright parts are
// drawn into bloomA and blurred there and back through bloomB before the final draw.
void Renderer::Impl::Composite(const RenderList& list, int width, int height) {
    const CompositeProgram& composite = programs.composite;
    const Target& scene = targets.scene;
    const Target& bloomA = targets.bloomA;
    const Target& bloomB = targets.bloomB;
    const bool post = list.post.enabled && bloomA.fbo;
    if (post) {
        glUseProgram(programs.bright);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA.fbo);
        glViewport(0, 0, bloomA.width, bloomA.height);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene.color);
        glUniform1i(programs.brightScene, 0);
        glUniform1f(programs.brightThreshold, list.post.bloomThreshold);
        Fullscreen();
        glUseProgram(programs.blur);
        glUniform1i(programs.blurSource, 0);
        // Each pass blurs sideways from A into B, then upright from B into A, so no texture is
        // read while being written and the result ends in A. The second pass steps twice as far:
        // on a 320 wide target 1/320, then 2/320.
        for (int pass = 0; pass < 2; ++pass) {
            const float spread = 1.0f + static_cast<float>(pass);
            glBindFramebuffer(GL_FRAMEBUFFER, bloomB.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomA.color);
            glUniform2f(programs.blurStep, spread / static_cast<float>(bloomA.width), 0.0f);
            Fullscreen();
            glBindFramebuffer(GL_FRAMEBUFFER, bloomA.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomB.color);
            glUniform2f(programs.blurStep, 0.0f, spread / static_cast<float>(bloomA.height));
            Fullscreen();
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window's full size, not the scene's: a scene drawn at a lower render scale is stretched
    // here by the texture's linear filter.
    glViewport(0, 0, width, height);
    glUseProgram(composite.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glActiveTexture(GL_TEXTURE1);
    // Without post-processing the bloom sampler still gets a complete texture, and `post` tells
    // the shader which case it is.
    glBindTexture(GL_TEXTURE_2D, post ? bloomA.color : resources.white());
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
    // RenderUi doesn't reset the counters, so its draws add to those of the frame begun here.
    r.stats = FrameStats{};
    // Sweeping before anything is drawn means no mesh pointer from this frame can be erased.
    if (++r.frame % kSweepEveryFrames == 0) r.resources.Sweep();
    r.resources.SetPresetAnisotropy(list.quality.anisotropy);
    // A window of zero size would ask for empty textures, which make a framebuffer incomplete and
    // would switch off the off-screen targets for good.
    width = std::max(width, 1);
    height = std::max(height, 1);

    const float scale = std::clamp(list.quality.renderScale, 0.25f, 1.0f);
    // Rounded to nearest: 1281 at scale 0.5 is 640.5 and becomes 641.
    const int sw = std::max(1, static_cast<int>(static_cast<float>(width) * scale + 0.5f));
    const int sh = std::max(1, static_cast<int>(static_cast<float>(height) * scale + 0.5f));
    // 0 asks for no multisampling. A device offering fewer than four samples gets its own maximum,
    // and with 1 Ensure makes no multisampled target, so the scene is drawn into the plain one.
    const int samples = list.quality.antiAliasing == engine::render::AntiAliasing::Msaa4 ? std::min(4, r.targets.maxSamples) : 0;
    if (!r.targets.Ensure(sw, sh, samples, list.post.enabled)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        r.DrawScene(list);
        return;
    }
    const bool multisampled = samples > 1 && r.targets.msScene.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? r.targets.msScene.fbo : r.targets.scene.fbo);
    glViewport(0, 0, sw, sh);
    r.DrawScene(list);
    if (multisampled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.targets.msScene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.targets.scene.fbo);
        // A multisampled source has to be copied between equal rectangles, so scaling is left to
        // Composite. Depth isn't copied, since nothing after this reads it.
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
    // Colour blends by alpha as usual, while the window's alpha gathers coverage: 0.5 over 0.5
    // gives 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.programs.ui);
    glUniform2f(r.programs.uiScreen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(r.programs.uiTexture, 0);
    glBindVertexArray(r.uiVao);
    const auto vbytes = static_cast<GLsizeiptr>(uiList.vertices.size() * sizeof(engine::render::UiVertex));
    const auto ibytes = static_cast<GLsizeiptr>(uiList.indices.size() * sizeof(std::uint32_t));
    glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
    // Growing to twice the need spares later resizes. The storage is renewed at full capacity on
    // each call, so the driver needn't wait for draws still reading the old contents.
    if (vbytes > r.uiVboCapacity) r.uiVboCapacity = vbytes * 2;
    glBufferData(GL_ARRAY_BUFFER, r.uiVboCapacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, uiList.vertices.data());
    if (ibytes > r.uiIboCapacity) r.uiIboCapacity = ibytes * 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, r.uiIboCapacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, uiList.indices.data());
    glActiveTexture(GL_TEXTURE0);
    // With depth testing off, the list's order decides what covers what.
    for (const auto& command : uiList.commands) {
        if (command.indexCount == 0) continue;
        // The clip is x, y, width and height, handed to GL unchanged, so y counts from the bottom
        // of the window. A width or height of 0 or less means no clipping, not an empty area.
        if (command.clip.z > 0 && command.clip.w > 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(command.clip.x, command.clip.y, command.clip.z, command.clip.w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, r.resources.TextureFor(command.texture, r.stats));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(command.firstIndex) * 4));
        ++r.stats.drawCalls;
        ++r.stats.uiDrawCalls;
    }
    // A scissor left on would also limit the next frame's clears and fullscreen draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

const FrameStats& Renderer::stats() const { return impl_->stats; }

float Renderer::TextureAnisotropy(const engine::render::Texture& texture) const {
    return impl_->resources.TextureAnisotropy(texture);
}

int Renderer::MaxAnisotropy() const { return impl_->resources.maxAnisotropy(); }
std::string Renderer::description() const { return impl_->description; }

// Reads the window's framebuffer, so it belongs after drawing and before the buffers are swapped,
// when its contents become undefined. `rgba` is resized to fit; on a GL error it keeps that size,
// but its contents can't be used.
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
    // Swaps rows from both ends towards the middle. With height 5, rows 0 and 4 and then 1 and 3
    // change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // Alpha in the window is left over from blending and would make parts of a saved image
    // see-through, so each pixel is made opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

} // namespace platform::render
