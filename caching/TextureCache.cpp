/*
 * Keeps textures under a key of address, height and width, and queues the work that fills it. Load
 * derives a file name from the address, picks a local path and queues either a plain load or a
 * chain that can extract and download first; the texture is stored when the load task calls Put.
 * Get, Put and ToEventArgs must agree on the order of the key's parts.
 */
#include "caching/TextureCache.h"

#include <memory>

#include "caching/Tasks/LRULoadTextureTask.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/Tools.h"
#include "tasks/Misc/DefaultRetryPolicy.h"
#include "tasks/Policies/NetworkPolicy.h"
#include "tasks/Tasks/DownloadFileTask.h"
#include "tasks/Tasks/SequentialTask.h"
#include "tasks/TaskManager.h"

namespace Caching {

using TaskManager::Priority;
using TaskManager::Tasks::DownloadFileTask;
using TaskManager::Tasks::ExtractAndroidResourcesTask;
using TaskManager::Tasks::SequentialTask;

namespace {
constexpr int kDownloadRetries = 5;
constexpr float kDownloadRetryStepSeconds = 15.0f;
} // namespace

TexturePtr TextureCache::Get(const std::string& url, int h, int w) {
    return GetInternal({url, h, w}).value_or(nullptr);
}

void TextureCache::Put(const TexturePtr& texture, const std::string& url, int h, int w) {
    PutInternal(texture, {url, h, w});
}

TextureAddedEventArgs TextureCache::ToEventArgs(const TexturePtr& obj, const KeyParts& key) const {
    TextureAddedEventArgs args;
    args.URL = key.empty() ? std::string() : KeyPartText(key[0]);
    if (key.size() > 1) args.H = std::get<int>(key[1]);
    if (key.size() > 2) args.W = std::get<int>(key[2]);
    args.Texture = obj;
    return args;
}

// The insertion reports whether the address was new, so the first call both records it and returns
// true; nothing here takes an address out again.
bool TextureCache::RefetchOnce(const std::string& url) { return refetched_.insert(url).second; }

std::string TextureCache::FileName(const std::string& url) {
    // Query and fragment go first, since a slash inside them would otherwise be taken for the last
    // one in the path.
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (const auto scheme = path.find("://"); scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        // An address with a host but no path gives an empty name, not the host's; a path of
        // "/a/b.png" ends up as "b.png".
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const auto last = path.find_last_of('/');
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string TextureCache::LocalPath(const std::string& url) {
    const std::string name = FileName(url);
    std::string packaged = ContentPaths::Join(JsonHandler::assetCoverPath(), name);
    // On Android the packaged path is not probed: the cache path is returned, and Load's extract
    // step is what fills it.
    if (!ContentPaths::IsAndroid() && Tools::FileExists(packaged)) return packaged;
    return ContentPaths::Join(JsonHandler::cacheCoverPath(), name);
}

void TextureCache::Load(const std::string& url, int h, int w) {
    const std::string name = FileName(url);
    // The name is joined onto local folders below, so it is checked before a path is built from
    // it.
    if (!Tools::IsSafeFileName(name)) {
        Log::Error(TAG, "Can't load texture from '" + url + "': its file name is not usable");
        return;
    }
    const std::string local = LocalPath(url);
    auto load = std::make_shared<Caching::Tasks::LRULoadTextureTask>(url, local, h, w, resizeOnLoad_);
    load->WithPriority(Priority::Hight);
    auto& manager = TaskManager::TaskManager::GetInstance();
    if (Tools::FileExists(local)) {
        manager.AddTask(load);
        return;
    }
    auto download = std::make_shared<DownloadFileTask>(url, local);
    download->WithPriority(Priority::Normal)
        .WithRestrictionPolicy(std::make_shared<TaskManager::Policies::NetworkPolicy>())
        .WithRetryPolicy(std::make_shared<TaskManager::Misc::DefaultRetryPolicy>(kDownloadRetries,
                                                                                 kDownloadRetryStepSeconds));
    auto downloadThenLoad = std::make_shared<SequentialTask>(download, load);
    downloadThenLoad->WithPriority(Priority::Normal);

    auto extract =
        std::make_shared<ExtractAndroidResourcesTask>(ContentPaths::Join(JsonHandler::assetCoverPath(), name), local);
    extract->WithPriority(Priority::Hight);
    // The same load object stands in the chain and in the nested sequence, so an extracted and a
    // downloaded file both reach the cache under the same key.
    auto chain = std::make_shared<SequentialTask>(extract, load, downloadThenLoad);
    chain->WithPriority(Priority::Hight);
    manager.AddTask(chain);
}

} // namespace Caching
