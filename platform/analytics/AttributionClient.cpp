/*
 * Writes a tracked event as one journal line, building the partner parameters' JSON object by
 * hand.
 */
#include "platform/analytics/AttributionClient.h"

#include <stdexcept>

namespace platform::analytics {

void AttributionClient::TrackEvent(const AttributionEvent& event) {
    if (event.token().empty()) throw std::invalid_argument("an event without a token can't be tracked");
    std::string partner = "{";
    for (const auto& [name, value] : event.partnerParameters()) {
        // A size above 1 means a pair already follows the brace: two pairs give {"a":"1","b":"2"},
        // none gives {}.
        if (partner.size() > 1) partner += ',';
        AppendJsonString(partner, name);
        partner += ':';
        AppendJsonString(partner, value);
    }
    partner += '}';
    journal_->Append(JournalLine("track_event").Text("token", event.token()).Raw("partner_params", partner).Finish());
}

} // namespace platform::analytics
