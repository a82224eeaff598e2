#pragma once
// How a surface is shaded. Unlit surfaces show their colour as it is; lit ones take the scene's
// directional light and ambient colour. Opaque materials are drawn first, front to back in
// batches; blended ones after them, back to front. `emission` adds the base colour on top of
// the lighting, which is what the glow of the post-processing picks up.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/ResourceId.h"

#include "engine/render/Texture.h"

namespace engine::render {

enum class Shading {
    Unlit,
    Lit
};
enum class BlendMode {
    Opaque,
    Alpha,
    Additive
};
enum class CullMode {
    Back,
    None
};

struct Material {
    explicit Material(std::string materialName = "Material");

    std::string name;
    Shading shading = Shading::Lit;
    BlendMode blend = BlendMode::Opaque;
    CullMode cull = CullMode::Back;
    glm::vec4 color{1.0f};
    float emission = 0.0f; // 0: none; 1: the base colour again on top of the lighting
    float specular = 0.25f; // strength of the light's highlight (lit only)
    float shininess = 24.0f;
    TextureHandle texture; // none: white
    glm::vec2 uvScale{1.0f};
    glm::vec2 uvOffset{0.0f}; // may change every frame (scrolling stripes)
    bool fog = true;
    bool depthWrite = true; // blended materials usually keep it off
    int queue = 0; // blended materials with a higher queue draw later

    std::uint32_t id() const { return id_.value(); }
    bool transparent() const { return blend != BlendMode::Opaque; }

private:
    ResourceId id_;
};

using MaterialHandle = std::shared_ptr<Material>;

MaterialHandle MakeMaterial(std::string name, Shading shading, const glm::vec4& color);

} // namespace engine::render
