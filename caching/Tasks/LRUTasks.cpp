#include "caching/CacheManager.h"
#include "caching/Tasks/LRULoadAssetBundleTask.h"
#include "caching/Tasks/LRULoadTextureTask.h"

namespace Caching::Tasks {

LRULoadTextureTask::LRULoadTextureTask(std::string url, std::string path, int h, int w)
    : LoadTextureTask(std::move(path), h, w), _url(std::move(url)) {}

std::optional<std::string> LRULoadTextureTask::GetKey() const {
    std::optional<std::string> key = LoadTextureTask::GetKey();
    return "LRU" + key.value_or(std::string());
}

engine::Routine LRULoadTextureTask::Start() { return LoadAndPut(); }

engine::Routine LRULoadTextureTask::LoadAndPut() {
    co_await LoadTextureTask::Start();
    if (_texture) CacheManager::TextureCache().Put(_texture, _url, _h, _w);
}

LRULoadAssetBundleTask::LRULoadAssetBundleTask(std::string url, std::string target, int version,
                                               std::shared_ptr<TaskManager::Misc::IModelPackageCache> cache)
    : DownloadAssetBundleTask(std::move(url), std::move(target), version, std::move(cache)) {}

std::optional<std::string> LRULoadAssetBundleTask::GetKey() const {
    std::optional<std::string> key = DownloadAssetBundleTask::GetKey();
    return "LRU" + key.value_or(std::string());
}

engine::Routine LRULoadAssetBundleTask::Start() { return LoadAndPut(); }

engine::Routine LRULoadAssetBundleTask::LoadAndPut() {
    co_await DownloadAssetBundleTask::Start();
    if (Asset) CacheManager::BundleCache().Put(Asset, _url, _target, _version);
}

} // namespace Caching::Tasks
