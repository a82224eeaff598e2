#pragma once
#include <memory>

#include "tasks/ITask.h"
#include "tasks/Misc/IModelPackageCache.h"

namespace TaskManager::Policies {

// Allows a task to start once the model package cache reports itself ready: by default the
// shared cache (ModelPackageCache::Shared()), as it is when asked.
class CachePolicy : public IRestrictionPolicy {
public:
    CachePolicy() = default;
    explicit CachePolicy(std::shared_ptr<const Misc::IModelPackageCache> cache) : _cache(std::move(cache)) {}
    bool IsEnabled() const override;

private:
    std::shared_ptr<const Misc::IModelPackageCache> _cache;
};

} // namespace TaskManager::Policies
