/*
 * Appends boxes, spheres, cylinders, flat quads and tori to a mesh, so that several shapes can be
 * built up in one. Points and normals go through a Placer, are stored by Vertex, and are joined by
 * Triangle, which settles the winding from an outward direction. Box, Sphere and Quad each put one
 * shape into a mesh from MakeMesh and then call MarkChanged; the Add functions leave that call to
 * their caller.
 */
#include "engine/render/Shapes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace engine::render::shapes {
namespace {

// Carries points and normals from a shape's own space into the mesh's. Normals use the inverse
// transpose of the upper 3×3, which keeps them perpendicular to the surface under uneven scaling.
// The matrix must be invertible, so no axis may be scaled to zero.
struct Placer {
    glm::mat4 at;
    glm::mat3 normalMatrix;
    Placer(const glm::mat4& m) : at(m), normalMatrix(glm::transpose(glm::inverse(glm::mat3(m)))) {}
    glm::vec3 P(const glm::vec3& p) const { return glm::vec3(at * glm::vec4(p, 1.0f)); }
    glm::vec3 N(const glm::vec3& n) const {
        const glm::vec3 w = normalMatrix * n;
        const float l = glm::length(w);
        // A result too short to normalise becomes straight up instead of being divided by nearly
        // zero.
        return l > 1e-8f ? w / l : glm::vec3(0, 1, 0);
    }
};

// Grows all four arrays together, so that one index reads a whole vertex. The index returned
// counts what the mesh already held, which is what lets shapes be appended.
std::uint32_t Vertex(Mesh& mesh, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::vec4& c) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uv);
    mesh.colors.push_back(c);
    return static_cast<std::uint32_t>(mesh.positions.size() - 1);
}

// Winds a, b, c so that it faces along `outward`.
void Triangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward) {
    const glm::vec3& pa = mesh.positions[a];
    const glm::vec3 face = glm::cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
    // A negative dot product means the corners wind the wrong way round, and swapping two of them
    // reverses the face. When it is zero, as for a triangle without area, the given order stays.
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Gives the face four vertices of its own, so that its normal is flat and its edges stay hard. The
// corners must follow the outline, since the two triangles share the diagonal from corner 0 to
// corner 2. The normal is expected in the shape's space, because it is transformed here.
void Face(Mesh& mesh, const Placer& pl, const glm::vec3 corners[4], const glm::vec3& normal, const glm::vec4& color,
          const glm::vec2& uvScale = glm::vec2(1.0f)) {
    const glm::vec3 n = pl.N(normal);
    const glm::vec2 uv[4] = {{0, 0}, {uvScale.x, 0}, {uvScale.x, uvScale.y}, {0, uvScale.y}};
    std::uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = Vertex(mesh, pl.P(corners[i]), n, uv[i], color);
    Triangle(mesh, v[0], v[1], v[2], n);
    Triangle(mesh, v[0], v[2], v[3], n);
}

} // namespace

// Centred on the origin of `at`; six separate faces make 24 vertices and 12 triangles.
void AddBox(Mesh& mesh, const glm::mat4& at, const glm::vec3& size, const glm::vec4& color) {
    const Placer pl(at);
    const glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            glm::vec3 n(0.0f);
            n[axis] = static_cast<float>(sign);
            // The other two axes in cyclic order: axis 1 gives u = 2 and w = 0.
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            glm::vec3 corners[4];
            // Read in pairs, the signs walk round the outline as Face needs: (-1, -1), (1, -1),
            // (1, 1), (-1, 1).
            const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; ++i) {
                corners[i][axis] = h[axis] * static_cast<float>(sign);
                corners[i][u] = h[u] * su[i];
                corners[i][w] = h[w] * sw[i];
            }
            Face(mesh, pl, corners, n, color);
        }
    }
}

