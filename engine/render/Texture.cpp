/*
 * Keeps an image as one row-major array with four bytes per pixel, and converts to and from float
 * colours in SetPixel and GetPixel. Neither SetPixel nor MakeTexture raises the version, so a
 * caller that edits an existing texture must follow with MarkChanged.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

namespace engine::render {
namespace {
// The added 0.5 turns the cast's truncation into rounding: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

// Sizes below 1 become 1, so the array is never empty. The array's length is computed from width_
// and height_, so both must stay declared before pixels_.
Texture::Texture(std::string textureName, int width, int height)
    : name(std::move(textureName)), width_(std::max(width, 1)),
      height_(std::max(height, 1)), pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 255) {}

void Texture::SetPixel(int x, int y, const glm::vec4& color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    pixels_[at] = ToByte(color.r);
    pixels_[at + 1] = ToByte(color.g);
    pixels_[at + 2] = ToByte(color.b);
    pixels_[at + 3] = ToByte(color.a);
}

glm::vec4 Texture::GetPixel(int x, int y) const {
    // Outside the image reads give transparent black and writes are dropped; neither wraps.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.0f);
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return glm::vec4(pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]) / 255.0f;
}

TextureHandle MakeTexture(std::string name, int width, int height, const glm::vec4& fill) {
    auto texture = std::make_shared<Texture>(std::move(name), width, height);
    for (int y = 0; y < texture->height(); ++y)
        for (int x = 0; x < texture->width(); ++x) texture->SetPixel(x, y, fill);
    return texture;
}

} // namespace engine::render
