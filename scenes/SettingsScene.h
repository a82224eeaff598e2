#pragma once
// Builds "Settings": the tuning panel, a scrolling list of headings and slider rows driven by
// the PhxController, and a back button that returns to the level scene. Above the list, the
// output device's audio delay with a button that measures it ("Calibration") and one that clears it.
#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (tests) looks up.
constexpr const char* kSettingsListName = "SettingsList";
constexpr const char* kSettingsBackName = "BackButton";
constexpr const char* kSettingsOverlaysName = "OverlaysButton";
constexpr const char* kSettingsCalibrationTextName = "CalibrationText";
constexpr const char* kSettingsCalibrateName = "CalibrateButton";
constexpr const char* kSettingsCalibrationResetName = "CalibrationResetButton";

void BuildSettingsScene(engine::Scene& scene);
void RegisterSettingsScene();

} // namespace scenes
