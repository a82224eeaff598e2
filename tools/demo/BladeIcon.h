#pragma once
// A blade's icon for the shop: its own model (BladeMesh) drawn on a transparent square, laid
// across it from the lower left to the upper right, lit from the upper left, in its colour.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr int kBladeIconSize = 256;

// RGBA, rows from the top.
std::vector<std::uint8_t> BladeIconPixels(int variant);
[[nodiscard]] bool WriteBladeIconPng(const std::string& path, int variant, std::string* error = nullptr);

} // namespace demo
