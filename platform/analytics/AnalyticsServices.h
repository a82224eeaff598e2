#pragma once
// The five analytics services the game reports to, and the local set the game runs with:
// each service's client keeps what it receives in its own journal under the data folder,
// "analytics/<service>.jsonl", and, when the settings turn the collector on, the journals'
// batches also go to the collector's outbox ("analytics/outbox").
//
// Settings read (platform/Settings.h), none of their values is in the code:
//   the services' keys (Settings::APP_METRICS_API_KEY and the others) name each service's
//   account in the collector's requests;
//   DEPENDENCY_STATUS_KEY: what the product-analytics dependency check finds, "available"
//   (the default), "missing", "outdated" or "disabled";
//   COLLECTOR_ENABLED_KEY (default off) and COLLECTOR_ADDRESS_KEY: the optional upload.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Settings.h"
#include "platform/analytics/AppEventsClient.h"
#include "platform/analytics/AppMetricsClient.h"
#include "platform/analytics/AttributionClient.h"
#include "platform/analytics/CollectorOutbox.h"
#include "platform/analytics/GameAnalyticsClient.h"
#include "platform/analytics/JournalWriter.h"
#include "platform/analytics/ProductAnalyticsClient.h"

namespace platform::analytics {

// Service names: the journals' file names and the collector's "service" field.
inline constexpr std::string_view APP_METRICS = "app_metrics";
inline constexpr std::string_view PRODUCT_ANALYTICS = "product_analytics";
inline constexpr std::string_view APP_EVENTS = "app_events";
inline constexpr std::string_view ATTRIBUTION = "attribution";
inline constexpr std::string_view GAME_ANALYTICS = "game_analytics";

inline constexpr std::string_view JOURNAL_FOLDER = "analytics";
inline constexpr std::string_view OUTBOX_FOLDER = "analytics/outbox";

inline constexpr std::string_view DEPENDENCY_STATUS_KEY = "analytics.product_analytics.dependency_status";
inline constexpr std::string_view COLLECTOR_ENABLED_KEY = "analytics.collector.enabled";
inline constexpr std::string_view COLLECTOR_ADDRESS_KEY = "analytics.collector.address";

struct AnalyticsConfig {
    static constexpr std::string_view TAG = "AnalyticsConfig";

    std::string appMetricsApiKey;
    std::string productAnalyticsAppId;
    std::string productAnalyticsApiKey;
    std::string appEventsAppId;
    std::string appEventsClientToken;
    std::string attributionAppToken;
    std::string gameAnalyticsGameKey;
    std::string gameAnalyticsSecretKey;
    DependencyStatus productAnalyticsDependencies = DependencyStatus::Available;
    bool collectorEnabled = false;
    std::string collectorAddress;

    // A dependency status the game does not know is logged and read as "missing".
    static AnalyticsConfig FromSettings(const Settings& settings);
};

struct AnalyticsServices {
    std::shared_ptr<IAppMetricsClient> appMetrics;
    std::shared_ptr<IProductAnalyticsClient> productAnalytics;
    std::shared_ptr<IAppEventsClient> appEvents;
    std::shared_ptr<IAttributionClient> attribution;
    std::shared_ptr<IGameAnalyticsClient> gameAnalytics;

    // The local files behind the clients (empty for clients a test brings), and the outbox.
    std::vector<std::shared_ptr<JournalWriter>> journals;
    std::shared_ptr<CollectorOutbox> outbox;

    // Writes every journal's buffer now, on the caller's thread.
    void FlushJournals() const;
};

// The local services, their journals in `dataFolder`. `sender` serves the collector when the
// settings turn it on (null: an HTTP POST through the game's client).
AnalyticsServices MakeLocalServices(const AnalyticsConfig& config, const std::filesystem::path& dataFolder,
                                    JournalWriter::Options journalOptions = {},
                                    std::shared_ptr<ICollectorSender> sender = nullptr,
                                    CollectorOutbox::Options outboxOptions = {});

} // namespace platform::analytics
