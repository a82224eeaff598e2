#pragma once
// Level covers: a diagonal gradient with a bright shape. Every level id up to
// kCoverShapes × kCoverPalettes has a look of its own (a shape and a palette no other id has).
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr int kCoverSize = 256;
constexpr int kCoverShapes = 6;
constexpr int kCoverPalettes = 6;

// The cover of `variant` (a level id): kCoverSize square, RGB, rows from the top.
std::vector<std::uint8_t> CoverPixels(int variant);
// Writes it as a PNG.
[[nodiscard]] bool WriteCoverPng(const std::string& path, int variant, std::string* error = nullptr);

} // namespace demo
