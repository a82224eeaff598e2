#pragma once
// An RGBA8 image the renderer samples. By default it gets a full mip chain and trilinear
// filtering, so that stripes receding down the track stay smooth instead of shimmering; one marked
// `slanted` also gets the quality preset's anisotropic filtering (see QualityPreset::anisotropy).
// Edit `pixels` then call MarkChanged to have the renderer upload it again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/ResourceId.h"

namespace engine::render {

enum class TextureFilter {
    Nearest,
    Bilinear,
    Trilinear
};
enum class TextureWrap {
    Repeat,
    Clamp
};

class Texture {
public:
    Texture(std::string name, int width, int height);

    std::string name;
    TextureFilter filter = TextureFilter::Trilinear;
    TextureWrap wrap = TextureWrap::Repeat;
    bool mipmaps = true;
    // Seen at a grazing angle (the track's floor): the textures that anisotropic filtering
    // sharpens; it is costly on every pixel it is set for.
    bool slanted = false;

    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    void SetPixel(int x, int y, const glm::vec4& color);
    glm::vec4 GetPixel(int x, int y) const;
    void MarkChanged() { ++version_; }

    std::uint32_t id() const { return id_.value(); }
    std::uint64_t version() const { return version_; }

private:
    ResourceId id_;
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_ = 1;
};

using TextureHandle = std::shared_ptr<Texture>;

TextureHandle MakeTexture(std::string name, int width, int height, const glm::vec4& fill = glm::vec4(1.0f));

} // namespace engine::render
