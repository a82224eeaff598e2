/*
 * Builds a lookup from game event name to attribution token out of the settings and answers
 * queries against it. Tokens builds the map through TokensFrom on the first query, and
 * FromEventName falls back to the name itself when the map has no entry.
 */
#include "analytics/AttributionEvents.h"

#include "diagnostics/Log.h"
#include "platform/Settings.h"
#include "platform/analytics/AttributionClient.h"

namespace Analytics {

AttributionEvents::TokenMap AttributionEvents::TokensFrom(const platform::Settings& settings) {
    TokenMap tokens;
    for (const std::string_view name : EVENT_NAMES) {
        std::string token = settings.AttributionEventToken(name);
        if (token.empty()) {
            Log::Error(TAG, Logging::Format("Can't find the attribution token of '{0}' in the settings", name));
            continue;
        }
        if (token.size() != platform::analytics::AttributionEvent::TOKEN_LENGTH) {
            Log::Error(TAG, Logging::Format("Can't use '{0}' as the attribution token of '{1}': it is not {2} characters",
                                            token, name, platform::analytics::AttributionEvent::TOKEN_LENGTH));
            continue;
        }
        tokens.emplace(std::string(name), std::move(token));
    }
    return tokens;
}

const AttributionEvents::TokenMap& AttributionEvents::Tokens() {
    // The static local is initialised once, even when threads race for the first call, so later
    // calls read no settings.
    static const TokenMap tokens = TokensFrom(platform::Settings::Shipped());
    return tokens;
}

std::string AttributionEvents::FromEventName(std::string_view eventName) {
    const TokenMap& tokens = Tokens();
    // The map's std::less<> lets find compare the string_view directly, with no temporary
    // std::string.
    const auto it = tokens.find(eventName);
    return it == tokens.end() ? std::string(eventName) : it->second;
}

} // namespace Analytics
