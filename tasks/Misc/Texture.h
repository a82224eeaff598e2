#pragma once
// A decoded image on the CPU side, 8-bit RGBA rows from the top; the renderer uploads it.
//
// Every image is decoded through TextureTools::Decode or DecodeScaled with a pixel limit: the
// size is read from the header first and an image over the limit is refused before anything
// is decoded, and a PNG whose compressed data would inflate past what its header allows is
// refused too. Any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace TaskManager::Misc {

struct Texture2D {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4

    bool IsValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
};

struct ImageSize {
    int width = 0;
    int height = 0;
    std::int64_t Pixels() const { return std::int64_t{width} * std::int64_t{height}; }
};

class TextureTools {
public:
    static constexpr int kMaxSide = 16384;

    // The size the header of PNG, JPEG, BMP, TGA or GIF bytes gives, without decoding them.
    [[nodiscard]] static std::optional<ImageSize> ReadSize(std::span<const std::uint8_t> bytes, std::string& error);

    // Decodes the bytes unless their header gives more than `maxPixels` pixels; nothing with
    // `error` set when they are over it or not an image the decoder takes.
    [[nodiscard]] static std::optional<Texture2D> Decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels,
                                                         std::string& error);

    // Decode, then Resize to `width` by `height` when both are 1 or more, scaling straight from
    // the decoder's buffer so that the whole image is never held twice. A size Resize refuses
    // keeps the image's own size with `resizeError` set.
    [[nodiscard]] static std::optional<Texture2D> DecodeScaled(std::span<const std::uint8_t> bytes,
                                                               std::int64_t maxPixels, int width, int height,
                                                               std::string& error, std::string& resizeError);

    // Scales `texture` to `width` by `height` with trilinear filtering: bilinear samples from
    // the two mip levels nearest the scale (each texel the mean of its 2^n by 2^n block), blended;
    // only those two levels are made, at their own size. False (texture unchanged) for a size
    // out of range or an invalid texture.
    [[nodiscard]] static bool Resize(Texture2D& texture, int width, int height, std::string& error);

    TextureTools() = delete;
};

} // namespace TaskManager::Misc
