#pragma once
// Builds "Settings": the tuning panel, a scrolling list of headings and slider rows driven by
// the PhxController, and a back button that returns to the level scene.
namespace engine {
class Scene;
}

namespace scenes {

constexpr const char* kSettingsScene = "Settings";

// Scene object names that other code (tests) looks up.
constexpr const char* kSettingsListName = "SettingsList";
constexpr const char* kSettingsBackName = "BackButton";
constexpr const char* kSettingsOverlaysName = "OverlaysButton";

void BuildSettingsScene(engine::Scene& scene);
void RegisterSettingsScene();

} // namespace scenes
