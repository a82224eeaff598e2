#pragma once
// Level covers: a diagonal gradient with a bright shape, one look per level.
#include <string>

namespace demo {

constexpr int kCoverSize = 256;

// Writes a kCoverSize square RGB PNG; `variant` picks colours and shape.
[[nodiscard]] bool WriteCoverPng(const std::string& path, int variant, std::string* error = nullptr);

} // namespace demo
