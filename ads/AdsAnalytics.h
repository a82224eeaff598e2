#pragma once
// Where the advertising code sends its analytics events: one call per event, with the
// parameters in the order they are sent. Safe from any thread (the ad events come from the ad
// network's thread).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace AdsAnalytics {

using Value = std::variant<std::string, std::int32_t, bool>;
using Params = std::vector<std::pair<std::string, Value>>;

// The general event path; `params` null sends the event without parameters.
void SendEventNew(std::string_view name, const Params* params);

// Sees every event before it goes out (tests); an empty observer removes it.
using Observer = std::function<void(std::string_view name, const Params* params)>;
void SetObserver(Observer observer);

} // namespace AdsAnalytics
