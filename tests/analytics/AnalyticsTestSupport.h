#pragma once
// What the analytics tests share: five stand-in services that write each call they get into
// one list (and can be told to fail), and a fixed device clock.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestFiles.h"
#include "common/TestFolder.h"
#include "platform/analytics/AnalyticsServices.h"

namespace analyticstest {

namespace pa = platform::analytics;

// "{track_id:3, result:"win", connection:true, show_reason:null}"; "null" for no dictionary.
std::string Describe(const pa::Dictionary* parameters);
// "[level_name="Level3", success="True"]".
std::string Describe(std::span<const pa::ProductAnalyticsParameter> parameters);

// The calls all five services received, in order, as "<service> <call> ...". A service named in
// `failing` throws instead of taking the call; `throwNonException` makes it throw a plain int.
struct CallLog {
    std::vector<std::string> calls;
    std::set<std::string> failing;
    bool throwNonException = false;

    void Take(const std::string& service, std::string call);
    std::vector<std::string> Of(const std::string& service) const;
};

struct FakeProductAnalytics;
struct FakeAppEvents;

struct FakeServices {
    FakeServices();
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<FakeProductAnalytics> product;
    std::shared_ptr<FakeAppEvents> appEvents;
    pa::AnalyticsServices services;

    // Answers the product-analytics dependency check started last.
    void AnswerCheck(pa::DependencyStatus status);
    // The answer of that check, to give later (or never).
    std::function<void(pa::DependencyStatus)> TakePendingCheck();
    void SetAppEventsInitialized(bool initialized);
};

using testfiles::ReadLines;

// Polls `done` until it holds or `limit` passed; whether it held.
[[nodiscard]] bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));

// The device clock stands at 2024-05-01T12:30:00.250Z while this lives.
class FixedClock {
public:
    FixedClock();
    ~FixedClock();
    static constexpr const char* TIME = "2024-05-01T12:30:00.250Z";
};

} // namespace analyticstest
