/*
 * Turns encoded image bytes into RGBA textures and rescales them. Both decoding entry points go
 * through one checked path: the header's size is read and held against a pixel limit, a PNG's
 * compressed data is test-inflated, and only then does stb_image decode the pixels. Scaling builds
 * one or two mip levels straight from the source image and blends bilinear samples of them, so a
 * large shrink averages its source instead of skipping texels. Failures come back as an empty
 * optional or false, with the reason in a string the caller passes in.
 */
#include "tasks/Misc/Texture.h"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace TaskManager::Misc {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Memory from stb_image has to go back through stbi_image_free, so the unique_ptr below needs this
// deleter in place of delete.
struct FreeDecoded {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Owns the decoder's buffer, four bytes per pixel whatever the file held, because the decode asks
// for four channels. Move-only, through the unique_ptr.
struct Decoded {
    std::unique_ptr<stbi_uc, FreeDecoded> pixels;
    int width = 0;
    int height = 0;
};

// Reads four bytes, which the caller must have checked are there. Each is widened to unsigned
// before its shift, so a top byte of 0x80 or more never lands in a sign bit.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool IsPng(Bytes bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= sizeof(kSignature) && std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) == 0;
}

// Bytes the PNG's filtered rows take by its header (all seven passes when interlaced); 0 when
// the header is not one the decoder takes, which it then refuses itself.
std::uint64_t PngRowBytes(Bytes ihdr) {
    // The fields read below are width at 0, height at 4, bit depth at 8, colour type at 9 and
    // interlacing at 12, so 13 bytes are needed.
    if (ihdr.size() < 13) return 0;
    const std::uint64_t width = BigEndian32(ihdr.data());
    const std::uint64_t height = BigEndian32(ihdr.data() + 4);
    const std::uint64_t depth = ihdr[8];
    std::uint64_t channels = 0;
    switch (ihdr[9]) {
    case 0:
    // A palette image stores one index per pixel, so it counts as one channel here even though it
    // decodes to full colour.
    case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return 0;
    }
    // Each row is one filter byte plus its samples packed and rounded up to whole bytes: 10 pixels
    // of 1-bit grey take 1 + (10 + 7) / 8 = 3 bytes. A pass without columns or rows takes nothing,
    // not even filter bytes.
    const auto rows = [&](std::uint64_t w, std::uint64_t h) { return w && h ? h * (1 + (w * channels * depth + 7) / 8) : 0; };
    if (ihdr[12] == 0) return rows(width, height);
    // Start column, start row, column step and row step of each interlacing pass. An image 5 wide
    // has (5 - 4 + 8 - 1) / 8 = 1 column in the second pass; one 4 wide has none, and the
    // comparison with the start keeps the unsigned subtraction from wrapping.
    static constexpr std::array<std::array<std::uint64_t, 4>, 7> kPasses{
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    std::uint64_t total = 0;
    for (const auto& [x0, y0, dx, dy] : kPasses)
        total += rows(width > x0 ? (width - x0 + dx - 1) / dx : 0, height > y0 ? (height - y0 + dy - 1) / dy : 0);
    return total;
}

// A PNG's pixel data is one deflate stream that may claim to hold far more than the header's
// rows (a few kilobytes can inflate to gigabytes, all of which the decoder would keep): inflate
// it once into a small buffer, counting, and refuse it when it runs past the rows.
bool PngInflatesWithin(Bytes bytes, std::string& error) {
    std::uint64_t limit = 0;
    bool raw = false; // the iPhone variant's stream has no zlib header
    z_stream stream{};
    bool started = false;
    std::array<std::uint8_t, 64 * 1024> scratch{};
    std::uint64_t inflated = 0;
    bool within = true;
    // Starts after the 8-byte signature. A chunk is length, type, data and checksum, 12 bytes
    // besides the data; requiring those 12 first keeps the subtraction in the length check from
    // wrapping.
    for (std::size_t at = 8; at + 12 <= bytes.size() && within;) {
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        if (length > bytes.size() - at - 12) break; // the decoder refuses a cut chunk itself
        const Bytes data = bytes.subspan(at + 8, length);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        at += 12 + std::size_t{length};
        if (type == "CgBI") raw = true;
        if (type == "IHDR") limit = PngRowBytes(data);
        if (type == "IEND") break;
        // Pixel data is counted only once a header has given a limit; with a limit of 0 there is
        // nothing to compare against, and the decoder judges the file.
        if (type != "IDAT" || limit == 0) continue;
        // The deflate stream runs on across IDAT chunks, so it is set up once, at the first, and
        // keeps its state between them. A CgBI chunk therefore has to come earlier to have an
        // effect; negative window bits tell zlib to expect no header.
        if (!started) {
            if (inflateInit2(&stream, raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) return true;
            started = true;
        }
        stream.next_in = const_cast<Bytef*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        // Every round overwrites the same scratch buffer, since only the count matters; memory use
        // stays fixed however much the stream inflates to.
        while (stream.avail_in > 0 && within) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            // For a 100x100 8-bit RGBA image the limit is 100 * 401 = 40100 bytes, so the count
            // may reach 2 * 40100 + 65536 = 145736 before the file is refused.
            inflated += scratch.size() - stream.avail_out;
            // Some encoders pad the stream with zeros after the rows; twice the rows is plenty.
            if (inflated > 2 * limit + 64 * 1024) within = false;
            if (status != Z_OK) break; // the end of the stream, or damage the decoder reports
        }
    }
    if (started) inflateEnd(&stream);
    if (!within) error = "its compressed pixels inflate to more than the " + std::to_string(limit) + " bytes its header allows";
    return within;
}

// The checks run from cheapest to dearest, and each must pass before the next: header size, PNG
// inflation, then the full decode, which is the step that allocates the pixels.
std::optional<Decoded> DecodeChecked(Bytes bytes, std::int64_t maxPixels, std::string& error) {
    const std::optional<ImageSize> size = TextureTools::ReadSize(bytes, error);
    if (!size) return std::nullopt;
    // The limit is inclusive: an image of exactly maxPixels passes.
    const auto over = [&](std::int64_t pixels, int width, int height) {
        if (pixels <= maxPixels) return false;
        error = "the image is " + std::to_string(width) + "x" + std::to_string(height) + " pixels, more than the " +
                std::to_string(maxPixels) + " allowed";
        return true;
    };
    if (over(size->Pixels(), size->width, size->height)) return std::nullopt;
    if (IsPng(bytes) && !PngInflatesWithin(bytes, error)) return std::nullopt;
    Decoded decoded;
    int channels = 0;
    // The narrowing of the size to int relies on ReadSize having refused anything above the int
    // range. The final 4 asks for RGBA; channels receives the file's own count, which is not used.
    decoded.pixels.reset(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &decoded.width,
                                               &decoded.height, &channels, 4));
    if (!decoded.pixels) {
        // The reason may be null, and a std::string must not be built from a null pointer.
        const char* reason = stbi_failure_reason();
        error = reason ? reason : "not an image";
        return std::nullopt;
    }
    if (decoded.width < 1 || decoded.height < 1) {
        error = "the image has no pixels";
        return std::nullopt;
    }
    // Checked again on the size the decoder really produced, multiplied in 64 bits so that two
    // large sides can't overflow an int.
    if (over(std::int64_t{decoded.width} * decoded.height, decoded.width, decoded.height)) return std::nullopt;
    return decoded;
}

