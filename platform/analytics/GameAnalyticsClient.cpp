/*
 * Records each game-analytics call as one journal line, after checking that the service was
 * initialised. An atomic flag, set by Initialize and read before every event, is the only state
 * kept here besides the journal.
 */
#include "platform/analytics/GameAnalyticsClient.h"

#include <stdexcept>

#include "diagnostics/Format.h"

namespace platform::analytics {

std::string_view ToString(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
    }
    // Reached only by a value cast from outside the enumeration.
    return "unknown";
}

void GameAnalyticsClient::RequireInitialized(std::string_view what) const {
    if (!initialized_.load()) throw std::logic_error(Logging::Format("{0} sent before Initialize", what));
}

void GameAnalyticsClient::Initialize() {
    journal_->Append(JournalLine("initialize").Finish());
    // Set after the line is appended, so an event that passes the check on another thread lands
    // behind the "initialize" line in the journal.
    initialized_.store(true);
}

void GameAnalyticsClient::SendDesignEvent(std::string_view eventId, double value) {
    RequireInitialized(Logging::Format("design event '{0}'", eventId));
    journal_->Append(JournalLine("design_event").Text("event_id", eventId).Number("value", value).Finish());
}

void GameAnalyticsClient::SendProgressionEvent(ProgressionStatus status, std::string_view progression) {
    RequireInitialized(Logging::Format("progression event '{0}'", progression));
    journal_->Append(
        JournalLine("progression_event").Text("status", ToString(status)).Text("progression", progression).Finish());
}

} // namespace platform::analytics
