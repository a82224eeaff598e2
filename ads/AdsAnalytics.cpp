/*
 * Hands each advertising event to the observer, if one is set, and then to the game's analytics,
 * rebuilding the parameter list in the form the analytics manager takes.
 */
#include "ads/AdsAnalytics.h"

#include <memory>
#include <mutex>

#include "analytics/AnalyticsManager.h"
#include "diagnostics/Log.h"

namespace AdsAnalytics {
namespace {

std::mutex observerMutex;
std::shared_ptr<const Observer> observer; // guarded by observerMutex

} // namespace

void SendEventNew(std::string_view name, const Params* params) {
    std::shared_ptr<const Observer> current;
    {
        // Only the pointer is copied under the lock. The call happens outside it, so an observer
        // may call SetObserver() without deadlock, and the copy keeps the function alive if it is
        // replaced meanwhile.
        std::lock_guard lock(observerMutex);
        current = observer;
    }
    if (current) (*current)(name, params);
    if (!params) {
        AnalyticsManager::SendEventNew(name, nullptr);
        return;
    }
    AnalyticsManager::ParamsBuilder builder;
    for (const auto& param : *params) {
        const auto& key = param.first;
        std::visit([&builder, &key](const auto& v) { builder.WithParam(key, platform::analytics::Value(v)); },
                   param.second);
    }
    AnalyticsManager::SendEventNew(name, builder.Build());
}

void SetObserver(Observer replacement) {
    std::lock_guard lock(observerMutex);
    observer = replacement ? std::make_shared<const Observer>(std::move(replacement)) : nullptr;
}

} // namespace AdsAnalytics
