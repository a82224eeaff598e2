// The stage's materials and the looks every cube, bomb and glow shares.
#include "scenes/StageMaterials.h"

#include "scenes/StagePalette.h"
#include "scenes/StageTextures.h"

using engine::render::MaterialHandle;

namespace scenes {
namespace visuals {

// The handle comes back open to change: callers go on to set texture, shininess or uvScale on it.
MaterialHandle Lit(const char* name, const glm::vec4& color, float specular, float emission) {
    MaterialHandle m = engine::render::MakeMaterial(name, engine::render::Shading::Lit, color);
    m->specular = specular;
    m->emission = emission;
    return m;
}

// Unlit shading keeps the colour independent of the sun and the ambient light.
MaterialHandle Glow(const char* name, const glm::vec4& color, float emission) {
    MaterialHandle m = engine::render::MakeMaterial(name, engine::render::Shading::Unlit, color);
    m->emission = emission;
    return m;
}

MaterialHandle AdditiveSprite(const char* name, const engine::render::TextureHandle& texture, const glm::vec4& color,
                              bool fog) {
    MaterialHandle m = engine::render::MakeMaterial(name, engine::render::Shading::Unlit, color);
    m->blend = engine::render::BlendMode::Additive;
    // Glows only add light, so they must not hide what is drawn after them behind their square.
    m->depthWrite = false;
    m->cull = engine::render::CullMode::None;
    m->fog = fog;
    m->texture = texture;
    return m;
}

// Built on first use and then shared by the pillar lamps and the bomb embers. A change to it shows
// on all of them, so tint each through its sprite colour.
const MaterialHandle& SoftGlowMaterial() {
    static const MaterialHandle m = [] {
        MaterialHandle glow = AdditiveSprite("SoftGlow", SoftDotTexture(), glm::vec4(1.0f), true);
        glow->queue = 1; // added light needs no depth order: after the rest of the blended things
        return glow;
    }();
    return m;
}

const MaterialHandle& CubeMaterial() {
    // Whole cubes and slice fragments both use this material, so a cube keeps its look when cut.
    static const MaterialHandle m = Lit("Cube", glm::vec4(1.0f), 0.55f, 0.35f);
    return m;
}

const MaterialHandle& CubeInsideMaterial() {
    static const MaterialHandle m = [] {
        // Used for the slicer's inside material and for the second slot of each hull, so both cut
        // faces match.
        MaterialHandle inside = Glow("CubeInside", kCubeInside, 0.5f);
        inside->cull = engine::render::CullMode::None; // cut faces are seen from either side
        return inside;
    }();
    return m;
}

const MaterialHandle& BombMaterial() {
    // The lambda lets shininess be set before the handle becomes const, and it runs only once.
    static const MaterialHandle m = [] {
        MaterialHandle bomb = Lit("Bomb", glm::vec4(1.0f), 0.9f);
        bomb->shininess = 48.0f;
        return bomb;
    }();
    return m;
}

const MaterialHandle& BombGlowMaterial() {
    static const MaterialHandle m = Glow("BombGlow", glm::vec4(1.0f), 0.9f);
    return m;
}

} // namespace visuals
} // namespace scenes
