#pragma once
// The level's palette: a night track in violet and cyan, cubes in hot pink, bombs in soot and ember.
#include <glm/glm.hpp>

namespace scenes {
namespace visuals {

inline const glm::vec4 kBackground{0.045f, 0.035f, 0.11f, 1.0f}; // kPaletteViolet at a fifth
inline const glm::vec4 kCubePink{0.98f, 0.22f, 0.55f, 1.0f};
inline const glm::vec4 kCubeEdge{1.0f, 0.62f, 0.82f, 1.0f};
inline const glm::vec4 kCubeInside{1.0f, 0.86f, 0.93f, 1.0f};
inline const glm::vec4 kBombBody{0.09f, 0.09f, 0.11f, 1.0f};
inline const glm::vec4 kBombSpike{0.32f, 0.32f, 0.36f, 1.0f};
inline const glm::vec4 kEmber{1.0f, 0.55f, 0.12f, 1.0f};
inline const glm::vec4 kDanger{1.0f, 0.12f, 0.08f, 1.0f};
inline const glm::vec4 kLaneGlow{0.25f, 0.9f, 1.0f, 1.0f};
inline const glm::vec4 kNeonPink{1.0f, 0.25f, 0.85f, 1.0f};
// The stage's two palette colours; the background and the fog are the one in use at a fifth, so
// the first is the night's violet and the second turns it to a deep rose.
inline const glm::vec4 kPaletteViolet{0.225f, 0.175f, 0.55f, 1.0f};
inline const glm::vec4 kPaletteRose{0.6f, 0.1f, 0.42f, 1.0f};

inline const glm::vec4& BackgroundColor() { return kBackground; }

} // namespace visuals
} // namespace scenes
