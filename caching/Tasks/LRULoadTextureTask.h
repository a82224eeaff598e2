#pragma once
// Loads a local image like LoadTextureTask and puts the result into the texture cache under
// the address and size it was asked for, which raises the cache's OnObjectAdded in that
// frame. Without `resize` the image keeps the size it was loaded at; the key stays the same.
#include <optional>
#include <string>

#include "tasks/Tasks/LoadTextureTask.h"

namespace Caching::Tasks {

class LRULoadTextureTask : public TaskManager::Tasks::LoadTextureTask {
public:
    LRULoadTextureTask(std::string url, std::string path, int h, int w, bool resize = true);

    [[nodiscard]] std::optional<std::string> GetKey() const override;
    engine::Routine Start() override;

    const std::string& GetUrl() const { return _url; }

private:
    engine::Routine LoadAndPut();

    std::string _url;
    int _askedH; // the size in the cache's key, whether or not the image is scaled to it
    int _askedW;
};

} // namespace Caching::Tasks
