/*
 * Turns one ordered parameter list into the forms the services and the log need, all built on
 * TextOf; they differ in how they treat a null value: product-analytics keeps it, attribution
 * refuses it and the log text shows it as blank.
 */
#include "analytics/ParamsExt.h"

#include <stdexcept>

#include "analytics/AttributionEvents.h"
#include "diagnostics/Format.h"

namespace Analytics {

using platform::analytics::TextOf;

std::optional<std::vector<platform::analytics::ProductAnalyticsParameter>>
ParamsExt::ToAnalyticsParams(const Params* parameters) {
    // Null and empty lists give the same answer, which lets callers choose the LogEvent call
    // without parameters.
    if (!parameters || parameters->empty()) return std::nullopt;
    std::vector<platform::analytics::ProductAnalyticsParameter> converted;
    converted.reserve(parameters->size());
    for (const auto& entry : *parameters) converted.push_back({entry.name, TextOf(entry.value)});
    return converted;
}

std::string ParamsExt::RequireText(std::string_view name, const platform::analytics::Value& value) {
    std::optional<std::string> text = TextOf(value);
    if (!text) throw std::invalid_argument(Logging::Format("parameter '{0}' is null and has no text form", name));
    return std::move(*text);
}

std::optional<platform::analytics::AttributionEvent> ParamsExt::ToAttributionEvent(const Params* parameters,
                                                                                   std::string_view eventName) {
    std::string token = AttributionEvents::FromEventName(eventName);
    if (token.empty()) return std::nullopt;
    platform::analytics::AttributionEvent event(std::move(token));
    if (parameters) {
        // A null value throws midway and the half-built event is discarded, so callers run this
        // inside Guarded.
        for (const auto& entry : *parameters) event.AddPartnerParameter(entry.name, RequireText(entry.name, entry.value));
    }
    return event;
}

std::string ParamsExt::ToPrettyString(const Params* parameters) {
    if (!parameters) return "null";
    std::string text = "{";
    for (const auto& entry : *parameters) {
        // A null value prints like empty text, as " result= ", so the two can't be told apart in
        // the log.
        Logging::FormatTo(text, " {0}={1} ", entry.name, TextOf(entry.value).value_or(std::string()));
    }
    text += '}';
    return text;
}

} // namespace Analytics
