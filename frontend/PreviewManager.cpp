/*
 * Plays one song preview at a time and broadcasts when it starts and stops. StartPreview silences
 * the old one, notes the wanted path in _path, then plays the cached clip or queues a load. When
 * the load completes, OnTaskCompleted caches the clip and plays it if its path is still the wanted
 * one. PlayClip announces the start and leaves WatchEnd to poll for the end, while StopPreview
 * announces the stop itself and cancels that watch.
 */
#include "frontend/PreviewManager.h"

#include <exception>
#include <stdexcept>

#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "diagnostics/GameTrace.h"
#include "platform/audio/AudioSource.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/LoadAudioClipTask.h"

using TaskManager::Tasks::AudioType;
using TaskManager::Tasks::LoadAudioClipTask;

PreviewManager::PreviewManager() {
    OnMessage("StartPreview", &PreviewManager::StartPreview);
    OnMessage("StopPreview", &PreviewManager::StopPreview);
}

void PreviewManager::Awake() {
    if (!MainSound) MainSound = GetComponent<platform::AudioSource>();
}

void PreviewManager::StartPreview(int LevelId) {
    // Before CurrentLevelId changes, so that "PreviewStopped" still carries the id of the level
    // that was playing.
    StopPreview();
    Log::Debug(TAG, "Try starting preview for level {0}", LevelId);
    const std::shared_ptr<const LevelData> level = JsonHandler::GetInstance().GetLevel(LevelId);
    if (!level) return;
    CurrentLevelId = level->id;
    _path = LevelDataExt::GetSoundPath(*level);
    // With no sound path _path is now empty, so a load still running for an earlier level matches
    // nothing when it completes.
    if (!_path) return;
    if (std::optional<std::shared_ptr<platform::AudioClip>> cached = _clips.Get(*_path); cached && *cached) {
        PlayClip(*cached);
        return;
    }
    // Subscribed before the task is added, so its completion can't be missed.
    ListenToTasks();
    auto load = std::make_shared<LoadAudioClipTask>(*_path, true, AudioType::OggVorbis);
    load->WithPriority(TaskManager::Priority::Hight);
    TaskManager::TaskManager::GetInstance().AddTask(load);
}

void PreviewManager::StopPreview() {
    platform::AudioSource* sound = MainSound.Get();
    if (sound && sound->isPlaying()) {
        Log::Debug(TAG, "Try to stop preview for level {0}", CurrentLevelId);
        sound->Stop();
        Announce(false);
    }
    // Ends WatchEnd, which would otherwise find the source silent and announce the same stop
    // again.
    StopAllCoroutines();
}

void PreviewManager::SyncState() {
    platform::AudioSource* sound = MainSound.Get();
    Announce(sound && sound->isPlaying());
}

void PreviewManager::OnTaskCompleted(const TaskManager::TaskCompleteEventArgs& args) {
    // The queue reports other kinds of task too; the cast lets just the audio loads through.
    const auto* task = dynamic_cast<const LoadAudioClipTask*>(args.Task.get());
    if (!task) return;
    Log::Debug(TAG, "LoadAudioClipTask completed: " + TaskManager::KeyText(*task) +
                        ", current target: " + _path.value_or(""));
    const std::shared_ptr<platform::AudioClip> clip = task->GetClip();
    if (task->GetResult() != TaskManager::Result::Success || !clip) {
        Log::Debug(TAG, "LoadAudioClipTask failed");
        return;
    }
    const std::string& path = task->GetPath();
    // Cached before the target is checked, so a song the player has moved on from is ready if they
    // return.
    if (!_clips.Contain(path)) {
        Log::Debug(TAG, "Clip for path " + path + " not in cache, add it");
        _clips.Add(path, clip);
    }
    if (_path && path == *_path) {
        Log::Debug(TAG, "Try to play clip: {0}", clip->name());
        PlayClip(clip);
    } else {
        Log::Debug(TAG, "Clip from task " + path + " is not target: " + _path.value_or(""));
    }
}

void PreviewManager::PlayClip(const std::shared_ptr<platform::AudioClip>& clip) {
    try {
        platform::AudioSource* sound = MainSound.Get();
        if (!sound) throw std::runtime_error("the preview has no audio source");
        sound->Stop();
        sound->PlayOneShot(clip);
    } catch (const std::exception& e) {
        Log::Debug(TAG, std::string("Can't play clip due reason: ") + e.what());
        // Returns before the announcement, so cards never hear of a start that failed.
        return;
    }
    Announce(true);
    StartCoroutine(WatchEnd(), "WatchEnd");
}

engine::Routine PreviewManager::WatchEnd() {
    while (true) {
        const platform::AudioSource* sound = MainSound.Get();
        // A source that is gone counts as ended, so the cards still get their "PreviewStopped".
        if (!sound || !sound->isPlaying()) {
            Announce(false);
            co_return;
        }
        co_await engine::EndOfFrame();
    }
}

void PreviewManager::Announce(bool started) {
    const char* message = started ? "PreviewStarted" : "PreviewStopped";
    Log::Debug(TAG, started ? "Preview started for level {0}" : "Preview stopped for level {0}", CurrentLevelId);
    GameTrace::Event("preview").Int("level", CurrentLevelId).Text("state", started ? "started" : "stopped");
    gameObject().BroadcastMessage(message, engine::MessageArg(CurrentLevelId));
}

void PreviewManager::ListenToTasks() {
    // Both parts matter: the id says a subscription was made, the reference that its queue still
    // exists. If the queue is gone, the old id means nothing and a new subscription is needed.
    if (_taskCompletedId != 0 && _tasks) return;
    TaskManager::TaskManager& tasks = TaskManager::TaskManager::GetInstance();
    _tasks = &tasks;
    _taskCompletedId = tasks.SubscribeTaskCompleted(
        [this](const void*, const TaskManager::TaskCompleteEventArgs& args) { OnTaskCompleted(args); });
}

void PreviewManager::StopListening() {
    // A queue that is already gone took its subscriptions with it, so there is nothing to undo.
    if (TaskManager::TaskManager* tasks = _tasks.Get(); tasks && _taskCompletedId != 0)
        tasks->UnsubscribeTaskCompleted(_taskCompletedId);
    _taskCompletedId = 0;
    _tasks.Reset();
}

void PreviewManager::OnDestroy() {
    Log::Debug(TAG, "Object destroyed, clean up");
    // The subscribed lambda holds `this`, so it must be removed before the object goes.
    StopListening();
    _clips.Clear();
}
