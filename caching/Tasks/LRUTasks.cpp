/*
 * Runs the base class's loading coroutine and then hands its result to a cache. Each Start returns
 * LoadAndPut, which awaits the base Start and looks at the member that run fills, _texture or
 * Asset. When it is set it is put into the cache; when it is not, the model task simply ends,
 * while the texture task may move a broken cached file away and queue a new load.
 */
#include <cstdio>

#include "caching/CacheManager.h"
#include "content/JsonHandler.h"
#include "diagnostics/Log.h"
#include "platform/FileAddress.h"
#include "platform/FileSystem.h"
#include "caching/Tasks/LRULoadAssetBundleTask.h"
#include "caching/Tasks/LRULoadTextureTask.h"

namespace Caching::Tasks {

LRULoadTextureTask::LRULoadTextureTask(std::string url, std::string path, int h, int w, bool resize)
    : LoadTextureTask(std::move(path), resize ? h : -1, resize ? w : -1), _url(std::move(url)), _askedH(h), _askedW(w) {}

std::optional<std::string> LRULoadTextureTask::GetKey() const {
    return "LRU" + std::string(LoadTextureTask::TAG) + _path + "_" + std::to_string(_askedH) + "_" + std::to_string(_askedW);
}

engine::Routine LRULoadTextureTask::Start() { return LoadAndPut(); }

engine::Routine LRULoadTextureTask::LoadAndPut() {
    co_await LoadTextureTask::Start();
    if (_texture) {
        CacheManager::TextureCache().Put(_texture, _url, _askedH, _askedW);
        co_return;
    }
    // A downloaded copy that fails to open is set aside and fetched again, once per run; a
    // packaged copy is never moved.
    const std::string file = platform::FileAddressPath(_path);
    // The added slash keeps a sibling folder whose name merely begins like the cover cache's from
    // matching. A missing file also ends the run here.
    if (!file.starts_with(JsonHandler::cacheCoverPath() + "/") || !platform::FileSystem::IsFile(file)) co_return;
    const std::string aside = file + ".bad";
    // One of the two calls must clear the path: Load uses the local file whenever it exists, so a
    // copy left in place would be opened again instead of fetched.
    if (std::rename(file.c_str(), aside.c_str()) != 0 && !platform::FileSystem::Remove(file)) co_return;
    Log::Error(TAG, "Can't open the cached image '" + file + "' of '" + _url + "': set aside as '" + aside + "'");
    // RefetchOnce goes by the address alone, so two sizes of one image share a single refetch.
    if (CacheManager::TextureCache().RefetchOnce(_url)) CacheManager::TextureCache().Load(_url, _askedH, _askedW);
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
