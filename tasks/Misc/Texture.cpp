#include "tasks/Misc/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TaskManager::Misc {
namespace {

std::size_t TexelAt(int x, int y, int width, int c) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c);
}

std::size_t RgbaCount(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }

struct Level {
    int width = 0;
    int height = 0;
    std::vector<float> texels; // RGBA as floats, so that averages do not lose precision
};

Level ToLevel(const Texture2D& texture) {
    Level level{texture.width, texture.height, std::vector<float>(texture.pixels.size())};
    for (std::size_t i = 0; i < texture.pixels.size(); ++i) level.texels[i] = texture.pixels[i];
    return level;
}

// The next level of the chain: each texel the average of the 2x2 block above it (a lone
// row or column at an odd edge is averaged with itself).
Level HalfOf(const Level& source) {
    Level half{std::max(1, source.width / 2), std::max(1, source.height / 2), {}};
    half.texels.resize(RgbaCount(half.width, half.height));
    for (int y = 0; y < half.height; ++y) {
        const int y0 = std::min(2 * y, source.height - 1);
        const int y1 = std::min(2 * y + 1, source.height - 1);
        for (int x = 0; x < half.width; ++x) {
            const int x0 = std::min(2 * x, source.width - 1);
            const int x1 = std::min(2 * x + 1, source.width - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int sx, int sy) { return source.texels[TexelAt(sx, sy, source.width, c)]; };
                half.texels[TexelAt(x, y, half.width, c)] =
                    (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) * 0.25f;
            }
        }
    }
    return half;
}

// Bilinear sample at normalised coordinates (texel centres at (i + 0.5) / size), clamped.
void Sample(const Level& level, float u, float v, float out[4]) {
    const float fx = std::clamp(u * static_cast<float>(level.width) - 0.5f, 0.0f, static_cast<float>(level.width - 1));
    const float fy = std::clamp(v * static_cast<float>(level.height) - 0.5f, 0.0f, static_cast<float>(level.height - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, level.width - 1);
    const int y1 = std::min(y0 + 1, level.height - 1);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    for (int c = 0; c < 4; ++c) {
        auto at = [&](int sx, int sy) { return level.texels[TexelAt(sx, sy, level.width, c)]; };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
        out[c] = top + (bottom - top) * ty;
    }
}

} // namespace

std::optional<Texture2D> TextureTools::Decode(const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = bytes.empty() ? "the file is empty" : "the file is too large";
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!decoded) {
        const char* reason = stbi_failure_reason();
        error = reason ? reason : "not an image";
        return std::nullopt;
    }
    Texture2D texture;
    texture.width = width;
    texture.height = height;
    texture.pixels.assign(decoded, decoded + RgbaCount(width, height));
    stbi_image_free(decoded);
    return texture;
}

bool TextureTools::Resize(Texture2D& texture, int width, int height, std::string& error) {
    if (!texture.IsValid()) {
        error = "the texture holds no image";
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = "can't scale to " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (width == texture.width && height == texture.height) return true;

    // Levels as deep as the larger shrink needs, plus one to blend towards.
    const float scale = std::max(static_cast<float>(texture.width) / static_cast<float>(width), static_cast<float>(texture.height) / static_cast<float>(height));
    const float lod = scale > 1.0f ? std::log2(scale) : 0.0f;
    std::vector<Level> chain;
    chain.push_back(ToLevel(texture));
    const int deepest = static_cast<int>(std::ceil(lod));
    while (static_cast<int>(chain.size()) <= deepest && (chain.back().width > 1 || chain.back().height > 1))
        chain.push_back(HalfOf(chain.back()));

    const int lower = std::min(static_cast<int>(lod), static_cast<int>(chain.size()) - 1);
    const int upper = std::min(lower + 1, static_cast<int>(chain.size()) - 1);
    const float blend = upper == lower ? 0.0f : lod - static_cast<float>(lower);

    std::vector<std::uint8_t> pixels(RgbaCount(width, height));
    float a[4];
    float b[4];
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            Sample(chain[static_cast<std::size_t>(lower)], u, v, a);
            if (blend > 0.0f) Sample(chain[static_cast<std::size_t>(upper)], u, v, b);
            for (int c = 0; c < 4; ++c) {
                const float value = blend > 0.0f ? a[c] + (b[c] - a[c]) * blend : a[c];
                pixels[TexelAt(x, y, width, c)] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    }
    texture.width = width;
    texture.height = height;
    texture.pixels = std::move(pixels);
    return true;
}

} // namespace TaskManager::Misc
