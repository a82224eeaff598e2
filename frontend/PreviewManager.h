#pragma once
// The song preview of a level list: plays one level's song at a time through MainSound while
// the player browses, and tells every card below it which preview is playing.
//
// Lifecycle (main thread):
//   creation   answers the messages "StartPreview" (with the level id) and "StopPreview"
//   Awake      takes the audio source on the same object when MainSound is not set
//   StartPreview / StopPreview / SyncState  as sent by the cards and the list
//   OnDestroy  stops listening to the task queue and destroys every cached song
// Broadcasts to its own object and everything below it, each with CurrentLevelId:
//   "PreviewStarted"  a song has just begun, or SyncState while one plays
//   "PreviewStopped"  a playing song was stopped or reached its end, or SyncState while silent
// Songs are decoded by the task queue (LoadAudioClipTask); the last five decoded songs stay
// cached by path so that replaying one needs no loading. A load that finishes after the player
// moved on is cached but not played; a load still running when the manager goes finds nobody.
#include <memory>
#include <optional>
#include <string>

#include "caching/Utils/LRUCache.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "platform/audio/AudioClip.h"
#include "tasks/ITaskManager.h"

namespace platform {
class AudioSource;
}
namespace TaskManager {
class TaskManager;
}

class PreviewManager : public engine::Component {
public:
    static constexpr const char* TAG = "PreviewManager";
    static constexpr int kCachedSongs = 5;

    PreviewManager();

    engine::Ref<platform::AudioSource> MainSound;
    // Id of the level whose preview was last asked for; -1 until the first request.
    int CurrentLevelId = -1;

    void StartPreview(int LevelId);
    void StopPreview();
    // Re-announces whether a preview plays, for cards that missed it (a shop was over them).
    void SyncState();

    using ClipCache = Caching::Utils::LRUCache<std::string, std::shared_ptr<platform::AudioClip>>;
    const ClipCache& clips() const { return _clips; }
    // Listening to the task queue's completions.
    bool listening() const { return _taskCompletedId != 0; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnTaskCompleted(const TaskManager::TaskCompleteEventArgs& args);
    void PlayClip(const std::shared_ptr<platform::AudioClip>& clip);
    void Announce(bool started);
    void ListenToTasks();
    void StopListening();
    engine::Routine WatchEnd();

    ClipCache _clips{kCachedSongs, true};
    std::optional<std::string> _path;
    // The queue outlives a scene but not the end of a run, so it is held by a checked reference.
    engine::Ref<TaskManager::TaskManager> _tasks;
    engine::SubscriptionId _taskCompletedId = 0;
};
