/*
 * Turns calls on five analytics interfaces into lines of text, so that a test can compare what was
 * sent with plain strings. Each fake formats its arguments and passes the text to CallLog::Take,
 * which either records it or throws. FakeServices gives one log to the five fakes, so their calls
 * land in a single ordered list. It also keeps the product and app-events fakes by their own
 * types, because tests steer those two while they run. WaitFor polls real time, while FixedClock
 * replaces the device clock.
 */
#include "analytics/AnalyticsTestSupport.h"

#include <stdexcept>
#include <thread>
#include <variant>

#include "diagnostics/Format.h"
#include "platform/device/Device.h"

namespace analyticstest {
namespace {

// std::visit picks the overload for the alternative held, so true prints as true and not as 1.
// Text gets quotes, which tells the string "3" from the number 3.
std::string DescribeValue(const pa::Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(Visitor{}, value);
}

struct FakeAppMetrics final : pa::IAppMetricsClient {
    explicit FakeAppMetrics(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void ReportEvent(std::string_view name, const pa::Dictionary* parameters) override {
        log_->Take("app-metrics", "report " + std::string(name) + " " + Describe(parameters));
    }
    void FlushEventBuffer() override { log_->Take("app-metrics", "flush"); }
    std::shared_ptr<CallLog> log_;
};

struct FakeAttribution final : pa::IAttributionClient {
    explicit FakeAttribution(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void TrackEvent(const pa::AttributionEvent& event) override {
        std::string partner = "[";
        for (const auto& [name, value] : event.partnerParameters()) {
            if (partner.size() > 1) partner += ", ";
            partner += name + "=\"" + value + "\"";
        }
        log_->Take("attribution", "track " + event.token() + " " + partner + "]");
    }
    std::shared_ptr<CallLog> log_;
};

struct FakeGameAnalytics final : pa::IGameAnalyticsClient {
    explicit FakeGameAnalytics(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void Initialize() override { log_->Take("game-analytics", "init"); }
    void SendDesignEvent(std::string_view eventId, double value) override {
        log_->Take("game-analytics", "design " + std::string(eventId) + " " + Logging::ToText(value));
    }
    void SendProgressionEvent(pa::ProgressionStatus status, std::string_view progression) override {
        log_->Take("game-analytics", "progression " + std::string(pa::ToString(status)) + " " + std::string(progression));
    }
    std::shared_ptr<CallLog> log_;
};

} // namespace

// Stands outside the unnamed namespace because the header declares it; inside, it would be a
// different type from the one FakeServices points to.
struct FakeProductAnalytics final : pa::IProductAnalyticsClient {
    explicit FakeProductAnalytics(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void LogEvent(std::string_view name) override { log_->Take("product-analytics", "log " + std::string(name)); }
    void LogEvent(std::string_view name, std::span<const pa::ProductAnalyticsParameter> parameters) override {
        log_->Take("product-analytics", "log " + std::string(name) + " " + Describe(parameters));
    }
    void CheckDependencies(std::function<void(pa::DependencyStatus)> onDone) override {
        log_->Take("product-analytics", "check");
        // Kept, not called: the check stays open until the test answers it. Take comes first, so a
        // failing service throws before the callback is stored. A second check replaces the first.
        pending = std::move(onDone);
    }
    void SetLogLevel(pa::ProductLogLevel level) override {
        log_->Take("product-analytics", "log-level " + std::string(pa::ToString(level)));
    }
    std::shared_ptr<CallLog> log_;
    std::function<void(pa::DependencyStatus)> pending;
};

struct FakeAppEvents final : pa::IAppEventsClient {
    explicit FakeAppEvents(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    void Init(std::function<void()> onInitComplete) override {
        log_->Take("app-events", "init");
        initialized = true;
        // Answers before Init returns, unlike the product check. If Take throws, neither the flag
        // nor the callback is touched.
        if (onInitComplete) onInitComplete();
    }
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override { log_->Take("app-events", "activate"); }
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const pa::Dictionary* parameters) override {
        log_->Take("app-events", "log " + std::string(name) + " sum=" +
                                     (valueToSum ? Logging::ToText(*valueToSum) : std::string("none")) + " " +
                                     Describe(parameters));
    }
    std::shared_ptr<CallLog> log_;
    // Starts true, so a test of the uninitialized path must clear it through
    // SetAppEventsInitialized.
    bool initialized = true;
};

std::string Describe(const pa::Dictionary* parameters) {
    if (!parameters) return "null";
    std::string text = "{";
    for (const pa::Entry& entry : *parameters) {
        if (text.size() > 1) text += ", ";
        text += entry.name + ":" + DescribeValue(entry.value);
    }
    return text + "}";
}

std::string Describe(std::span<const pa::ProductAnalyticsParameter> parameters) {
    std::string text = "[";
    for (const auto& parameter : parameters) {
        if (text.size() > 1) text += ", ";
        // A missing value prints as null without quotes, so it differs from the text "null".
        text += parameter.name + "=" + (parameter.value ? "\"" + *parameter.value + "\"" : std::string("null"));
    }
    return text + "]";
}

void CallLog::Take(const std::string& service, std::string call) {
    // Checked before the push, so a call that fails leaves no line in calls.
    if (failing.count(service)) {
        // An int is not a std::exception, so a handler for that type lets it through.
        if (throwNonException) throw 42;
        throw std::runtime_error(service + " is down");
    }
    calls.push_back(service + " " + std::move(call));
}

std::vector<std::string> CallLog::Of(const std::string& service) const {
    std::vector<std::string> mine;
    for (const std::string& call : calls) {
        // rfind at position 0 is a prefix test. The added space makes the name match whole: "app"
        // does not pick up "app-events init".
        if (call.rfind(service + " ", 0) == 0) mine.push_back(call);
    }
    return mine;
}

// log is declared before product and appEvents and has a default initializer, so it exists when
// they copy the pointer.
FakeServices::FakeServices()
    : product(std::make_shared<FakeProductAnalytics>(log)), appEvents(std::make_shared<FakeAppEvents>(log)) {
    services.appMetrics = std::make_shared<FakeAppMetrics>(log);
    services.productAnalytics = product;
    services.appEvents = appEvents;
    services.attribution = std::make_shared<FakeAttribution>(log);
    services.gameAnalytics = std::make_shared<FakeGameAnalytics>(log);
}

void FakeServices::AnswerCheck(pa::DependencyStatus status) {
    ASSERT_TRUE(product->pending) << "no dependency check was started";
    // Emptied before the call, so the callback may start a new check without losing it, and one
    // check can't be answered twice.
    auto answer = std::exchange(product->pending, {});
    answer(status);
}

// Returns an empty function if no check is open. Afterwards AnswerCheck fails until a new check
// starts.
std::function<void(pa::DependencyStatus)> FakeServices::TakePendingCheck() { return std::exchange(product->pending, {}); }

void FakeServices::SetAppEventsInitialized(bool initialized) { appEvents->initialized = initialized; }

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so it gets one try even with a limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

FixedClock::FixedClock() {
    using namespace std::chrono;
    // 2024-05-01T12:30:00Z is 1714566600 s after the epoch.
    const platform::Device::TimePoint moment{duration_cast<system_clock::duration>(seconds(1714566600) + milliseconds(250))};
    platform::Device::SetClock([moment] { return moment; });
}

// Sets an empty function and not the clock found before, so two FixedClock objects must not
// overlap.
FixedClock::~FixedClock() { platform::Device::SetClock({}); }

} // namespace analyticstest
