/*
 * Records app-events calls as journal lines, with an atomic flag that makes every call but Init
 * throw until Init has run.
 */
#include "platform/analytics/AppEventsClient.h"

#include <stdexcept>

#include "diagnostics/Format.h"

namespace platform::analytics {

void AppEventsClient::RequireInitialized(std::string_view call) const {
    if (!IsInitialized()) throw std::logic_error(Logging::Format("{0} before the service was initialised", call));
}

void AppEventsClient::Init(std::function<void()> onInitComplete) {
    // The line is appended before the flag is set, so a call that passes the check comes after it.
    // The flag is set before the callback, which may therefore log events itself.
    journal_->Append(JournalLine("init").Finish());
    initialized_.store(true);
    if (onInitComplete) onInitComplete();
}

void AppEventsClient::ActivateApp() {
    RequireInitialized("app activated");
    journal_->Append(JournalLine("activate_app").Finish());
}

void AppEventsClient::LogAppEvent(std::string_view name, std::optional<float> valueToSum, const Dictionary* parameters) {
    RequireInitialized(Logging::Format("app event '{0}' logged", name));
    JsonLine line = JournalLine("log_app_event");
    line.Text("name", name);
    if (valueToSum) {
        line.Number("value_to_sum", *valueToSum);
    } else {
        // An explicit null keeps "no value" distinct from a value of 0.
        line.Null("value_to_sum");
    }
    if (parameters) line.Raw("params", JsonObject(*parameters));
    journal_->Append(line.Finish());
}

} // namespace platform::analytics
