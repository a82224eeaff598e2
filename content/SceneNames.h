#pragma once
// The names the scenes are registered and loaded under. Every room that opens a scene asks for
// it by one of these, so a scene's name is spelled once.

namespace scenes {

inline constexpr const char* kIntroScene = "Intro";
inline constexpr const char* kGdprScene = "GDPR";
inline constexpr const char* kMainScene = "MainScene";
inline constexpr const char* kGameScene = "GameScene";
inline constexpr const char* kSettingsScene = "Settings";
inline constexpr const char* kPlayerSettingsScene = "PlayerSettings";
inline constexpr const char* kCalibrationScene = "Calibration";
inline constexpr const char* kBladeShopScene = "BladeShop";
inline constexpr const char* kGemsShopScene = "GemsShop";

} // namespace scenes
