/*
 * Writes product-analytics calls to the journal and refuses events until a dependency check has
 * found everything available. CheckDependencies sets the atomic flag that both LogEvent forms test
 * first, while the log level can be recorded at any time.
 */
#include "platform/analytics/ProductAnalyticsClient.h"

#include <stdexcept>

#include "diagnostics/Format.h"

namespace platform::analytics {

std::string_view ToString(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available: return "available";
    case DependencyStatus::Missing: return "missing";
    case DependencyStatus::Outdated: return "outdated";
    case DependencyStatus::Disabled: return "disabled";
    }
    return "unknown";
}

std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text) {
    // Comparing with ToString keeps both directions in step, but a new status must also be added
    // to this list to be parsed. The fallback text "unknown" matches nothing.
    for (DependencyStatus status : {DependencyStatus::Available, DependencyStatus::Missing, DependencyStatus::Outdated,
                                    DependencyStatus::Disabled}) {
        if (ToString(status) == text) return status;
    }
    return std::nullopt;
}

std::string_view ToString(ProductLogLevel level) {
    switch (level) {
    case ProductLogLevel::Verbose: return "verbose";
    case ProductLogLevel::Debug: return "debug";
    case ProductLogLevel::Info: return "info";
    case ProductLogLevel::Warning: return "warning";
    case ProductLogLevel::Error: return "error";
    }
    return "unknown";
}

void ProductAnalyticsClient::RequireChecked(std::string_view name) const {
    if (!usable_.load()) {
        throw std::logic_error(Logging::Format("event '{0}' logged before the dependency check succeeded", name));
    }
}

void ProductAnalyticsClient::LogEvent(std::string_view name) {
    RequireChecked(name);
    journal_->Append(JournalLine("log_event").Text("name", name).Finish());
}

// An empty span still writes "params":[], whereas the form without parameters leaves the field
// out. A parameter without a value keeps its place in the array with a null.
void ProductAnalyticsClient::LogEvent(std::string_view name, std::span<const ProductAnalyticsParameter> parameters) {
    RequireChecked(name);
    std::string params = "[";
    for (const ProductAnalyticsParameter& parameter : parameters) {
        if (params.size() > 1) params += ',';
        params += JsonLine().Text("name", parameter.name).OptionalText("value", parameter.value).Finish();
    }
    params += ']';
    journal_->Append(JournalLine("log_event").Text("name", name).Raw("params", params).Finish());
}

// The outcome is fixed at construction, so repeating the check can't change it, though each call
// adds a journal line.
void ProductAnalyticsClient::CheckDependencies(std::function<void(DependencyStatus)> onDone) {
    journal_->Append(JournalLine("check_dependencies").Text("status", ToString(dependencies_)).Finish());
    // Set before the callback runs, so the callback itself may already log events. It runs on the
    // caller's thread, before this method returns.
    if (dependencies_ == DependencyStatus::Available) usable_.store(true);
    if (onDone) onDone(dependencies_);
}

void ProductAnalyticsClient::SetLogLevel(ProductLogLevel level) {
    // The level is only recorded; it does not filter any events here.
    journal_->Append(JournalLine("set_log_level").Text("level", ToString(level)).Finish());
}

} // namespace platform::analytics
