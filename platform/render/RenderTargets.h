#pragma once
// The off-screen targets the scene is drawn into: the scene at the preset's render scale
// (multisampled on the top preset, then resolved), and two quarter-size targets the glow is
// blurred between. Made again when the size or the sample count changes; after one failure
// they stay released and the renderer draws straight to the window.
#include "platform/render/Gl.h"

namespace platform::render {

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

struct RenderTargets {
    Target scene, bloomA, bloomB;
    MsTarget msScene;
    int maxSamples = 0;
    bool broken = false; // off-screen targets failed once: draw straight to the window

    // Reads the most samples the device offers for multisampling.
    void QueryLimits();
    // Makes the targets a frame of width × height scene pixels needs; false when they can't be
    // made, after a "Can't" line the first time.
    [[nodiscard]] bool Ensure(int width, int height, int samples, bool bloom);
    void Release();
};

} // namespace platform::render
