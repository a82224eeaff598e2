#pragma once
// Builds "PlayerSettings": the player's own settings in the game's look (PlayerSettings), opened
// from the level list's cog and from the pause screen, with a back button to the scene it was
// opened from and the way to measure the audio delay ("Calibration").
#include <string>

#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (tests, input scripts) looks up.
constexpr const char* kPlayerSettingsButtonName = "PlayerSettingsButton"; // the cog that opens it
constexpr const char* kMusicSliderName = "MusicSlider";
constexpr const char* kHitSoundSliderName = "HitSoundSlider";
constexpr const char* kVibrationButtonName = "VibrationButton";
constexpr const char* kPlayerSettingsBackName = "BackButton";
constexpr const char* kPlayerSettingsCalibrateName = "CalibrateButton";

// Replaces the showing scene `from` with "PlayerSettings"; its back button loads `from` again.
void OpenPlayerSettings(const std::string& from);
const std::string& PlayerSettingsReturnScene();

void BuildPlayerSettingsScene(engine::Scene& scene);
void RegisterPlayerSettingsScene();

} // namespace scenes
