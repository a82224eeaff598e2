#pragma once
// Fetches a blade model like DownloadAssetBundleTask and puts it into the model cache, which
// raises the cache's OnObjectAdded in that frame.
#include <optional>
#include <string>

#include "tasks/Tasks/DownloadAssetBundleTask.h"

namespace Caching::Tasks {

class LRULoadAssetBundleTask : public TaskManager::Tasks::DownloadAssetBundleTask<TaskManager::Misc::ModelTemplate> {
public:
    LRULoadAssetBundleTask(std::string url, std::string target, int version,
                           std::shared_ptr<TaskManager::Misc::IModelPackageCache> cache = nullptr);

    [[nodiscard]] std::optional<std::string> GetKey() const override;
    engine::Routine Start() override;

private:
    engine::Routine LoadAndPut();
};

} // namespace Caching::Tasks
