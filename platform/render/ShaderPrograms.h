/*
 * Keeps each linked program next to the integer locations of its uniforms, so that drawing code
 * need not look names up again. The mesh, particle and composite programs fill in their own
 * locations through Locate, while the three smaller ones keep theirs directly in ShaderPrograms.
 * Build comes first, then drawing, then Release.
 */
#pragma once
// The renderer's GL programs, built from the sources in Shaders.h, with the uniform locations
// its passes set. Build needs a current GL ES 3 context; Release before the context goes.
#include "platform/render/Gl.h"

namespace platform::render {

struct MeshProgram {
    GLuint id = 0;
    GLint viewProjection, uvScale, uvOffset, texture, color, emission, lit, blend, postMask, lightDirection, lightColor,
        ambient, specular, shininess, cameraPosition, fog, fogColor, fogRange;
    // Needs id to hold a linked program. A uniform the GLSL compiler dropped as unused gives -1,
    // which glUniform calls silently ignore, so callers may set it regardless.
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

// Several uniform names match those of MeshProgram, but GL numbers locations and stores values per
// program, so both must be looked up and set separately.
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
    // The strings must match the GLSL names exactly: a mismatch raises no error here, it just
    // yields -1.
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

struct ShaderPrograms {
    MeshProgram mesh;
    ParticleProgram particle;
    CompositeProgram composite;
    GLuint bright = 0, blur = 0, ui = 0;
    // Starts at -1 because 0 is a valid location; setting a uniform at -1 does nothing.
    GLint brightScene = -1, brightThreshold = -1, blurSource = -1, blurStep = -1, uiScreen = -1, uiTexture = -1;

    // Compiles and links every program; false after a "Can't" line when one of them fails.
    [[nodiscard]] bool Build();
    // There is no destructor to do this, so the owner has to call it while the context is still
    // current.
    void Release();
};

} // namespace platform::render