void AddBeveledBox(Mesh& mesh, const glm::mat4& at, const glm::vec3& size, float bevel, const glm::vec4& color) {
    const Placer pl(at);
    const glm::vec3 h = size * 0.5f;
    // The bevel is a fraction of the shortest side, and the limit of 0.45 leaves at least a tenth
    // of that side flat. Size (2, 1, 1) with bevel 0.1 gives b = 0.1, h = (1, 0.5, 0.5) and in =
    // (0.9, 0.4, 0.4). With a bevel of 0 the strips and corner triangles are still added, but have
    // no area.
    const float b = std::clamp(bevel, 0.0f, 0.45f) * std::min({size.x, size.y, size.z});
    const glm::vec3 in = h - glm::vec3(b);
    // Main faces, shrunk by the bevel.
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            glm::vec3 n(0.0f);
            n[axis] = static_cast<float>(sign);
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            glm::vec3 corners[4];
            const float su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; ++i) {
                corners[i][axis] = h[axis] * static_cast<float>(sign);
                corners[i][u] = in[u] * su[i];
                corners[i][w] = in[w] * sw[i];
            }
            Face(mesh, pl, corners, n, color);
        }
    }
    // Edge strips between two faces.
    for (int axis = 0; axis < 3; ++axis) { // the axis the edge runs along
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int su = -1; su <= 1; su += 2) {
            for (int sw = -1; sw <= 1; sw += 2) {
                glm::vec3 n(0.0f);
                n[u] = static_cast<float>(su);
                n[w] = static_cast<float>(sw);
                glm::vec3 corners[4];
                for (int i = 0; i < 4; ++i) {
                    // Corners 0 and 1 lie on the border of the u face, 2 and 3 on that of the w
                    // face. Running minus, plus, plus, minus along the edge keeps the outline from
                    // crossing itself.
                    const float along = (i == 0 || i == 3) ? -in[axis] : in[axis];
                    corners[i][axis] = along;
                    const bool onU = i < 2;
                    corners[i][u] = onU ? h[u] * static_cast<float>(su) : in[u] * static_cast<float>(su);
                    corners[i][w] = onU ? in[w] * static_cast<float>(sw) : h[w] * static_cast<float>(sw);
                }
                // The bevel cuts equally into both faces, so the strip's normal is exactly halfway
                // between theirs.
                Face(mesh, pl, corners, glm::normalize(n), color);
            }
        }
    }
    // Corner triangles.
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            for (int sz = -1; sz <= 1; sz += 2) {
                const glm::vec3 s(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
                const glm::vec3 n = pl.N(glm::normalize(s));
                // Each point is pushed out to the full half size on one axis only, which is where
                // a main face's corner and the ends of two strips meet. Multiplying by the signs
                // in s mirrors it into the right octant.
                const std::uint32_t a = Vertex(mesh, pl.P(glm::vec3(h.x, in.y, in.z) * s), n, {0, 0}, color);
                const std::uint32_t c = Vertex(mesh, pl.P(glm::vec3(in.x, h.y, in.z) * s), n, {1, 0}, color);
                const std::uint32_t d = Vertex(mesh, pl.P(glm::vec3(in.x, in.y, h.z) * s), n, {0, 1}, color);
                Triangle(mesh, a, c, d, n);
            }
        }
    }
}

void AddSphere(Mesh& mesh, const glm::mat4& at, float radius, int rings, int segments, const glm::vec4& color) {
    const Placer pl(at);
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int r = 0; r <= rings; ++r) {
        const float theta = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        // The last column repeats the first one's positions with u = 1, so that the texture does
        // not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float phi = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            Vertex(mesh, pl.P(n * radius), pl.N(n),
                   {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(r) / static_cast<float>(rings)},
                   color);
        }
    }
    // The centre is placed through the same matrix, so the outward test below still holds for a
    // sphere away from the origin.
    const glm::vec3 center = pl.P(glm::vec3(0.0f));
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = first + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            const std::uint32_t b = a + 1, c = a + row, d = a + row + 1;
            const glm::vec3 mid = (mesh.positions[a] + mesh.positions[d]) * 0.5f - center;
            // The first and last rows each collapse to a pole, where one triangle of every patch
            // would have two corners in the same place. Skipping those leaves 2 × segments ×
            // (rings - 1) triangles.
            if (r != 0) Triangle(mesh, a, b, d, mid);
            if (r != rings - 1) Triangle(mesh, a, d, c, mid);
        }
    }
}

// Stands on its base, with y running from 0 to height, unlike the box, which is centred.
void AddCylinder(Mesh& mesh, const glm::mat4& at, float bottomRadius, float topRadius, float height, int segments,
                 const glm::vec4& color, bool caps) {
    const Placer pl(at);
    segments = std::max(segments, 3);
    // How much the radius shrinks per unit of height, which tilts the side normals upwards. Radii
    // 2 and 1 over a height of 1 give a slope of 1, so the normals lean up by 45 degrees. The
    // lower bound avoids dividing by a height of zero.
    const float slope = (bottomRadius - topRadius) / std::max(height, 1e-6f);
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int s = 0; s <= segments; ++s) {
        const float phi = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 dir(std::cos(phi), 0.0f, std::sin(phi));
        const glm::vec3 n = glm::normalize(dir + glm::vec3(0, slope, 0));
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        Vertex(mesh, pl.P(dir * bottomRadius), pl.N(n), {u, 0}, color);
        Vertex(mesh, pl.P(dir * topRadius + glm::vec3(0, height, 0)), pl.N(n), {u, 1}, color);
    }
    for (int s = 0; s < segments; ++s) {
        const std::uint32_t a = first + static_cast<std::uint32_t>(s) * 2;
        const glm::vec3 out = mesh.normals[a];
        Triangle(mesh, a, a + 2, a + 3, out);
        // With a top radius of 0 the upper vertices meet at the tip, and this triangle would have
        // no area.
        if (topRadius > 0.0f) Triangle(mesh, a, a + 3, a + 1, out);
    }
    if (!caps) return;
    for (int end = 0; end < 2; ++end) {
        const float r = end == 0 ? bottomRadius : topRadius;
        if (r <= 0.0f) continue;
        const float y = end == 0 ? 0.0f : height;
        const glm::vec3 n = pl.N(glm::vec3(0, end == 0 ? -1.0f : 1.0f, 0));
        // Caps have vertices of their own because their normals run along the axis; sharing the
        // side's would shade the rim as if it were rounded.
        const std::uint32_t center = Vertex(mesh, pl.P({0, y, 0}), n, {0.5f, 0.5f}, color);
        for (int s = 0; s <= segments; ++s) {
            const float phi = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            Vertex(mesh, pl.P({std::cos(phi) * r, y, std::sin(phi) * r}), n,
                   {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)}, color);
        }
        // A fan round the centre; the rim holds segments + 1 vertices, so the last triangle's
        // center + 2 + s is still within it.
        for (int s = 0; s < segments; ++s)
            Triangle(mesh, center, center + 1 + static_cast<std::uint32_t>(s), center + 2 + static_cast<std::uint32_t>(s), n);
    }
}

