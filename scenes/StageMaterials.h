#pragma once
// The stage's materials: the makers of its lit, glowing and additive looks, and the targets' looks.
#include <glm/glm.hpp>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace scenes {
namespace visuals {

engine::render::MaterialHandle Lit(const char* name, const glm::vec4& color, float specular = 0.25f, float emission = 0.0f);
engine::render::MaterialHandle Glow(const char* name, const glm::vec4& color, float emission = 0.6f);
// Light added over the scene, from either side, with no depth written.
engine::render::MaterialHandle AdditiveSprite(const char* name, const engine::render::TextureHandle& texture,
                                              const glm::vec4& color, bool fog);
// The round glows of the pillars' lamps and the bombs' embers: one look, so all go in one draw.
const engine::render::MaterialHandle& SoftGlowMaterial();

// Shared looks, made once per process.
const engine::render::MaterialHandle& CubeMaterial();
const engine::render::MaterialHandle& CubeInsideMaterial(); // the faces a cut opens
const engine::render::MaterialHandle& BombMaterial();
const engine::render::MaterialHandle& BombGlowMaterial();

} // namespace visuals
} // namespace scenes
