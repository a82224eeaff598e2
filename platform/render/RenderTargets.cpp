/*
 * Builds, resizes and frees the framebuffers that a frame passes through before the window. Ensure
 * compares each target with the wanted size and sample count and rebuilds just those that differ,
 * through MakeTarget for colour textures and MakeMsTarget for multisampled renderbuffers. After a
 * failure `broken` stays set, even through Release, and Ensure answers false at once from then on.
 */
#include "platform/render/RenderTargets.h"

#include <algorithm>
#include <string>

#include "diagnostics/Log.h"

namespace platform::render {
namespace {
constexpr const char* TAG = "Renderer";

// Frees the old objects first, so a resize leaks nothing. An incomplete target keeps its new names
// until Ensure releases it. Framebuffer 0 is bound on return.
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
    // Clamping keeps samples past the border from wrapping round to the opposite edge.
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
    // The colour format equals the scene texture's, as the ES 3.0 blit that resolves it demands.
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

void RenderTargets::QueryLimits() { glGetIntegerv(GL_MAX_SAMPLES, &maxSamples); }

bool RenderTargets::Ensure(int width, int height, int samples, bool bloom) {
    if (broken) return false;
    bool ok = true;
    // The call stands left of `&& ok`, so it runs whatever came before, and an earlier failure
    // still carries through to the end.
    if (scene.width != width || scene.height != height || !scene.fbo) ok = MakeTarget(scene, width, height, true) && ok;
    if (samples > 1) {
        if (msScene.width != width || msScene.height != height || msScene.samples != samples || !msScene.fbo)
            ok = MakeMsTarget(msScene, width, height, samples) && ok;
    } else if (msScene.fbo) {
        msScene.Release();
    }
    if (bloom) {
        // A 1280x720 scene gets 320x180 targets; below four pixels the division gives 0, which the
        // 1 replaces. They stay allocated when bloom is switched off.
        const int bw = std::max(width / 4, 1), bh = std::max(height / 4, 1);
        if (bloomA.width != bw || bloomA.height != bh || !bloomA.fbo) ok = MakeTarget(bloomA, bw, bh, false) && ok;
        if (bloomB.width != bw || bloomB.height != bh || !bloomB.fbo) ok = MakeTarget(bloomB, bw, bh, false) && ok;
    }
    if (!ok) {
        Log::Error(TAG, "Can't make the off-screen targets (" + std::to_string(width) + "x" + std::to_string(height) +
                            "): drawing straight to the window without post-processing");
        // The targets that did succeed go too: Ensure won't look at them again.
        scene.Release();
        msScene.Release();
        bloomA.Release();
        bloomB.Release();
        broken = true;
    }
    return ok;
}

void RenderTargets::Release() {
    scene.Release();
    bloomA.Release();
    bloomB.Release();
    msScene.Release();
}

} // namespace platform::render
