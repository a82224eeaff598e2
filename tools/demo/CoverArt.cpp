#include "tools/demo/CoverArt.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace demo {
namespace {

struct Rgb {
    double r, g, b;
};

struct Look {
    Rgb top, bottom, shape;
};

constexpr std::array<Look, 3> kLooks{{
    {{255, 176, 92}, {214, 48, 112}, {255, 244, 214}}, // dawn: a sun
    {{40, 220, 255}, {92, 32, 180}, {230, 250, 255}}, // neon: a diamond
    {{255, 80, 40}, {30, 20, 60}, {255, 230, 120}}, // overdrive: a triangle
}};

double Mix(double a, double b, double t) { return a + (b - a) * t; }

// Signed coverage of the shape at (x, y) in -1..1 units: > 0 inside.
double Inside(int shape, double x, double y) {
    switch (shape) {
    case 0: return 0.55 - std::sqrt(x * x + y * y);
    case 1: return 0.6 - (std::abs(x) + std::abs(y));
    default: { // upward triangle, apex at 0.6, base at -0.45
        const double base = y + 0.45;
        const double side = (0.6 - y - 1.7 * std::abs(x)) / 1.97;
        return std::min(base, side);
    }
    }
}

} // namespace

bool WriteCoverPng(const std::string& path, int variant, std::string* error) {
    const int n = kCoverSize;
    const int shape = ((variant % 3) + 3) % 3;
    const Look& look = kLooks[static_cast<std::size_t>(shape)];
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
    if (stbi_write_png(path.c_str(), n, n, 3, pixels.data(), n * 3) == 0) {
        if (error) *error = "can't write the PNG file";
        return false;
    }
    return true;
}

} // namespace demo
