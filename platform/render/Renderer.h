#pragma once
// Draws a frame's RenderList (and the UI's draw list over it) with OpenGL ES 3.0 into the
// current context's window framebuffer.
//
// Lifecycle: Create needs a current GL ES 3 context (the window makes one) and gives nothing,
// after a "Can't" line, when the context or its shaders are not usable. Render may be called
// every frame; meshes and textures are uploaded the first time they are drawn and again when
// their version changes, and released a little after their last handle goes. Destroy the
// renderer before its context. Main thread only.
//
// Each opaque group of the list is one instanced draw. The scene is drawn into an off-screen
// target at the quality preset's render scale (with 4× multisampling on the top preset),
// then composed onto the window: with the post-processing layer (glow and colour grading)
// when the list asks for it, with FXAA when the preset asks for it. Mipmapped textures are
// filtered with the preset's anisotropy, within what the device offers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderList.h"
#include "engine/render/UiDrawList.h"

namespace platform::render {

struct FrameStats {
    int drawCalls = 0; // every draw of the frame
    int sceneDrawCalls = 0; // meshes, sprites and particles
    int postDrawCalls = 0; // glow, grading and composition passes
    int uiDrawCalls = 0;
    int instances = 0;
    long triangles = 0;
    int meshUploads = 0;
    int textureUploads = 0;
};

class Renderer {
public:
    static std::unique_ptr<Renderer> Create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the list into the window framebuffer of width × height pixels.
    void Render(const engine::render::RenderList& list, int width, int height);
    // Draws UI triangles over what is on the window framebuffer now.
    void RenderUi(const engine::render::UiDrawList& ui, int width, int height);

    const FrameStats& stats() const;
    // The anisotropy the texture is filtered with now, read back from the device: 1 when none,
    // 0 when the texture was never drawn.
    float TextureAnisotropy(const engine::render::Texture& texture) const;
    int MaxAnisotropy() const; // 1 when the device has no anisotropic filtering
    std::string description() const; // GL version and renderer

    // The window framebuffer's pixels, top row first, RGBA with opaque alpha.
    [[nodiscard]] bool ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Writes top-row-first RGBA pixels as a PNG file; false after a "Can't" line.
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace platform::render