Texture2D ToTexture(const Decoded& decoded) {
    Texture2D texture;
    texture.width = decoded.width;
    texture.height = decoded.height;
    texture.pixels.assign(decoded.pixels.get(),
                          decoded.pixels.get() + static_cast<std::size_t>(decoded.width) * static_cast<std::size_t>(decoded.height) * 4);
    return texture;
}

// One level of the mip chain. Level n's texel is the mean of the 2^n by 2^n block of the image
// under it (a side already down to one texel stops halving, and odd edges are dropped), which
// is what halving level by level gives; so any level can be made straight from the image.
struct Level {
    int width = 0;
    int height = 0;
    // Borrowed, so the image must outlive the level. Being non-null is also what tells At to read
    // bytes here instead of the means.
    const std::uint8_t* image = nullptr; // level 0 is the image itself
    // The largest mean, 255 * 256 = 65280, still fits 16 bits, and the fraction kept avoids
    // rounding twice before the final pixel.
    std::vector<std::uint16_t> means; // deeper levels: the block means in 1/256ths

    float At(std::size_t index) const {
        return image ? static_cast<float>(image[index]) : static_cast<float>(means[index]) * (1.0f / 256.0f);
    }
};

// The whole part of log2: 5 gives 2 (5, 2, 1), and 1 gives 0.
int HalvingsToOne(int side) {
    int halvings = 0;
    while ((side >> (halvings + 1)) >= 1) ++halvings;
    return halvings;
}

