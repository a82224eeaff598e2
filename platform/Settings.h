#pragma once
// Settings supplied with the build: server hosts, the ad-mediation key and ad units, the
// analytics services' keys and event tokens, the store listing and the web site. They come
// from the text file "settings.ini" in the content folder, never from the code; the
// environment variable PLEXA_SETTINGS may name another file in its place.
//
// File format: one "key = value" per line; blanks around key and value are ignored, and a
// value may be put in double quotes to keep blanks at its ends. Lines whose first non-blank
// character is '#' are comments ('#' later in a line is part of the value). A line without
// '=', with an empty or badly formed key, or with a key the game does not know is logged
// ("Can't use line N of <file>: ...") and skipped; the rest of the file still counts. When a
// key comes twice the later line wins.
//
// A Settings object is read-only after loading, so it may be shared between threads.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Settings {
public:
    static constexpr std::string_view TAG = "Settings";
    static constexpr std::string_view FILE_NAME = "settings.ini";
    // Names a settings file read in place of the content folder's: the test suites point every
    // server at a port nothing listens on with it, whatever runs on this machine.
    static constexpr std::string_view FILE_VARIABLE = "PLEXA_SETTINGS";

    // Content servers: the CDN for the level catalogue and songs, the content server for
    // blade model packages; both are scheme and host (and port), no trailing slash.
    static constexpr std::string_view CDN_HOST = "server.cdn_host";
    static constexpr std::string_view CONTENT_HOST = "server.content_host";
    // Downloads: seconds to connect, and seconds without a byte before a transfer is dropped.
    static constexpr std::string_view HTTP_CONNECT_TIMEOUT = "http.connect_timeout_seconds";
    static constexpr std::string_view HTTP_STALL_TIMEOUT = "http.stall_timeout_seconds";
    // Real seconds that a level may wait at its start for a song that is not on the device.
    static constexpr std::string_view SONG_DEADLINE = "level.song_deadline_seconds";
    // Archives: the most one may extract, in MiB in all and as a multiple of its own size.
    static constexpr std::string_view ARCHIVE_MAX_EXTRACTED_MIB = "archive.max_extracted_mib";
    static constexpr std::string_view ARCHIVE_MAX_RATIO = "archive.max_ratio";
    // Images: the most pixels (width times height) a cover or icon, and a model's texture, may have.
    static constexpr std::string_view IMAGE_MAX_COVER_PIXELS = "image.max_cover_pixels";
    static constexpr std::string_view IMAGE_MAX_MODEL_TEXTURE_PIXELS = "image.max_model_texture_pixels";
    // The maker's web site, home of the "/terms" and "/privacy-policy" pages.
    static constexpr std::string_view WEB_SITE_HOST = "web.site_host";
    // Advertising
    static constexpr std::string_view AD_MEDIATION_KEY = "ads.mediation_key";
    static constexpr std::string_view AD_UNIT_INTERSTITIAL = "ads.unit.interstitial";
    static constexpr std::string_view AD_UNIT_REWARDED = "ads.unit.rewarded";
    static constexpr std::string_view AD_UNIT_BANNER = "ads.unit.banner";
    // Analytics services
    static constexpr std::string_view APP_METRICS_API_KEY = "analytics.app_metrics.api_key";
    static constexpr std::string_view PRODUCT_ANALYTICS_APP_ID = "analytics.product_analytics.app_id";
    static constexpr std::string_view PRODUCT_ANALYTICS_API_KEY = "analytics.product_analytics.api_key";
    static constexpr std::string_view APP_EVENTS_APP_ID = "analytics.app_events.app_id";
    static constexpr std::string_view APP_EVENTS_CLIENT_TOKEN = "analytics.app_events.client_token";
    static constexpr std::string_view ATTRIBUTION_APP_TOKEN = "analytics.attribution.app_token";
    static constexpr std::string_view GAME_ANALYTICS_GAME_KEY = "analytics.game_analytics.game_key";
    static constexpr std::string_view GAME_ANALYTICS_SECRET_KEY = "analytics.game_analytics.secret_key";
    // The product-analytics client's dependency check (available|missing|outdated|disabled),
    // and the optional collector that the analytics journals are uploaded to.
    static constexpr std::string_view PRODUCT_ANALYTICS_DEPENDENCY_STATUS = "analytics.product_analytics.dependency_status";
    static constexpr std::string_view ANALYTICS_COLLECTOR_ENABLED = "analytics.collector.enabled";
    static constexpr std::string_view ANALYTICS_COLLECTOR_ADDRESS = "analytics.collector.address";
    // The attribution service's event token of an event: this prefix followed by the event
    // name, e.g. "analytics.attribution.token.game_level_started".
    static constexpr std::string_view ATTRIBUTION_EVENT_TOKEN_PREFIX = "analytics.attribution.token.";
    // The local ad network's behaviour (load delay, fill rate, failure codes, ...): keys under
    // this prefix, read by the ad network itself.
    static constexpr std::string_view AD_NETWORK_PREFIX = "ads.network.";
    // The game's listing in the store, for the rating popup.
    static constexpr std::string_view STORE_LISTING_ID = "store.listing_id";

    // Every fixed key; keys under ATTRIBUTION_EVENT_TOKEN_PREFIX are known too.
    static constexpr std::array<std::string_view, 26> KEYS{
        CDN_HOST,
        CONTENT_HOST,
        HTTP_CONNECT_TIMEOUT,
        HTTP_STALL_TIMEOUT,
        SONG_DEADLINE,
        ARCHIVE_MAX_EXTRACTED_MIB,
        ARCHIVE_MAX_RATIO,
        IMAGE_MAX_COVER_PIXELS,
        IMAGE_MAX_MODEL_TEXTURE_PIXELS,
        WEB_SITE_HOST,
        AD_MEDIATION_KEY,
        AD_UNIT_INTERSTITIAL,
        AD_UNIT_REWARDED,
        AD_UNIT_BANNER,
        APP_METRICS_API_KEY,
        PRODUCT_ANALYTICS_APP_ID,
        PRODUCT_ANALYTICS_API_KEY,
        APP_EVENTS_APP_ID,
        APP_EVENTS_CLIENT_TOKEN,
        ATTRIBUTION_APP_TOKEN,
        GAME_ANALYTICS_GAME_KEY,
        GAME_ANALYTICS_SECRET_KEY,
        PRODUCT_ANALYTICS_DEPENDENCY_STATUS,
        ANALYTICS_COLLECTOR_ENABLED,
        ANALYTICS_COLLECTOR_ADDRESS,
        STORE_LISTING_ID,
    };

    static bool IsKnownKey(std::string_view key);

    // Reads settings from `text`; `source` names it in log lines.
    static Settings Parse(std::string_view text, std::string_view source);

    // Reads the file; nothing (logged) when it can't be read.
    [[nodiscard]] static std::optional<Settings> Load(const std::filesystem::path& file);

    // The file Shipped() reads: the one PLEXA_SETTINGS names, else the content folder's.
    static std::filesystem::path ShippedFile();

    // The build's settings, read from ShippedFile() on first use (after the command line has
    // set the folders); empty when the file can't be read.
    static const Settings& Shipped();

    bool Has(std::string_view key) const;
    std::size_t Count() const { return values_.size(); }

    // Typed reads; `defaultValue` when the key is absent, or (logged) when its value is not
    // of the type: whole numbers for int, decimal numbers for float, true/false, yes/no,
    // on/off or 1/0 for bool.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;

    // The attribution token of `eventName`, empty when none is set.
    std::string AttributionEventToken(std::string_view eventName) const;

private:
    const std::string* Find(std::string_view key) const;

    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace platform
