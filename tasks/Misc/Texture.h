#pragma once
// A decoded image on the CPU side, 8-bit RGBA rows from the top; the renderer uploads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TaskManager::Misc {

struct Texture2D {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4

    bool IsValid() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
};

class TextureTools {
public:
    static constexpr int kMaxSide = 16384;

    // Decodes PNG, JPEG, BMP, TGA or GIF bytes; nothing with `error` set when they are not an
    // image the decoder takes.
    [[nodiscard]] static std::optional<Texture2D> Decode(const std::vector<std::uint8_t>& bytes, std::string& error);

    // Scales `texture` to `width` by `height` with trilinear filtering: a mip chain of 2x2
    // box averages, bilinear samples from the two levels nearest the scale, blended. False
    // (texture unchanged) for a size out of range or an invalid texture.
    [[nodiscard]] static bool Resize(Texture2D& texture, int width, int height, std::string& error);

    TextureTools() = delete;
};

} // namespace TaskManager::Misc
