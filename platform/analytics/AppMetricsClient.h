#pragma once
// The app-metrics service: events with a name and a dictionary of values of any type, and a
// flush of its event buffer. This client keeps them in the service's journal:
//   {"time":...,"call":"report_event","name":"level_start","params":{"level":3}}
//   {"time":...,"call":"report_event","name":"new_session"}          (no parameters)
//   {"time":...,"call":"flush_event_buffer"}
// Thread-safe.
#include <memory>
#include <string_view>

#include "platform/analytics/EventValues.h"
#include "platform/analytics/JournalWriter.h"

namespace platform::analytics {

class IAppMetricsClient {
public:
    virtual ~IAppMetricsClient() = default;
    // `parameters` null: an event without parameters.
    virtual void ReportEvent(std::string_view name, const Dictionary* parameters) = 0;
    // Sends what is buffered without waiting for the service's own schedule.
    virtual void FlushEventBuffer() = 0;
};

class AppMetricsClient final : public IAppMetricsClient {
public:
    explicit AppMetricsClient(std::shared_ptr<JournalWriter> journal) : journal_(std::move(journal)) {}
    void ReportEvent(std::string_view name, const Dictionary* parameters) override;
    void FlushEventBuffer() override;

private:
    std::shared_ptr<JournalWriter> journal_;
};

} // namespace platform::analytics
