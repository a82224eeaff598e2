/*
 * Holds the GPU side of a frame, from geometry to the window, as compile-time strings. The mesh
 * and particle pairs shade the scene, and opaque meshes store a post-processing mask in alpha
 * instead of coverage. The bright pass multiplies by that alpha, the blur spreads the result, and
 * composition uses the same alpha to mix plain and graded colour, so a pixel with mask 0 neither
 * feeds the glow nor receives it. The full-screen vertex shader builds its triangle from
 * gl_VertexID 0 to 2 and reads no attributes. The UI pair takes no part in this chain.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's programs.
namespace platform::render::shaders {

// Meshes and sprites: instanced, one directional light, linear fog.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 a = mat3(model);
    // Cofactor matrix: the inverse transpose up to scale, right under non-uniform scale.
    vec3 n = cross(a[1], a[2]) * aNormal.x + cross(a[2], a[0]) * aNormal.y + cross(a[0], a[1]) * aNormal.z;
    vNormal = n * sign(dot(a[0], cross(a[1], a[2])));
    vWorld = world.xyz;
    vUv = aUv * uUvScale + uUvOffset;
    vColor = aColor * iColor;
    gl_Position = uViewProjection * world;
}
)";

// uLightDirection points from the light into the scene and has to be unit length, since it is
// negated but not normalized. Back faces flip their normal, so both sides of a surface take light.
// The highlight is dropped where diffuse is zero, or faces turned away would still shine. Fog runs
// from none at uFogRange.x to full at uFogRange.y, which must differ: with 10 and 50, distance 20
// gives f = 30 / 40 = 0.75. Additive surfaces fade to black instead of the fog colour, which would
// otherwise be added on top of the background.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform float uEmission;
uniform int uLit;
uniform int uBlend; // 0 opaque, 1 alpha, 2 additive
uniform float uPostMask;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uSpecular;
uniform float uShininess;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 oColor;
void main() {
    vec4 base = texture(uTexture, vUv) * uColor * vColor;
    vec3 color = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 toLight = -uLightDirection;
        float diffuse = max(dot(n, toLight), 0.0);
        vec3 toEye = normalize(uCameraPosition - vWorld);
        float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(toLight + toEye)), 0.0), uShininess) : 0.0;
        float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.25;
        color = base.rgb * (uAmbient + uLightColor * diffuse + uAmbient * rim) + uLightColor * highlight * uSpecular;
    }
    color += base.rgb * uEmission;
    if (uFog == 1) {
        float f = clamp((uFogRange.y - length(vWorld - uCameraPosition)) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
        color = uBlend == 2 ? color * f : mix(uFogColor, color, f);
    }
    oColor = vec4(color, uBlend == 0 ? uPostMask : base.a);
}
)";

// Particles: camera-facing quads, one instance per particle.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 4) in vec4 iCenterSize;
layout(location = 5) in vec4 iColor;
layout(location = 6) in float iRotation;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    float c = cos(iRotation);
    float s = sin(iRotation);
    vec2 r = vec2(aCorner.x * c - aCorner.y * s, aCorner.x * s + aCorner.y * c);
    vec3 world = iCenterSize.xyz + (uRight * r.x + uUp * r.y) * iCenterSize.w;
    vUv = aCorner + 0.5;
    vColor = iColor;
    vWorld = world;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Particles are unlit, and without a texture they draw as a soft round dot. d is 0 at the quad's
// centre and 1 at the middle of an edge, and the squared falloff gives 0.25 of the alpha at d =
// 0.5. Corners reach about 1.41, so the clamp is needed: squaring the negative remainder would
// make them visible again. uBlend only chooses how fog acts here, with the same rule as for
// meshes. Alpha is the particle's own opacity in either case, not a post-processing mask.
inline constexpr const char* kParticleFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform int uTextured;
uniform vec4 uColor;
uniform int uBlend;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 oColor;
void main() {
    vec4 color = vColor * uColor;
    if (uTextured == 1) {
        color *= texture(uTexture, vUv);
    } else {
        float d = length(vUv - 0.5) * 2.0;
        color.a *= clamp(1.0 - d, 0.0, 1.0) * clamp(1.0 - d, 0.0, 1.0);
    }
    if (uFog == 1) {
        float f = clamp((uFogRange.y - length(vWorld - uCameraPosition)) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
        color.rgb = uBlend == 2 ? color.rgb * f : mix(uFogColor, color.rgb, f);
    }
    oColor = color;
}
)";

// Full-screen passes: one triangle that covers the target.
inline constexpr const char* kFullscreenVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The glow's bright pass: what is brighter than the threshold, where post-processing applies.
inline constexpr const char* kBrightFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform float uThreshold;
out vec4 oColor;
void main() {
    vec4 c = texture(uScene, vUv);
    float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    float w = smoothstep(uThreshold, uThreshold + 0.3, luma) * c.a;
    oColor = vec4(c.rgb * w, 1.0);
}
)";

// Blurs along one axis per draw, so a horizontal and a vertical pass together give the
// two-dimensional blur with ten fetches instead of 81. The source needs linear filtering: offset
// 1.3846 falls between texels 1 and 2 and returns 0.6154 of the first plus 0.3846 of the second,
// which weight 0.3162 turns into about 0.1946 and 0.1216. Nearest filtering would lose the second
// texel. The weights sum to 1 (0.2270 + 2 × 0.3162 + 2 × 0.0703), so flat areas keep their
// brightness; change them only together.
inline constexpr const char* kBlurFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep; // one texel along the blur direction
out vec4 oColor;
void main() {
    // Nine taps folded into five linear samples.
    vec3 sum = texture(uSource, vUv).rgb * 0.2270270270;
    sum += texture(uSource, vUv + uStep * 1.3846153846).rgb * 0.3162162162;
    sum += texture(uSource, vUv - uStep * 1.3846153846).rgb * 0.3162162162;
    sum += texture(uSource, vUv + uStep * 3.2307692308).rgb * 0.0702702703;
    sum += texture(uSource, vUv - uStep * 3.2307692308).rgb * 0.0702702703;
    oColor = vec4(sum, 1.0);
}
)";

// Composition onto the window: FXAA, glow, grading and vignette as asked.
inline constexpr const char* kCompositeFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform vec2 uTexel;
uniform int uFxaa;
uniform int uPost;
uniform float uBloomIntensity;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform vec3 uTint;
uniform float uVignette;
out vec4 oColor;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);
vec3 Fxaa(vec2 uv) {
    vec3 nw = texture(uScene, uv + vec2(-1.0, -1.0) * uTexel).rgb;
    vec3 ne = texture(uScene, uv + vec2(1.0, -1.0) * uTexel).rgb;
    vec3 sw = texture(uScene, uv + vec2(-1.0, 1.0) * uTexel).rgb;
    vec3 se = texture(uScene, uv + vec2(1.0, 1.0) * uTexel).rgb;
    vec3 m = texture(uScene, uv).rgb;
    float lnw = dot(nw, kLuma), lne = dot(ne, kLuma), lsw = dot(sw, kLuma), lse = dot(se, kLuma), lm = dot(m, kLuma);
    float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, uv - dir * 0.5).rgb + texture(uScene, uv + dir * 0.5).rgb);
    float lb = dot(b, kLuma);
    return (lb < lmin || lb > lmax) ? a : b;
}
void main() {
    vec4 scene = texture(uScene, vUv);
    vec3 color = uFxaa == 1 ? Fxaa(vUv) : scene.rgb;
    if (uPost == 1) {
        vec3 graded = color * uExposure + texture(uBloom, vUv).rgb * uBloomIntensity;
        float luma = dot(graded, kLuma);
        graded = mix(vec3(luma), graded, uSaturation);
        graded = (graded - 0.5) * uContrast + 0.5;
        graded *= uTint;
        vec2 c = vUv - 0.5;
        graded *= 1.0 - uVignette * dot(c, c) * 2.0;
        color = mix(color, graded, scene.a);
    }
    oColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
)";

// UI triangles in pixels.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// There is no switch for untextured triangles, so a plain coloured one has to sample a white,
// opaque texel to keep its vertex colour. All four channels multiply: a texel alpha of 0.5 under a
// vertex alpha of 0.5 gives 0.25. Positions come from the vertex stage as pixels divided by
// uScreen, so on a 1280 pixel wide screen x = 320 lands at -0.5 in clip space, and y = 0 is the
// bottom edge.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = texture(uTexture, vUv) * vColor; }
)";

} // namespace platform::render::shaders
