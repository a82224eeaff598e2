#include "ads/AdsAnalytics.h"

#include <memory>
#include <mutex>

#include "diagnostics/Log.h"

namespace AdsAnalytics {
namespace {

constexpr std::string_view TAG = "AnalyticsManager";

std::mutex observerMutex;
std::shared_ptr<const Observer> observer; // guarded by observerMutex

std::string PrettyParams(const Params* params) {
    if (!params) return "null";
    std::string text = "{";
    for (const auto& [name, value] : *params) {
        text += ' ';
        text += name;
        text += '=';
        std::visit(
            [&text](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) text += v;
                else if constexpr (std::is_same_v<T, bool>) text += v ? "True" : "False";
                else text += std::to_string(v);
            },
            value);
        text += ' ';
    }
    return text + "}";
}

} // namespace

void SendEventNew(std::string_view name, const Params* params) {
    std::shared_ptr<const Observer> current;
    {
        std::lock_guard lock(observerMutex);
        current = observer;
    }
    if (current) (*current)(name, params);
    Log::Debug(TAG, "Sending event '{0}' to analytics, with params: {1}", name, PrettyParams(params));
}

void SetObserver(Observer replacement) {
    std::lock_guard lock(observerMutex);
    observer = replacement ? std::make_shared<const Observer>(std::move(replacement)) : nullptr;
}

} // namespace AdsAnalytics
