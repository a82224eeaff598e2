#pragma once
// Downloads an address straight into a local file. The platform client writes the body to a
// temporary file beside the target and renames it only when the whole request succeeded, so
// the target is never left half written. With an entity-tag preference key and the file
// already there, the stored tag is sent as "If-None-Match"; a 304 (not modified) keeps the
// file and counts as a success. Missing folders on the way to the target are created.
#include <optional>
#include <string>

#include "tasks/Tasks/BaseTask.h"

namespace TaskManager::Tasks {

class DownloadFileTask : public BaseTask {
public:
    static constexpr const char* TAG = "TaskManager.DownloadFileTask";

    DownloadFileTask(std::string url, std::string localPath, std::optional<std::string> etagKey = std::nullopt);

    [[nodiscard]] std::optional<std::string> GetKey() const override { return std::string(TAG) + _url; }
    engine::Routine Start() override;

    const std::string& GetUrl() const { return _url; }
    const std::string& GetPath() const { return _path; }

    // The stored tag as it is sent: every "W/" removed, blanks around it trimmed. Nothing when
    // the result is empty or is not a tag that may be stored (below).
    [[nodiscard]] static std::optional<std::string> RequestTag(const std::string& storedTag);
    // Why a tag the server sent must not be stored, empty when it may: only visible ASCII
    // (no blank, which a tag never holds, nor bytes above 0x7e) up to kMaxTagBytes.
    static std::string TagRefusal(const std::string& receivedTag);
    static constexpr std::size_t kMaxTagBytes = 256;

protected:
    engine::Routine Download();

    std::string _url;
    std::string _path;
    std::optional<std::string> _etagKey;
};

// Copies a file out of the Android application package (a "jar:" address) into the device's
// storage, through the download above. Anywhere else it fails at once, without a request.
class ExtractAndroidResourcesTask : public DownloadFileTask {
public:
    static constexpr const char* TAG = "TaskManager.ExtractAndroidResourcesTask";

    ExtractAndroidResourcesTask(std::string assetPath, std::string localPath);
    engine::Routine Start() override;
};

} // namespace TaskManager::Tasks
