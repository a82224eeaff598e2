#pragma once
// The app-events service: initialised once with a completion callback, then told each time
// the app becomes active, and given app events with a name, an optional value to sum and a
// parameter dictionary. Journal lines:
//   {"time":...,"call":"init"}
//   {"time":...,"call":"activate_app"}
//   {"time":...,"call":"log_app_event","name":"game_pause_touched","value_to_sum":null,"params":{"track_id":3}}
//   (no "params" when the event has none)
// Activating or logging before the service is initialised throws std::logic_error.
// Thread-safe.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/analytics/EventValues.h"
#include "platform/analytics/JournalWriter.h"

namespace platform::analytics {

class IAppEventsClient {
public:
    virtual ~IAppEventsClient() = default;
    // `onInitComplete` runs once the service is ready (this client: before Init returns).
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    // `parameters` null: no parameters.
    virtual void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const Dictionary* parameters) = 0;
};

class AppEventsClient final : public IAppEventsClient {
public:
    explicit AppEventsClient(std::shared_ptr<JournalWriter> journal) : journal_(std::move(journal)) {}
    void Init(std::function<void()> onInitComplete) override;
    bool IsInitialized() const override { return initialized_.load(); }
    void ActivateApp() override;
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const Dictionary* parameters) override;

private:
    void RequireInitialized(std::string_view call) const;

    std::shared_ptr<JournalWriter> journal_;
    std::atomic<bool> initialized_{false};
};

} // namespace platform::analytics
