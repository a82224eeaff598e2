#pragma once
// The product-analytics service: events with a name and an array of (name, text) parameters
// or none, its predefined level events and parameters, a dependency check that must succeed
// before any event is logged, and its log level. Journal lines:
//   {"time":...,"call":"check_dependencies","status":"available"}
//   {"time":...,"call":"set_log_level","level":"debug"}
//   {"time":...,"call":"log_event","name":"level_start","params":[{"name":"level_name","value":"Level3"}]}
//   {"time":...,"call":"log_event","name":"new_session"}             (no parameters)
// Logging an event before the check succeeded throws std::logic_error, as the service refuses
// to be used then. Thread-safe.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/analytics/JournalWriter.h"

namespace platform::analytics {

struct ProductAnalyticsParameter {
    std::string name;
    std::optional<std::string> value; // absent: null
    bool operator==(const ProductAnalyticsParameter&) const = default;
};

enum class DependencyStatus {
    Available,
    Missing,
    Outdated,
    Disabled
};
std::string_view ToString(DependencyStatus status);
// "available", "missing", "outdated" or "disabled"; nothing for any other text.
[[nodiscard]] std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text);

enum class ProductLogLevel {
    Verbose,
    Debug,
    Info,
    Warning,
    Error
};
std::string_view ToString(ProductLogLevel level);

class IProductAnalyticsClient {
public:
    static constexpr std::string_view EVENT_LEVEL_START = "level_start";
    static constexpr std::string_view EVENT_LEVEL_END = "level_end";
    static constexpr std::string_view PARAMETER_LEVEL_NAME = "level_name";
    static constexpr std::string_view PARAMETER_SUCCESS = "success";

    virtual ~IProductAnalyticsClient() = default;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, std::span<const ProductAnalyticsParameter> parameters) = 0;
    // `onDone` gets the outcome, possibly later and on another thread.
    virtual void CheckDependencies(std::function<void(DependencyStatus)> onDone) = 0;
    virtual void SetLogLevel(ProductLogLevel level) = 0;
};

class ProductAnalyticsClient final : public IProductAnalyticsClient {
public:
    // `dependencies`: what the check finds on this device.
    ProductAnalyticsClient(std::shared_ptr<JournalWriter> journal, DependencyStatus dependencies)
        : journal_(std::move(journal)), dependencies_(dependencies) {}
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, std::span<const ProductAnalyticsParameter> parameters) override;
    void CheckDependencies(std::function<void(DependencyStatus)> onDone) override;
    void SetLogLevel(ProductLogLevel level) override;

private:
    void RequireChecked(std::string_view name) const;

    std::shared_ptr<JournalWriter> journal_;
    const DependencyStatus dependencies_;
    std::atomic<bool> usable_{false};
};

} // namespace platform::analytics
