#pragma once
// Blade model packages: a glTF binary whose scene holds a node "blades" with the named node
// `target` under it, whose mesh is a blade (handle, guard and a blade tapering to its tip,
// along +y, about 1.2 units long). Each `variant` (a blade id) has proportions and a colour of
// its own. The blade's icon is a picture of that same mesh.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct BladeMeshData {
    std::vector<float> positions; // x, y, z of each vertex
    std::vector<std::uint16_t> indices; // triangles
    std::array<double, 3> colour; // the material's base colour, 0..1
};
BladeMeshData BladeMesh(int variant);

std::vector<std::uint8_t> BladeGlb(int variant, const std::string& target = "target");
[[nodiscard]] bool WriteBladeGlb(const std::string& path, int variant, const std::string& target, std::string* error = nullptr);

} // namespace demo
