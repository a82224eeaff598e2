/*
 * Draws a blade's mesh into a small RGBA picture on the CPU. BladeIconPixels turns the vertices to
 * the icon's pose, fits them to a grid finer than the icon, and fills that grid triangle by
 * triangle with a depth test. It then averages each block of samples into one pixel, whose alpha
 * is the share of samples hit. WriteBladeIconPng saves those pixels and reports a failed write.
 */
#include "tools/demo/BladeIcon.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "tools/demo/BladeModel.h"

namespace demo {
namespace {

// Nine samples make one pixel, so alpha moves in steps of 255 / 9, about 28. The sample grid is
// 256 * 3 = 768 on a side.
constexpr int kSamples = 3; // per axis, for smooth edges
constexpr float kMargin = 0.1f; // of the icon, on every side

using Vec3 = std::array<float, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector becomes +z instead of dividing by zero. BladeIconPixels relies on this, as it
// takes a triangle's normal before it drops the triangles without area.
Vec3 Normalized(const Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? Vec3{v[0] / length, v[1] / length, v[2] / length} : Vec3{0.0f, 0.0f, 1.0f};
}

// Turned a little about its length to show its faces, then laid along the diagonal.
Vec3 Pose(const Vec3& p) {
    // Radians: about 26 degrees about y, then -45 degrees in the picture plane. The tip's
    // direction (0, 1, 0) ends near (0.707, 0.707, 0), the upper right. z is kept for the depth
    // test.
    const float yaw = 0.45f, roll = -0.785f;
    const float x = p[0] * std::cos(yaw) + p[2] * std::sin(yaw);
    const float z = -p[0] * std::sin(yaw) + p[2] * std::cos(yaw);
    return {x * std::cos(roll) - p[1] * std::sin(roll), x * std::sin(roll) + p[1] * std::cos(roll), z};
}

} // namespace

std::vector<std::uint8_t> BladeIconPixels(int variant) {
    const BladeMeshData mesh = BladeMesh(variant);
    std::vector<Vec3> posed;
    for (std::size_t i = 0; i + 2 < mesh.positions.size(); i += 3)
        posed.push_back(Pose({mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]}));

    // Fit the posed model into the icon, keeping its proportions.
    Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0.0f};
    // Only x and y are fitted; the z entries stay 0 and are not used.
    Vec3 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(), 0.0f};
    for (const Vec3& p : posed)
        for (int a = 0; a < 2; ++a) {
            lo[static_cast<std::size_t>(a)] = std::min(lo[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(a)]);
            hi[static_cast<std::size_t>(a)] = std::max(hi[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(a)]);
        }
    const int n = kBladeIconSize * kSamples;
    const float room = static_cast<float>(n) * (1.0f - 2.0f * kMargin);
    // The longer side decides the scale, so the other one fits too. With x from -0.1 to 0.7 as the
    // longer side, room is 768 * 0.8 = 614.4 and scale 614.4 / 0.8 = 768.
    const float scale = room / std::max(hi[0] - lo[0], hi[1] - lo[1]);
    // Half the space left over, less the scaled low edge. In the same example ox = 76.8 + 76.8 =
    // 153.6, so x = -0.1 lands on 76.8, which is the 10% margin.
    const float ox = (static_cast<float>(n) - (hi[0] - lo[0]) * scale) / 2.0f - lo[0] * scale;
    const float oy = (static_cast<float>(n) - (hi[1] - lo[1]) * scale) / 2.0f - lo[1] * scale;

    // Samples: depth (nearest wins) and light, flat per triangle.
    std::vector<float> depth(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), std::numeric_limits<float>::lowest());
    // 0 means that no triangle has hit the sample. This works because a shade is never below 0.35;
    // a change that lets it reach 0 would punch holes in the icon.
    std::vector<float> light(depth.size(), 0.0f);
    const Vec3 sun = Normalized({-0.4f, 0.5f, 1.0f});
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Vec3 v[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3& p = posed[mesh.indices[t + k]];
            v[k] = {p[0] * scale + ox, p[1] * scale + oy, p[2]};
        }
        const Vec3 normal = Normalized(Cross(Sub(v[1], v[0]), Sub(v[2], v[0])));
        const float shade = 0.35f + 0.65f * std::abs(Dot(normal, sun)); // either winding faces the viewer
        // Twice the signed area. Dividing the weights below by it makes them positive inside the
        // triangle for either winding.
        const float area = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
        // A triangle seen edge-on covers nothing and would make the weights divide by almost zero.
        if (std::abs(area) < 1e-6f) continue;
        // Only the triangle's bounding box is scanned, clamped to the grid so that `at` stays in
        // range.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({v[0][0], v[1][0], v[2][0]}))));
        const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({v[0][0], v[1][0], v[2][0]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({v[0][1], v[1][1], v[2][1]}))));
        const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({v[0][1], v[1][1], v[2][1]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Each weight is the part of the area opposite its corner, and the three add up to
                // 1. A sample exactly on an edge has a weight of 0 and counts as inside, so
                // neighbouring triangles leave no gap.
                const float w0 = ((v[1][0] - px) * (v[2][1] - py) - (v[2][0] - px) * (v[1][1] - py)) / area;
                const float w1 = ((v[2][0] - px) * (v[0][1] - py) - (v[0][0] - px) * (v[2][1] - py)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float z = w0 * v[0][2] + w1 * v[1][2] + w2 * v[2][2];
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x);
                // Larger z is nearer; on a tie the triangle drawn first stays.
                if (z <= depth[at]) continue;
                depth[at] = z;
                light[at] = shade;
            }
    }

    // Down to the icon: coverage from the samples hit, the colour from their light.
    const int size = kBladeIconSize;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hit = 0;
            float lit = 0.0f;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const std::size_t at = static_cast<std::size_t>(y * kSamples + sy) * static_cast<std::size_t>(n) +
                                           static_cast<std::size_t>(x * kSamples + sx);
                    if (light[at] <= 0.0f) continue;
                    ++hit;
                    lit += light[at];
                }
            if (hit == 0) continue;
            // Averaged over the samples hit, not all nine, so edges don't darken: alpha alone
            // carries the coverage. With 3 of 9 hit, the colour is at full strength and alpha is
            // 85.
            lit /= static_cast<float>(hit);
            // The picture's rows go from the top; the model's y goes up.
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(size - 1 - y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(mesh.colour[c] * lit, 0.0, 1.0) * 255.0));
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * hit / (kSamples * kSamples)));
        }
    return pixels;
}

// `error` may be null, and is left untouched on success.
bool WriteBladeIconPng(const std::string& path, int variant, std::string* error) {
    const std::vector<std::uint8_t> pixels = BladeIconPixels(variant);
    if (stbi_write_png(path.c_str(), kBladeIconSize, kBladeIconSize, 4, pixels.data(), kBladeIconSize * 4) == 0) {
        if (error) *error = "Can't write '" + path + "': can't write the PNG file";
        return false;
    }
    return true;
}

} // namespace demo
