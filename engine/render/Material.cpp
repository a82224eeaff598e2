#include "engine/render/Material.h"

#include <atomic>

namespace engine::render {
namespace {
std::atomic<std::uint32_t> g_nextMaterialId{1};
}

Material::Material(std::string materialName) : name(std::move(materialName)), id_(g_nextMaterialId.fetch_add(1)) {}

MaterialHandle MakeMaterial(std::string name, Shading shading, const glm::vec4& color) {
    auto material = std::make_shared<Material>(std::move(name));
    material->shading = shading;
    material->color = color;
    if (color.a < 1.0f) {
        material->blend = BlendMode::Alpha;
        material->depthWrite = false;
    }
    return material;
}

} // namespace engine::render
