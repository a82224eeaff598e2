#pragma once
// Loads a local image like LoadTextureTask and puts the result into the texture cache under
// the address it was asked for, which raises the cache's OnObjectAdded in that frame.
#include <optional>
#include <string>

#include "tasks/Tasks/LoadTextureTask.h"

namespace Caching::Tasks {

class LRULoadTextureTask : public TaskManager::Tasks::LoadTextureTask {
public:
    LRULoadTextureTask(std::string url, std::string path, int h, int w);

    std::optional<std::string> GetKey() const override;
    engine::Routine Start() override;

    const std::string& GetUrl() const { return _url; }

private:
    engine::Routine LoadAndPut();

    std::string _url;
};

} // namespace Caching::Tasks
