/*
 * Decides whether a restricted task may start at this moment. No answer is remembered between
 * calls, so each follows the clock, the network, the cache or the member policies as they then
 * are.
 */
#include <chrono>

#include "tasks/Misc/ModelPackageCache.h"
#include "tasks/Policies/CachePolicy.h"
#include "tasks/Policies/CompositeRestrictionPolicy.h"
#include "tasks/Policies/NetworkPolicy.h"
#include "tasks/Policies/TimedPolicy.h"

namespace TaskManager::Policies {

bool CompositeRestrictionPolicy::IsEnabled() const {
    // A null member counts as allowing.
    for (const RestrictionPtr& policy : _policies)
        if (policy && !policy->IsEnabled()) return false;
    return true;
}

bool NetworkPolicy::IsEnabled() const { return platform::Device::IsInternetReachable(); }

TimedPolicy::TimedPolicy(float timeOutSec)
    : _validSince(platform::Device::Now() +
                  std::chrono::duration_cast<platform::Device::TimePoint::duration>(
                      std::chrono::duration<double, std::milli>(static_cast<double>(timeOutSec) * 1000.0))) {}

bool TimedPolicy::IsEnabled() const { return platform::Device::Now() > _validSince; }

bool CachePolicy::IsEnabled() const {
    // A cache given at construction wins; otherwise the shared one is looked up on every call, and
    // a null one means no.
    if (_cache) return _cache->IsReady();
    const std::shared_ptr<Misc::IModelPackageCache> shared = Misc::ModelPackageCache::Shared();
    return shared && shared->IsReady();
}

} // namespace TaskManager::Policies
