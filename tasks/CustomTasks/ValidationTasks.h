#pragma once
// The level's song must be on the device before the level can be previewed or played.
//   ValidatePackTask       queues the chain: the sound check, failing that the copy out of
//                          the package, failing that the download from the content server
//                          (network only, retried 15, 30 and 45 s later); succeeds as soon as
//                          the chain is queued
//   ValidateSoundFileTask  succeeds when the song is packaged or cached
//   ValidateZipFileTask    succeeds when the level's folder is in the song cache
// Keys are "<name>:<id>_<level name>", so a level's task waiting in the queue blocks another.
#include <memory>
#include <optional>
#include <string>

#include "content/Records.h"
#include "tasks/Tasks/BaseTask.h"

namespace CustomTasks {

class LevelTask : public TaskManager::Tasks::BaseTask {
public:
    LevelTask(const char* name, std::shared_ptr<const LevelData> level) : _name(name), _level(std::move(level)) {}
    [[nodiscard]] std::optional<std::string> GetKey() const override;
    const std::shared_ptr<const LevelData>& GetLevel() const { return _level; }

protected:
    const char* _name;
    std::shared_ptr<const LevelData> _level;
};

class ValidatePackTask : public LevelTask {
public:
    static constexpr const char* TAG = "ValidatePackTask";
    explicit ValidatePackTask(std::shared_ptr<const LevelData> level) : LevelTask(TAG, std::move(level)) {}
    explicit ValidatePackTask(const LevelData& level) : LevelTask(TAG, std::make_shared<const LevelData>(level)) {}
    engine::Routine Start() override;
};

class ValidateSoundFileTask : public LevelTask {
public:
    static constexpr const char* TAG = "ValidateSoundFileTask";
    explicit ValidateSoundFileTask(std::shared_ptr<const LevelData> level) : LevelTask(TAG, std::move(level)) {}
    explicit ValidateSoundFileTask(const LevelData& level) : LevelTask(TAG, std::make_shared<const LevelData>(level)) {}
    engine::Routine Start() override;
};

class ValidateZipFileTask : public LevelTask {
public:
    static constexpr const char* TAG = "ValidateZipFileTask";
    explicit ValidateZipFileTask(std::shared_ptr<const LevelData> level) : LevelTask(TAG, std::move(level)) {}
    explicit ValidateZipFileTask(const LevelData& level) : LevelTask(TAG, std::make_shared<const LevelData>(level)) {}
    engine::Routine Start() override;
};

} // namespace CustomTasks
