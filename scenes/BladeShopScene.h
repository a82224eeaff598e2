#pragma once
// Builds "BladeShop": the blade shop over the level list or alone. A top bar (close button and
// the place of the gems counter), the stand where the selected blade's model turns, lit, seen
// by the scene's own camera through a window left open in the canvas, the bonus line, the
// equipped mark or the ways to get the blade, the row of blade cards, the no-video message and
// the loading overlay.
#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (tests, input scripts) looks up.
constexpr const char* kBladeShopName = "BladeShop";
constexpr const char* kArmorListName = "ArmorList";
constexpr const char* kArmorViewName = "ArmorView";
constexpr const char* kStandAreaName = "StandArea";

void BuildBladeShopScene(engine::Scene& scene);
void RegisterBladeShopScene();

} // namespace scenes
