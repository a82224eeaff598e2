#pragma once
// Conversions of an event's parameters into what each analytics service takes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics/AttributionClient.h"
#include "platform/analytics/EventValues.h"
#include "platform/analytics/ProductAnalyticsClient.h"

namespace Analytics {

// An event's parameters: name to text, 32-bit integer, boolean or null, in the order added.
using Params = platform::analytics::Dictionary;

class ParamsExt {
public:
    // Nothing for no parameters or none at all; else (name, text form) per entry, in order,
    // a null value staying null.
    static std::optional<std::vector<platform::analytics::ProductAnalyticsParameter>>
    ToAnalyticsParams(const Params* parameters);

    // Nothing when the event name gives no token (an empty name); else an event for the token
    // of `eventName` with one partner parameter (name, text form) per entry. Throws
    // std::invalid_argument when a value is null: it has no text form.
    [[nodiscard]] static std::optional<platform::analytics::AttributionEvent> ToAttributionEvent(const Params* parameters,
                                                                                                 std::string_view eventName);

    // "null"; "{}" when empty; else "{ track_id=5  total=1 }" (each entry as " name=value ").
    static std::string ToPrettyString(const Params* parameters);
    static std::string ToPrettyString(const Params& parameters) { return ToPrettyString(&parameters); }

    // The text form of `value`, throwing std::invalid_argument for null (`name` says which).
    static std::string RequireText(std::string_view name, const platform::analytics::Value& value);

    ParamsExt() = delete;
};

} // namespace Analytics
