#pragma once
// The attribution service: events identified by an event token (six characters, issued by
// the attribution account) with partner parameters, pairs of name and text. Journal line:
//   {"time":...,"call":"track_event","token":"ab12cd","partner_params":{"track_id":"3"}}
// Tracking an event without a token throws std::invalid_argument. Thread-safe.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics/JournalWriter.h"

namespace platform::analytics {

class AttributionEvent {
public:
    static constexpr std::size_t TOKEN_LENGTH = 6;

    explicit AttributionEvent(std::string token) : token_(std::move(token)) {}
    void AddPartnerParameter(std::string name, std::string value) {
        partnerParameters_.emplace_back(std::move(name), std::move(value));
    }
    const std::string& token() const { return token_; }
    const std::vector<std::pair<std::string, std::string>>& partnerParameters() const { return partnerParameters_; }

private:
    std::string token_;
    std::vector<std::pair<std::string, std::string>> partnerParameters_;
};

class IAttributionClient {
public:
    virtual ~IAttributionClient() = default;
    virtual void TrackEvent(const AttributionEvent& event) = 0;
};

class AttributionClient final : public IAttributionClient {
public:
    explicit AttributionClient(std::shared_ptr<JournalWriter> journal) : journal_(std::move(journal)) {}
    void TrackEvent(const AttributionEvent& event) override;

private:
    std::shared_ptr<JournalWriter> journal_;
};

} // namespace platform::analytics
