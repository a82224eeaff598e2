#pragma once
// Builds "Calibration": the tap-along run that measures how late the output device plays
// (CalibrationController), with the device's figure, a beat counter, the pad to tap (the whole
// screen takes taps too) and a back button to the scene it was opened from.
#include "content/SceneNames.h"
#include <string>

namespace engine {
class Scene;
}

namespace scenes {

// Scene object names that other code (tests, input scripts) looks up.
constexpr const char* kCalibrationTapName = "TapPad";
constexpr const char* kCalibrationStartName = "StartButton";
constexpr const char* kCalibrationBackName = "BackButton";
constexpr const char* kCalibrationFigureName = "FigureText";

// Replaces the showing scene `from` with "Calibration"; its back button loads `from` again.
void OpenCalibration(const std::string& from);
// The scene the back button goes to.
const std::string& CalibrationReturnScene();

void BuildCalibrationScene(engine::Scene& scene);
void RegisterCalibrationScene();

} // namespace scenes