// The sides stop halving separately. A 10x3 image at n = 2 has blocks 4 wide but only 2 high,
// giving a 2x1 level; columns 8 and 9 and row 2 are left out.
Level MakeLevel(const std::uint8_t* image, int width, int height, int n) {
    if (n == 0) return Level{width, height, image, {}};
    const int blockW = 1 << std::min(n, HalvingsToOne(width));
    const int blockH = 1 << std::min(n, HalvingsToOne(height));
    Level level{width / blockW, height / blockH, nullptr, {}};
    const std::size_t levelRow = static_cast<std::size_t>(level.width) * 4;
    level.means.resize(levelRow * static_cast<std::size_t>(level.height));
    const std::uint64_t count = static_cast<std::uint64_t>(blockW) * static_cast<std::uint64_t>(blockH);
    std::vector<std::uint64_t> sums(levelRow);
    for (int y = 0; y < level.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < blockH; ++r) {
            const std::uint8_t* row = image + (static_cast<std::size_t>(y * blockH + r) * static_cast<std::size_t>(width)) * 4;
            for (std::size_t x = 0; x < static_cast<std::size_t>(level.width); ++x)
                for (std::size_t i = x * static_cast<std::size_t>(blockW) * 4; i < (x + 1) * static_cast<std::size_t>(blockW) * 4; i += 4)
                    for (std::size_t c = 0; c < 4; ++c) sums[x * 4 + c] += row[i + c];
        }
        // Adding half the count rounds to the nearest 1/256: a 2x2 block of 10, 10, 10, 11 sums to
        // 41, and (41 * 256 + 2) / 4 = 2624, which At reads as 10.25.
        for (std::size_t i = 0; i < levelRow; ++i)
            level.means[static_cast<std::size_t>(y) * levelRow + i] = static_cast<std::uint16_t>((sums[i] * 256 + count / 2) / count);
    }
    return level;
}