void AddQuad(Mesh& mesh, const glm::mat4& at, const glm::vec2& size, const glm::vec4& color, const glm::vec2& uvScale) {
    const Placer pl(at);
    const glm::vec2 h = size * 0.5f;
    // In this order the corners wind towards +Z, so Triangle swaps them to face -Z. The far
    // corner's texture coordinate is uvScale itself: a scale of 4 runs from 0 to 4 across the
    // quad.
    const glm::vec3 corners[4] = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    Face(mesh, pl, corners, {0, 0, -1}, color, uvScale);
}

void AddPlane(Mesh& mesh, const glm::mat4& at, const glm::vec2& size, const glm::vec4& color, const glm::vec2& uvScale) {
    const Placer pl(at);
    const glm::vec2 h = size * 0.5f;
    const glm::vec3 corners[4] = {{-h.x, 0, -h.y}, {h.x, 0, -h.y}, {h.x, 0, h.y}, {-h.x, 0, h.y}};
    Face(mesh, pl, corners, {0, 1, 0}, color, uvScale);
}

void AddTorus(Mesh& mesh, const glm::mat4& at, float radius, float tube, int segments, int sides,
              const glm::vec4& color, float arcDegrees) {
    const Placer pl(at);
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    const float arc = glm::radians(std::clamp(arcDegrees, 1.0f, 360.0f));
    // The ring lies in the XY plane, with its top at 90 degrees. An arc of 180 starts at 0 and one
    // of 90 runs from 45 to 135, while a full ring starts and ends at the bottom, at -90.
    const float start = (glm::pi<float>() - arc) * 0.5f; // an arch is centred on the top
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = start + arc * static_cast<float>(s) / static_cast<float>(segments);
        const glm::vec3 ring(std::cos(a), std::sin(a), 0.0f);
        for (int k = 0; k <= sides; ++k) {
            const float b = glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(sides);
            // ring and the Z axis span the tube's cross-section, so n has unit length and serves
            // as both the normal and the direction from the tube's centre line.
            const glm::vec3 n = ring * std::cos(b) + glm::vec3(0, 0, 1) * std::sin(b);
            Vertex(mesh, pl.P(ring * radius + n * tube), pl.N(n),
                   {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(k) / static_cast<float>(sides)},
                   color);
        }
    }
    const auto row = static_cast<std::uint32_t>(sides + 1);
    for (int s = 0; s < segments; ++s) {
        for (int k = 0; k < sides; ++k) {
            const std::uint32_t a = first + static_cast<std::uint32_t>(s) * row + static_cast<std::uint32_t>(k);
            const std::uint32_t b = a + 1, c = a + row, d = a + row + 1;
            // The normals of two opposite corners add up to the patch's own outward direction. A
            // direction from the torus's centre, as the sphere uses, would be wrong on the inner
            // side, which faces that centre.
            const glm::vec3 out = mesh.normals[a] + mesh.normals[d];
            Triangle(mesh, a, b, d, out);
            Triangle(mesh, a, d, c, out);
        }
    }
}

// Opaque objects are grouped by mesh, so those meant to share one instanced draw should share the
// returned handle.
MeshHandle Box(const glm::vec3& size, const glm::vec4& color) {
    MeshHandle mesh = MakeMesh("Box");
    AddBox(*mesh, glm::mat4(1.0f), size, color);
    mesh->MarkChanged();
    return mesh;
}

MeshHandle Sphere(float radius, int rings, int segments, const glm::vec4& color) {
    MeshHandle mesh = MakeMesh("Sphere");
    AddSphere(*mesh, glm::mat4(1.0f), radius, rings, segments, color);
    mesh->MarkChanged();
    return mesh;
}

// Lies in the XY plane, centred on the origin and facing -Z.
MeshHandle Quad(const glm::vec2& size, const glm::vec4& color) {
    MeshHandle mesh = MakeMesh("Quad");
    AddQuad(*mesh, glm::mat4(1.0f), size, color);
    mesh->MarkChanged();
    return mesh;
}

} // namespace engine::render::shapes
