#pragma once
// Blade models by package address, model name and package version. The stored object is a
// template: users place copies of it in their scene.
#include <memory>
#include <string>

#include "caching/GameObjectCache.h"
#include "tasks/Misc/IModelPackageCache.h"

namespace Caching {

using ModelPtr = std::shared_ptr<const TaskManager::Misc::ModelTemplate>;

struct ObjectAddedEventArgs {
    ModelPtr Asset;
    std::string Target; // the model name
};

class BundleCache : public GameObjectCache<ModelPtr, ObjectAddedEventArgs> {
public:
    static constexpr const char* TAG = "WeaponCache";
    using ObjectAddedEventArgs = Caching::ObjectAddedEventArgs;

    explicit BundleCache(int capacity) : GameObjectCache(capacity) {}

    ModelPtr Get(const std::string& url, const std::string& target, int version);
    // Called by LRULoadAssetBundleTask when its model is ready.
    void Put(const ModelPtr& obj, const std::string& url, const std::string& target, int version);
    // Queues the load (most urgent, waiting until the package cache is ready); returns at once.
    void Load(const std::string& url, const std::string& target, int version);

protected:
    ObjectAddedEventArgs ToEventArgs(const ModelPtr& obj, const KeyParts& key) const override;
};

} // namespace Caching
