/*
 * Creates materials behind shared handles and picks the blending from the colour's alpha.
 */
#include "engine/render/Material.h"

#include <atomic>

namespace engine::render {
Material::Material(std::string materialName) : name(std::move(materialName)) {}

MaterialHandle MakeMaterial(std::string name, Shading shading, const glm::vec4& color) {
    auto material = std::make_shared<Material>(std::move(name));
    material->shading = shading;
    material->color = color;
    // An alpha of 0.5 selects blending without depth writes, so the surface does not block what is
    // drawn behind it afterwards.
    if (color.a < 1.0f) {
        material->blend = BlendMode::Alpha;
        material->depthWrite = false;
    }
    return material;
}

} // namespace engine::render