// Bilinear sample at normalised coordinates (texel centres at (i + 0.5) / size), clamped.
void Sample(const Level& level, float u, float v, float out[4]) {
    // Taking off 0.5 turns a coordinate into a texel index: in a level 4 wide, u = 0.5 gives 1.5,
    // halfway between texels 1 and 2. The clamp repeats the edge texels and keeps the value
    // non-negative, so the int casts below round down.
    const float fx = std::clamp(u * static_cast<float>(level.width) - 0.5f, 0.0f, static_cast<float>(level.width - 1));
    const float fy = std::clamp(v * static_cast<float>(level.height) - 0.5f, 0.0f, static_cast<float>(level.height - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    // On the last column or row the neighbour is the texel itself, which keeps the reads inside
    // the level.
    const int x1 = std::min(x0 + 1, level.width - 1);
    const int y1 = std::min(y0 + 1, level.height - 1);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    const auto index = [&](int sx, int sy) {
        return (static_cast<std::size_t>(sy) * static_cast<std::size_t>(level.width) + static_cast<std::size_t>(sx)) * 4;
    };
    for (std::size_t c = 0; c < 4; ++c) {
        const float a = level.At(index(x0, y0) + c);
        const float b = level.At(index(x1, y0) + c);
        const float d = level.At(index(x0, y1) + c);
        const float e = level.At(index(x1, y1) + c);
        const float top = a + (b - a) * tx;
        const float bottom = d + (e - d) * tx;
        out[c] = top + (bottom - top) * ty;
    }
}

// Both target sides must be at least 1, which callers ensure with SizeInRange. The larger of the
// two shrink ratios picks the level: 300x300 to 100x100 is a ratio of 3, so lod is about 1.58 and
// levels 1 and 2 are mixed with weight 0.58. Enlarging gives lod 0 and samples the image alone.
std::vector<std::uint8_t> Scale(const std::uint8_t* image, int imageW, int imageH, int width, int height) {
    const float scale = std::max(static_cast<float>(imageW) / static_cast<float>(width),
                                 static_cast<float>(imageH) / static_cast<float>(height));
    const float lod = scale > 1.0f ? std::log2(scale) : 0.0f;
    // The levels as deep as the larger shrink needs, plus one to blend towards, none past 1x1.
    const int deepest = std::min(static_cast<int>(std::ceil(lod)), std::max(HalvingsToOne(imageW), HalvingsToOne(imageH)));
    const int lowerIndex = std::min(static_cast<int>(lod), deepest);
    const int upperIndex = std::min(lowerIndex + 1, deepest);
    const float blend = upperIndex == lowerIndex ? 0.0f : lod - static_cast<float>(lowerIndex);
    const Level lower = MakeLevel(image, imageW, imageH, lowerIndex);
    // With no blend the upper level stays empty, and the loop below never samples it.
    const Level upper = blend > 0.0f ? MakeLevel(image, imageW, imageH, upperIndex) : Level{};

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    float a[4];
    float b[4];
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            Sample(lower, u, v, a);
            if (blend > 0.0f) Sample(upper, u, v, b);
            for (std::size_t c = 0; c < 4; ++c) {
                const float value = blend > 0.0f ? a[c] + (b[c] - a[c]) * blend : a[c];
                pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    }
    return pixels;
}

bool SizeInRange(int width, int height, std::string& error) {
    if (width >= 1 && height >= 1 && width <= TextureTools::kMaxSide && height <= TextureTools::kMaxSide) return true;
    error = "can't scale to " + std::to_string(width) + "x" + std::to_string(height);
    return false;
}

} // namespace

// Reads the header without decoding pixels. The upper bound on the bytes is there because
// stb_image takes the length as an int.
std::optional<ImageSize> TextureTools::ReadSize(Bytes bytes, std::string& error) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = bytes.empty() ? "the file is empty" : "the file is too large";
        return std::nullopt;
    }
    ImageSize size;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &size.width, &size.height, &channels) != 1) {
        const char* reason = stbi_failure_reason();
        error = reason ? reason : "not an image";
        return std::nullopt;
    }
    if (size.width < 1 || size.height < 1) {
        error = "the image has no pixels";
        return std::nullopt;
    }
    return size;
}

std::optional<Texture2D> TextureTools::Decode(Bytes bytes, std::int64_t maxPixels, std::string& error) {
    const std::optional<Decoded> decoded = DecodeChecked(bytes, maxPixels, error);
    if (!decoded) return std::nullopt;
    return ToTexture(*decoded);
}

// A width or height below 1 means no scaling. A target above kMaxSide does not fail the call: the
// image comes back at its own size with the reason in resizeError, so a caller has to look at that
// string as well as the result.
std::optional<Texture2D> TextureTools::DecodeScaled(Bytes bytes, std::int64_t maxPixels, int width, int height,
                                                    std::string& error, std::string& resizeError) {
    const std::optional<Decoded> decoded = DecodeChecked(bytes, maxPixels, error);
    if (!decoded) return std::nullopt;
    const bool scale = width >= 1 && height >= 1 && (width != decoded->width || height != decoded->height);
    if (!scale || !SizeInRange(width, height, resizeError)) return ToTexture(*decoded);
    Texture2D texture;
    texture.width = width;
    texture.height = height;
    // Scales from the decoder's buffer directly, which spares a full-size copy into a texture
    // first.
    texture.pixels = Scale(decoded->pixels.get(), decoded->width, decoded->height, width, height);
    return texture;
}

// On failure the texture is left as it was. Validity is checked before the equal-size shortcut, so
// a texture without an image fails even when the sizes match.
bool TextureTools::Resize(Texture2D& texture, int width, int height, std::string& error) {
    if (!texture.IsValid()) {
        error = "the texture holds no image";
        return false;
    }
    if (!SizeInRange(width, height, error)) return false;
    if (width == texture.width && height == texture.height) return true;
    // Scale reads the old size and returns a new buffer, so the width and height may change only
    // after it.
    texture.pixels = Scale(texture.pixels.data(), texture.width, texture.height, width, height);
    texture.width = width;
    texture.height = height;
    return true;
}

} // namespace TaskManager::Misc
