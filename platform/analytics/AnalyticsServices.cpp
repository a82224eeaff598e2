/*
 * Turns the settings into an analytics configuration and builds the local services from it. The
 * outbox comes first, if the collector is on and has an address; then each client gets a journal
 * that holds the same outbox. The journals are also kept in one list, so that FlushJournals can
 * reach them without going through the clients.
 */
#include "platform/analytics/AnalyticsServices.h"

#include "diagnostics/Log.h"

namespace platform::analytics {

AnalyticsConfig AnalyticsConfig::FromSettings(const Settings& settings) {
    AnalyticsConfig config;
    config.appMetricsApiKey = settings.GetString(Settings::APP_METRICS_API_KEY);
    config.productAnalyticsAppId = settings.GetString(Settings::PRODUCT_ANALYTICS_APP_ID);
    config.productAnalyticsApiKey = settings.GetString(Settings::PRODUCT_ANALYTICS_API_KEY);
    config.appEventsAppId = settings.GetString(Settings::APP_EVENTS_APP_ID);
    config.appEventsClientToken = settings.GetString(Settings::APP_EVENTS_CLIENT_TOKEN);
    config.attributionAppToken = settings.GetString(Settings::ATTRIBUTION_APP_TOKEN);
    config.gameAnalyticsGameKey = settings.GetString(Settings::GAME_ANALYTICS_GAME_KEY);
    config.gameAnalyticsSecretKey = settings.GetString(Settings::GAME_ANALYTICS_SECRET_KEY);
    // An absent setting keeps the default, Available. One that is present but can't be read
    // becomes Missing instead, so a mistyped status doesn't pass for a working dependency.
    if (settings.Has(DEPENDENCY_STATUS_KEY)) {
        const std::string status = settings.GetString(DEPENDENCY_STATUS_KEY);
        if (const auto known = ParseDependencyStatus(status)) {
            config.productAnalyticsDependencies = *known;
        } else {
            Log::Error(TAG, Logging::Format("Can't read setting '{0}': '{1}' is not a dependency status; taken as missing",
                                            DEPENDENCY_STATUS_KEY, status));
            config.productAnalyticsDependencies = DependencyStatus::Missing;
        }
    }
    config.collectorEnabled = settings.GetBool(COLLECTOR_ENABLED_KEY, false);
    config.collectorAddress = settings.GetString(COLLECTOR_ADDRESS_KEY);
    return config;
}

void AnalyticsServices::FlushJournals() const {
    // The result of each flush is dropped so that one failing journal doesn't keep the later ones
    // from being written.
    for (const auto& journal : journals) static_cast<void>(journal->Flush()); // a journal that can't write logs it once
}

AnalyticsServices MakeLocalServices(const AnalyticsConfig& config, const std::filesystem::path& dataFolder,
                                    JournalWriter::Options journalOptions, std::shared_ptr<ICollectorSender> sender,
                                    CollectorOutbox::Options outboxOptions) {
    AnalyticsServices services;
    if (config.collectorEnabled) {
        // Without an address the outbox stays null, and the services are still built with journals
        // that only write locally.
        if (config.collectorAddress.empty()) {
            Log::Error(AnalyticsConfig::TAG, Logging::Format("Can't send analytics to the collector: setting '{0}' is empty",
                                                             COLLECTOR_ADDRESS_KEY));
        } else {
            // The map uses the same service names as the journals below, because
            // CollectorOutbox::Enqueue finds the key by service name.
            const std::map<std::string, std::string> keys{
                {std::string(APP_METRICS), config.appMetricsApiKey},
                {std::string(PRODUCT_ANALYTICS), config.productAnalyticsApiKey},
                {std::string(APP_EVENTS), config.appEventsClientToken},
                {std::string(ATTRIBUTION), config.attributionAppToken},
                {std::string(GAME_ANALYTICS), config.gameAnalyticsGameKey},
            };
            for (const auto& [service, key] : keys) {
                // A missing key is logged but stops nothing: the outbox is still created, and that
                // service's batches carry an empty "key".
                if (key.empty()) {
                    Log::Error(AnalyticsConfig::TAG,
                               Logging::Format("Can't name the {0} account to the collector: its key is not in the settings",
                                               service));
                }
            }
            services.outbox = std::make_shared<CollectorOutbox>(dataFolder / OUTBOX_FOLDER, config.collectorAddress, keys,
                                                                std::move(sender), outboxOptions);
        }
    }
    // Must run after the outbox is settled, since the writer gets the value services.outbox has at
    // the moment of the call. The writer is shared between the list and the client that receives
    // it, so call this once per service: a second call would add another writer on the same file.
    const auto journal = [&](std::string_view service) {
        auto writer = std::make_shared<JournalWriter>(
            std::string(service), dataFolder / JOURNAL_FOLDER / (std::string(service) + ".jsonl"), journalOptions,
            services.outbox);
        services.journals.push_back(writer);
        return writer;
    };
    services.appMetrics = std::make_shared<AppMetricsClient>(journal(APP_METRICS));
    services.productAnalytics =
        std::make_shared<ProductAnalyticsClient>(journal(PRODUCT_ANALYTICS), config.productAnalyticsDependencies);
    services.appEvents = std::make_shared<AppEventsClient>(journal(APP_EVENTS));
    services.attribution = std::make_shared<AttributionClient>(journal(ATTRIBUTION));
    services.gameAnalytics = std::make_shared<GameAnalyticsClient>(journal(GAME_ANALYTICS));
    return services;
}

} // namespace platform::analytics
