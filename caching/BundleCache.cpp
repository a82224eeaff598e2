/*
 * Maps an address, model name and version onto the key parts of the base cache. A load queued here
 * ends in Put, which stores the model and raises OnObjectAdded for whoever waits.
 */
#include "caching/BundleCache.h"

#include <memory>

#include "caching/Tasks/LRULoadAssetBundleTask.h"
#include "tasks/Policies/CachePolicy.h"
#include "tasks/TaskManager.h"

namespace Caching {

ModelPtr BundleCache::Get(const std::string& url, const std::string& target, int version) {
    // A miss comes back as null and starts no load.
    return GetInternal({url, target, version}).value_or(nullptr);
}

void BundleCache::Put(const ModelPtr& obj, const std::string& url, const std::string& target, int version) {
    PutInternal(obj, {url, target, version});
}

ObjectAddedEventArgs BundleCache::ToEventArgs(const ModelPtr& obj, const KeyParts& key) const {
    ObjectAddedEventArgs args;
    args.Asset = obj;
    // Index 1 holds the name because Get and Put build the key in that order.
    if (key.size() > 1) args.Target = KeyPartText(key[1]);
    return args;
}

void BundleCache::Load(const std::string& url, const std::string& target, int version) {
    auto task = std::make_shared<Caching::Tasks::LRULoadAssetBundleTask>(url, target, version);
    task->WithPriority(TaskManager::Priority::ExtraHight)
        .WithRestrictionPolicy(std::make_shared<TaskManager::Policies::CachePolicy>());
    TaskManager::TaskManager::GetInstance().AddTask(task);
}

} // namespace Caching
