/*
 * Unpacks an archive over many frames. The routine opens the extraction, copies each entry in
 * small steps with a wait between them, and commits once the last entry is complete. A failure at
 * any of these stages goes through one helper that logs the reason and sets the result.
 */
#include "tasks/Tasks/UnzipFileTask.h"

#include <string>

#include "diagnostics/Log.h"
#include "platform/FileSystem.h"
#include "platform/Settings.h"
#include "tasks/WaitForUpdate.h"

namespace TaskManager::Tasks {

UnzipFileTask::UnzipFileTask(std::string path, std::string dir, bool ignoreDirs)
    : _path(std::move(path)), _dir(std::move(dir)), _ignoreDirs(ignoreDirs) {}

// Takes effect if called before the routine builds its extraction. The limits are read once at
// that point.
UnzipFileTask& UnzipFileTask::SetLimits(platform::ArchiveLimits limits) {
    _limits = limits;
    return *this;
}

engine::Routine UnzipFileTask::Start() {
    Log::Debug(TAG, "Starting unzip task for archive from '" + _path + "' to '" + _dir + "'");
    if (!platform::FileSystem::IsFile(_path)) {
        Log::Debug(TAG, "Archive " + _path + " doesn't exist, skip unpack");
        SetResult(Result::Failed);
        co_return;
    }

    // The helper can't end the coroutine from inside a lambda, so each caller follows it with its
    // own co_return.
    const auto fail = [this](const std::string& reason) {
        Log::Error(TAG, "Exception during task execution: " + reason);
        Log::Error(TAG, "Can't unpack '" + _path + "': " + reason + "; nothing was extracted");
        SetResult(Result::Failed);
    };
    // Stopping the routine destroys the extraction, which removes what it had written.
    platform::ArchiveExtraction extraction(
        _path, _dir, !_ignoreDirs,
        _limits.value_or(platform::ArchiveLimits::FromSettings(platform::Settings::Shipped())),
        static_cast<std::size_t>(_buffSize));
    if (!extraction.Open()) {
        fail(extraction.Error());
        co_return;
    }
    for (std::size_t index = 0; index < extraction.Entries().size(); ++index) {
        const platform::ArchiveExtraction::Entry& entry = extraction.Entries()[index];
        Log::Debug(TAG, "Extracting entry: {0} with size: {1}bytes", entry.name, entry.declaredSize);
        if (!extraction.BeginEntry(index)) {
            fail(extraction.Error());
            co_return;
        }
        platform::ArchiveExtraction::Copy copied;
        // Waiting after each partial copy keeps a large archive from stalling a frame. At 1024
        // bytes a step, a 10 KiB entry spreads over about ten frames.
        while ((copied = extraction.CopySome()) == platform::ArchiveExtraction::Copy::More) {
            co_await WaitForUpdate();
        }
        if (copied == platform::ArchiveExtraction::Copy::Failed) {
            fail(extraction.Error());
            co_return;
        }
    }
    // Entries reach the target here, so Success must not be set before this has worked.
    if (!extraction.Commit()) {
        fail(extraction.Error());
        co_return;
    }
    SetResult(Result::Success);
}

} // namespace TaskManager::Tasks
