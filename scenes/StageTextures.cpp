// The stage's textures: the floor, the ground, the sun and the glows' shapes.
#include "scenes/StageTextures.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace scenes {
namespace visuals {

engine::render::TextureHandle FloorTexture() {
    auto texture = engine::render::MakeTexture("TrackFloor", 128, 128);
    // Asks for anisotropic filtering, which keeps the seams readable on a floor seen at a low
    // angle.
    texture->slanted = true;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / 128.0f;
            const float v = (static_cast<float>(y) + 0.5f) / 128.0f;
            // The blend is 0 in the lane's middle and 1 at both sides, so the lane brightens
            // slightly toward its edges.
            glm::vec3 c = glm::mix(glm::vec3(0.085f, 0.075f, 0.16f), glm::vec3(0.11f, 0.09f, 0.2f), std::abs(u - 0.5f) * 2.0f);
            // The cross seam covers rows 0 to 3 at full strength; the side seams cover three
            // columns at each edge at 0.6. Taking the larger value keeps the corners from adding
            // up past 1.
            const float seam = std::max(v < 0.035f ? 1.0f : 0.0f, (u < 0.02f || u > 0.98f) ? 0.6f : 0.0f);
            c = glm::mix(c, glm::vec3(0.45f, 0.3f, 0.85f), seam);
            texture->SetPixel(x, y, glm::vec4(c, 1.0f));
        }
    }
    return texture;
}

// Not slanted: anisotropic filtering over the largest surface of the frame would cost more than
// the rest of the scene for a faint grid.
engine::render::TextureHandle GroundTexture() {
    auto texture = engine::render::MakeTexture("Ground", 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Lines lie along two edges of the tile only; the neighbouring repeat closes the other
            // two, so no line is doubled.
            const bool line = x < 2 || y < 2;
            const glm::vec3 c = line ? glm::vec3(0.3f, 0.1f, 0.42f) : glm::vec3(0.05f, 0.04f, 0.1f);
            texture->SetPixel(x, y, glm::vec4(c, 1.0f));
        }
    }
    return texture;
}

engine::render::TextureHandle SunTexture() {
    constexpr int kSize = 256;
    auto texture = engine::render::MakeTexture("Sun", kSize, kSize, glm::vec4(0.0f));
    texture->wrap = engine::render::TextureWrap::Clamp;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres mapped to -1..1, which puts the disc's rim at r = 1, touching the
            // texture's borders.
            const glm::vec2 p((static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f, (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f);
            const float r = glm::length(p);
            const float t = (p.y + 1.0f) * 0.5f; // 0 bottom, 1 top
            const glm::vec3 c = glm::mix(glm::vec3(1.0f, 0.18f, 0.55f), glm::vec3(1.0f, 0.85f, 0.3f), t);
            // Alpha climbs from 0 at the rim to 1 at r = 0.983, about two pixels, which smooths
            // the edge.
            float a = std::clamp((1.0f - r) * 60.0f, 0.0f, 1.0f);
            if (p.y < 0.1f) {
                // Counts down from y = 0.1 in bands 1/9 high and clears the upper part of each.
                // The cleared share grows from 0.15 at the top to about 0.53 at y = -1, so the
                // gaps widen toward the bottom.
                const float band = std::fmod((0.1f - p.y) * 9.0f, 1.0f);
                if (band < 0.15f + (0.1f - p.y) * 0.35f) a = 0.0f;
            }
            texture->SetPixel(x, y, glm::vec4(c, a));
        }
    }
    return texture;
}

const engine::render::TextureHandle& SoftDotTexture() {
    static const engine::render::TextureHandle dot = [] {
        auto texture = engine::render::MakeTexture("SoftDot", 32, 32, glm::vec4(0.0f));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // 15.5 is the centre of a 32-pixel side. Border pixels come out near or past
                // distance 1, so their alpha is almost nothing and clamping doesn't smear a
                // visible edge outward.
                const float d = glm::length(glm::vec2(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f)) / 16.0f;
                const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
                texture->SetPixel(x, y, glm::vec4(1.0f, 1.0f, 1.0f, a * a));
            }
        texture->wrap = engine::render::TextureWrap::Clamp;
        return texture;
    }();
    return dot;
}

engine::render::TextureHandle BandTexture(const char* name, float peak) {
    auto texture = engine::render::MakeTexture(name, 64, 64, glm::vec4(0.0f));
    texture->wrap = engine::render::TextureWrap::Clamp;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / 64.0f;
            const float v = (static_cast<float>(y) + 0.5f) / 64.0f;
            // Rises linearly to 1 at `peak` and falls to 0 at the far border; squaring it below
            // tightens the band. With peak 0.25, v = 0.625 gives 0.375 / 0.75 = 0.5, so alpha
            // 0.25.
            const float across = v < peak ? v / std::max(peak, 1e-3f) : (1.0f - v) / std::max(1.0f - peak, 1e-3f);
            // The factor 1.6 flattens the top of the sine: full strength from about u = 0.21 to
            // 0.79, fading only near the ends.
            const float along = std::clamp(std::sin(u * glm::pi<float>()) * 1.6f, 0.0f, 1.0f);
            texture->SetPixel(x, y, glm::vec4(1.0f, 1.0f, 1.0f, across * across * along));
        }
    }
    return texture;
}

engine::render::TextureHandle RaysTexture() {
    constexpr int kSize = 128;
    constexpr int kRays = 14;
    auto texture = engine::render::MakeTexture("SunRays", kSize, kSize, glm::vec4(0.0f));
    texture->wrap = engine::render::TextureWrap::Clamp;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::vec2 p((static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f, (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f);
            const float r = glm::length(p);
            // The ray count must be whole, so that the cosine agrees where the angle jumps from pi
            // to -pi; otherwise a cut would show on the left.
            const float wedge = 0.5f + 0.5f * std::cos(std::atan2(p.y, p.x) * kRays);
            // Cubing narrows the rays: halfway down a flank, 0.5 becomes 0.125. The hole ends at r
            // = 0.45, full strength is reached at 0.575, and the outward fade runs from 0.6 to 1.
            const float a = std::pow(wedge, 3.0f) * std::clamp((1.0f - r) * 2.5f, 0.0f, 1.0f) * std::clamp((r - 0.45f) * 8.0f, 0.0f, 1.0f);
            texture->SetPixel(x, y, glm::vec4(1.0f, 1.0f, 1.0f, a));
        }
    }
    return texture;
}

} // namespace visuals
} // namespace scenes
