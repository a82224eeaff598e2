#pragma once
// Extracts a zip archive into a folder, 1 KiB per frame, each entry under its full name,
// all or nothing: entries go to a temporary folder next to the target and are moved into it
// only when every one is whole, so a failed or stopped task leaves the target as it was.
// Folder entries are skipped when `ignoreDirs` is set and created otherwise; an entry inside
// a folder that does not exist fails the task. Entry names that would land outside the target
// folder (absolute, "..", a drive letter, a backslash) refuse the whole archive before
// anything is written. An archive that extracts to more than its limits (the archive settings
// unless SetLimits says otherwise) fails when it reaches them.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ArchiveExtraction.h"
#include "tasks/Tasks/BaseTask.h"

namespace TaskManager::Tasks {

class UnzipFileTask : public BaseTask {
public:
    static constexpr const char* TAG = "TaskManager.UnzipFileTask";

    UnzipFileTask(std::string path, std::string dir, bool ignoreDirs = true);

    [[nodiscard]] std::optional<std::string> GetKey() const override { return std::string(TAG) + _path; }
    engine::Routine Start() override;

    UnzipFileTask& SetLimits(platform::ArchiveLimits limits);

    // Whether an entry name stays inside the folder it is extracted to.
    static bool IsSafeEntryName(std::string_view name) { return platform::ArchiveExtraction::IsSafeEntryName(name); }

protected:
    std::string _path;
    std::string _dir;
    bool _ignoreDirs;
    int _buffSize = 1024;
    std::optional<platform::ArchiveLimits> _limits;
};

} // namespace TaskManager::Tasks
