#include "tools/demo/CoverArt.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace demo {
namespace {

struct Rgb {
    double r, g, b;
};

struct Look {
    Rgb top, bottom, shape;
};

constexpr std::array<Look, kCoverPalettes> kLooks{{
    {{255, 176, 92}, {214, 48, 112}, {255, 244, 214}}, // dawn
    {{40, 220, 255}, {92, 32, 180}, {230, 250, 255}}, // neon
    {{255, 80, 40}, {30, 20, 60}, {255, 230, 120}}, // overdrive
    {{120, 255, 190}, {20, 70, 120}, {235, 255, 245}}, // glass
    {{255, 60, 200}, {40, 10, 90}, {120, 255, 255}}, // pulse
    {{250, 230, 90}, {60, 140, 40}, {40, 30, 20}}, // field
}};

double Mix(double a, double b, double t) { return a + (b - a) * t; }

// Signed distance-like coverage of the shape at (x, y) in -1..1 units: > 0 inside.
double Inside(int shape, double x, double y) {
    const double r = std::sqrt(x * x + y * y);
    switch (shape) {
    case 0: { // a sun cut by the horizon's stripes
        const double stripes = y < -0.05 ? 0.5 - std::abs(std::fmod((y + 2.0) * 9.0, 1.0) - 0.5) - 0.12 : 1.0;
        return std::min(0.55 - r, stripes * 0.1);
    }
    case 1: return 0.6 - (std::abs(x) + std::abs(y)); // a diamond
    case 2: { // an upward triangle, apex at 0.6, base at -0.45
        const double base = y + 0.45;
        const double side = (0.6 - y - 1.7 * std::abs(x)) / 1.97;
        return std::min(base, side);
    }
    case 3: return 0.045 - std::abs(std::fmod(r + 0.1, 0.22) - 0.11) + (r > 0.7 ? -1.0 : 0.0); // rings
    case 4: { // equalizer bars
        const int bar = static_cast<int>(std::floor((x + 0.7) / 0.28));
        if (bar < 0 || bar > 4) return -1.0;
        const double centre = -0.7 + 0.28 * (bar + 0.5);
        static constexpr double kHeights[5] = {0.35, 0.7, 0.5, 0.85, 0.45};
        return std::min(0.09 - std::abs(x - centre), std::min(y + 0.55, kHeights[bar] - 0.55 - y));
    }
    default: { // a wave across the cover
        const double crest = 0.28 * std::sin(x * 4.2);
        return 0.13 - std::abs(y - crest);
    }
    }
}

} // namespace

std::vector<std::uint8_t> CoverPixels(int variant) {
    const int n = kCoverSize;
    const int id = std::max(variant, 0);
    const int shape = id % kCoverShapes;
    // Ids past the first row of shapes step the palette, so no two ids share both.
    const Look& look = kLooks[static_cast<std::size_t>((id + id / kCoverShapes) % kCoverPalettes)];
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(n * n * 3));
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            const double u = (px + 0.5) / n, v = (py + 0.5) / n;
            const double t = (u + v) / 2.0;
            Rgb c{Mix(look.top.r, look.bottom.r, t), Mix(look.top.g, look.bottom.g, t), Mix(look.top.b, look.bottom.b, t)};
            const double x = u * 2.0 - 1.0, y = 1.0 - v * 2.0;
            // Soft edge one pixel wide, and a faint halo around the shape.
            const double d = Inside(shape, x, y);
            const double edge = std::clamp(d * n / 2.0 + 0.5, 0.0, 1.0);
            const double halo = std::clamp(1.0 + d * 6.0, 0.0, 1.0) * 0.25 * (1.0 - edge);
            const double w = std::min(1.0, edge + halo);
            c = {Mix(c.r, look.shape.r, w), Mix(c.g, look.shape.g, w), Mix(c.b, look.shape.b, w)};
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(n) + static_cast<std::size_t>(px)) * 3];
            out[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
            out[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
            out[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
        }
    }
    return pixels;
}

bool WriteCoverPng(const std::string& path, int variant, std::string* error) {
    const std::vector<std::uint8_t> pixels = CoverPixels(variant);
    if (stbi_write_png(path.c_str(), kCoverSize, kCoverSize, 3, pixels.data(), kCoverSize * 3) == 0) {
        if (error) *error = "can't write the PNG file";
        return false;
    }
    return true;
}

} // namespace demo
