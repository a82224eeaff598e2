#include "analytics/AnalyticsManager.h"

#include "diagnostics/Log.h"

void AnalyticsManager::LevelOpened(int levelId) { Log::Debug(TAG, "LevelOpened({0})", levelId); }

void AnalyticsManager::LevelStarted(int levelId, float volume) {
    Log::Debug(TAG, "LevelStarted({0}, {1})", levelId, volume);
}

void AnalyticsManager::LevelCompleted(int levelId, float seconds) {
    Log::Debug(TAG, "LevelCompleted({0}, {1})", levelId, seconds);
}

void AnalyticsManager::LevelFailed(int levelId, float seconds, float progress) {
    Log::Debug(TAG, "LevelFailed({0}, {1}, {2})", levelId, seconds, progress);
}
