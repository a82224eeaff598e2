#pragma once
// The one call for game events. This first version takes the level reports of the level scene
// and logs them; the fan-out to the analytics services comes later.
class AnalyticsManager {
public:
    static constexpr const char* TAG = "AnalyticsManager";

    static void LevelOpened(int levelId);
    static void LevelStarted(int levelId, float volume);
    static void LevelCompleted(int levelId, float seconds);
    static void LevelFailed(int levelId, float seconds, float progress);
};
