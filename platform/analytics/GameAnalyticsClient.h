#pragma once
// The game-analytics service: initialised once, then design events (a name and a number) and
// progression events (start, complete or fail of a named progression). Journal lines:
//   {"time":...,"call":"initialize"}
//   {"time":...,"call":"design_event","event_id":"Game:LevelStart","value":0}
//   {"time":...,"call":"progression_event","status":"complete","progression":"Level3"}
// An event before Initialize throws std::logic_error. Thread-safe.
#include <atomic>
#include <memory>
#include <string_view>

#include "platform/analytics/JournalWriter.h"

namespace platform::analytics {

enum class ProgressionStatus {
    Start = 1,
    Complete = 2,
    Fail = 3
};
std::string_view ToString(ProgressionStatus status);

class IGameAnalyticsClient {
public:
    virtual ~IGameAnalyticsClient() = default;
    virtual void Initialize() = 0;
    virtual void SendDesignEvent(std::string_view eventId, double value) = 0;
    virtual void SendProgressionEvent(ProgressionStatus status, std::string_view progression) = 0;
};

class GameAnalyticsClient final : public IGameAnalyticsClient {
public:
    explicit GameAnalyticsClient(std::shared_ptr<JournalWriter> journal) : journal_(std::move(journal)) {}
    void Initialize() override;
    void SendDesignEvent(std::string_view eventId, double value) override;
    void SendProgressionEvent(ProgressionStatus status, std::string_view progression) override;

private:
    void RequireInitialized(std::string_view what) const;

    std::shared_ptr<JournalWriter> journal_;
    std::atomic<bool> initialized_{false};
};

} // namespace platform::analytics
