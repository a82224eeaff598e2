/*
 * Writes each app-metrics call to the journal as one line.
 */
#include "platform/analytics/AppMetricsClient.h"

namespace platform::analytics {

void AppMetricsClient::ReportEvent(std::string_view name, const Dictionary* parameters) {
    JsonLine line = JournalLine("report_event");
    line.Text("name", name);
    if (parameters) line.Raw("params", JsonObject(*parameters));
    journal_->Append(line.Finish());
}

void AppMetricsClient::FlushEventBuffer() {
    // Appended before the flush is requested, so that the flush can take this line too.
    journal_->Append(JournalLine("flush_event_buffer").Finish());
    journal_->RequestFlush();
}

} // namespace platform::analytics
