#pragma once
// Blade model packages: a glTF binary whose scene holds a node "blades" with the named node
// `target` under it, whose mesh is a blade (handle, guard and a blade tapering to its tip,
// along +y, about 1.2 units long). `variant` changes the proportions and the colour.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

std::vector<std::uint8_t> BladeGlb(int variant, const std::string& target = "target");
[[nodiscard]] bool WriteBladeGlb(const std::string& path, int variant, const std::string& target, std::string* error = nullptr);

} // namespace demo
