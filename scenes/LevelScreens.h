#pragma once
// The level's screens over the play: the pause button and the pause screen, the failure
// screen and the game-over fade, the revive screen with its count-down, the results panel with
// its suggested levels, and the loading overlay; all on a canvas of their own above the
// level's UI, at 1080 x 1920, wired to the GameManager.
class GameManager;

namespace scenes {

// Scene object names that scripts and tests look up.
constexpr const char* kPauseButtonName = "PauseButton";
constexpr const char* kPauseScreenName = "PauseScreen";
constexpr const char* kDieScreenName = "DieScreen";
constexpr const char* kGameOverName = "GameOverScreen";
constexpr const char* kReviveScreenName = "ReviveScreen";
constexpr const char* kResultsPanelName = "ResultsPanel";
constexpr const char* kResultsListName = "WinScreenList";
constexpr const char* kLevelLoadingName = "LoadingScreen";

void BuildLevelScreens(GameManager& manager);

} // namespace scenes
