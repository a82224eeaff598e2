#pragma once
// Builds "MainScene": the level list. A top bar (title, blade shop button, gems counter), the
// scrolling list of level cards under the list's controller with the song preview and the
// rewarded-ad dispatcher beside it, the reward error message and the loading overlay.
#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (tests, input scripts) looks up.
constexpr const char* kMenuName = "Menu";
constexpr const char* kLevelListName = "LevelList";
constexpr const char* kLevelViewName = "LevelView";
constexpr const char* kMenuLoadingName = "LoadingScreen";
constexpr const char* kRewardErrorName = "RewardErrorScreen";

void BuildMainScene(engine::Scene& scene);
void RegisterMainScene();

} // namespace scenes
