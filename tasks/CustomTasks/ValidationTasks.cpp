/*
 * Gets a level's song onto the device, trying what is already there first. ValidatePackTask works
 * out the song's paths, nests a sound check, a copy out of the package and a download so that each
 * is the fallback of the one before, and hands the outermost task to the task manager. The check
 * tasks only look at the file system, and the sound check's Failed is what moves the chain on to
 * the copy. A task without a level fails at once.
 */
#include "tasks/CustomTasks/ValidationTasks.h"

#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/LevelDataExt.h"
#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "tasks/Misc/DefaultRetryPolicy.h"
#include "tasks/Policies/NetworkPolicy.h"
#include "tasks/TaskManager.h"
#include "tasks/Tasks/DownloadFileTask.h"
#include "tasks/Tasks/SequentialTask.h"
#include "tasks/WaitForUpdate.h"

namespace CustomTasks {

using TaskManager::Priority;
using TaskManager::Result;
using TaskManager::WaitForUpdate;
using namespace TaskManager::Tasks;

// No level means no key, so such tasks are never taken for duplicates. Level 7 named Rain gives
// ValidatePackTask:7_Rain.
std::optional<std::string> LevelTask::GetKey() const {
    if (!_level) return std::nullopt;
    return std::string(_name) + ":" + std::to_string(_level->id) + "_" + _level->name;
}

engine::Routine ValidatePackTask::Start() {
    if (!_level) {
        SetResult(Result::Failed);
        co_return;
    }
    Log::Debug(TAG, "Start validating level[{0}] with name: {1}", _level->id, _level->name);
    const std::optional<std::string> assetPath = LevelDataExt::GetSoundAssetPath(*_level);
    const std::optional<std::string> cachePath = LevelDataExt::GetSoundCachePath(*_level);
    const std::optional<std::string> serverPath = LevelDataExt::GetSoundServerPath(*_level);
    // All three paths are dereferenced below, so one missing path ends the task before anything is
    // queued.
    if (!assetPath || !cachePath || !serverPath) {
        Log::Debug(TAG, "Can't validate level[{0}]: its song has no usable file name", _level->id);
        SetResult(Result::Failed);
        co_return;
    }

    auto download = std::make_shared<DownloadFileTask>(*serverPath, *cachePath);
    // The retry policy object counts the failures itself, so each download is given a new one.
    download->WithRetryPolicy(std::make_shared<TaskManager::Misc::DefaultRetryPolicy>(3, 15.0f))
        .WithRestrictionPolicy(std::make_shared<TaskManager::Policies::NetworkPolicy>())
        .WithPriority(Priority::Normal);

    auto extract = std::make_shared<ExtractAndroidResourcesTask>(*assetPath, *cachePath);
    extract->WithPriority(Priority::ExtraHight);
    // The chain is built from the inside out: the download hangs on the copy here, then the copy
    // hangs on the check.
    auto copy = std::make_shared<SequentialTask>(extract);
    copy->WithOnFailure(download);

    auto check = std::make_shared<ValidateSoundFileTask>(_level);
    check->WithPriority(Priority::ExtraHight);
    auto chain = std::make_shared<SequentialTask>(check);
    chain->WithOnFailure(copy);

    TaskManager::TaskManager::GetInstance().AddTask(chain);
    co_await WaitForUpdate();
    SetResult(Result::Success);
}

engine::Routine ValidateSoundFileTask::Start() {
    if (!_level) {
        SetResult(Result::Failed);
        co_return;
    }
    Log::Debug(TAG, "Start validating level[{0}] with name: {1}", _level->id, _level->name);
    Log::Debug(TAG, "Try to find sound file " + LevelDataExt::GetSoundName(*_level).value_or(std::string()) +
                        " for source " + _level->source);
    // A song without a path becomes an empty string, which the test below turns into Failed
    // without asking the file system.
    const std::string path = LevelDataExt::GetSoundPath(*_level).value_or(std::string());
    Log::Debug(TAG, "Sound file for " + _level->source + ": " + path);
    SetResult(!path.empty() && platform::FileSystem::IsFile(path) ? Result::Success : Result::Failed);
    co_await WaitForUpdate();
}

engine::Routine ValidateZipFileTask::Start() {
    if (!_level) {
        SetResult(Result::Failed);
        co_return;
    }
    const std::string folder = ContentPaths::Join(JsonHandler::cacheAudioPath(), _level->source);
    Log::Debug(TAG, "Try to find slash dir for source " + _level->source + ": " + folder);
    SetResult(!_level->source.empty() && platform::FileSystem::IsFolder(folder) ? Result::Success : Result::Failed);
    co_await WaitForUpdate();
}

} // namespace CustomTasks
