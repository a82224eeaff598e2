/*
 * Fans each game event out to up to five services, which callers read from a shared, immutable set
 * swapped under a mutex. General events go through SendEventNew to app-metrics, product-analytics,
 * app-events and attribution; SendEvent goes to game-analytics, product-analytics and, through
 * SendPredefinedEvent, to app-events and attribution. Level start, win and fail first take a
 * stored total, then send the general event, a progression event, a product-analytics level event
 * and a flushed app-metrics report. InstallServices has to come before StartServices, which works
 * on the installed set and whose dependency check opens product-analytics to the general events.
 */
#include "analytics/AnalyticsManager.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "analytics/AttributionEvents.h"
#include "content/Prefs.h"
#include "content/StoredCounter.h"
#include "diagnostics/DebugConsole.h"
#include "diagnostics/Log.h"
#include "engine/PlayerPrefs.h"
#include "diagnostics/Format.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

namespace pa = platform::analytics;
using Analytics::ParamsExt;

namespace {

// These names only label services in log messages here; no service is looked up by them.
constexpr std::string_view APP_METRICS = "app-metrics";
constexpr std::string_view PRODUCT_ANALYTICS = "product-analytics";
constexpr std::string_view APP_EVENTS = "app-events";
constexpr std::string_view ATTRIBUTION = "attribution";
constexpr std::string_view GAME_ANALYTICS = "game-analytics";

// Guards the pointer below, not the services behind it: it is held just long enough to copy or
// swap the pointer, so no service call runs under it.
std::mutex servicesMutex;
// Starts as an empty set rather than null, and InstallServices also stores a real object, so
// callers may dereference what Services() returns and need to test only the single clients in it.
std::shared_ptr<const pa::AnalyticsServices> installed = std::make_shared<pa::AnalyticsServices>();
// Tells a late dependency-check answer whether its services are still the installed ones.
std::atomic<std::uint64_t> generation{0};

// Runs one service call; whatever it throws ends up in the log, never in the game.
// The message is "Can't <action> the <service> service: <what went wrong>".
template <class Step, class... Args>
void Guarded(std::string_view service, Step&& step, std::string_view action, const Args&... args) {
    // Builds the text only after a failure. The action is filled in first and the result goes into
    // the sentence: "send event '{0}' to" with game_pause_touched gives "Can't send event
    // 'game_pause_touched' to the attribution service: ...".
    const auto report = [&](std::string_view what, const std::exception* ex) {
        Log::Error(AnalyticsManager::TAG,
                   Logging::Format("Can't {0} the {1} service: {2}", Logging::Format(action, args...), service, what), ex);
    };
    // The step runs before Guarded returns, which is why callers can capture locals by reference.
    // A callback that a service keeps for later runs outside this try block and needs a Guarded of
    // its own.
    try {
        step();
    } catch (const std::exception& ex) {
        report(ex.what(), &ex);
    } catch (...) {
        report("an error that is not an exception", nullptr);
    }
}

// Counters carry the value before this event: the first level start sends 1 and leaves 2.
int TakeTotal(std::string_view key) {
    const int total = StoredCounter::Read(key, 1);
    StoredCounter::Increment(key, 1);
    // Saved before any event goes out. The count moves on even when the services then fail or none
    // is installed, so totals number the plays, wins or fails and not the deliveries.
    engine::PlayerPrefs::Save();
    return total;
}

// Toward zero, as a whole number of seconds or percent; out-of-range values pin to the ends.
int Truncate(float value) {
    if (std::isnan(value)) return 0;
    // The bounds are tested before the cast because casting an out-of-range float to int is
    // undefined behaviour. 2147483648 is used since a float can't hold 2147483647 exactly; the
    // lower bound is itself a valid int, hence the strict comparison. So 45.6 gives 45, -0.5 gives
    // 0 and 3e9 gives 2147483647.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (value < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void SendProgression(const pa::AnalyticsServices& services, pa::ProgressionStatus status, const std::string& levelName) {
    if (!services.gameAnalytics) return;
    Guarded(
        GAME_ANALYTICS, [&] { services.gameAnalytics->SendProgressionEvent(status, levelName); },
        "send the progression event '{0} {1}' to", pa::ToString(status), levelName);
}

// The product-analytics level events go out whether or not the dependency check is done: the
// service refuses them until then, which is logged like any other failure.
void SendProductLevelEvent(const pa::AnalyticsServices& services, std::string_view event, const std::string& levelName,
                           std::optional<bool> success) {
    if (!services.productAnalytics) return;
    Guarded(
        PRODUCT_ANALYTICS,
        [&] {
            std::vector<pa::ProductAnalyticsParameter> parameters{
                {std::string(pa::IProductAnalyticsClient::PARAMETER_LEVEL_NAME), levelName}};
            // Level start passes no result, so the parameter is left out altogether; level end
            // passes true or false, and false is still sent because the test is on the optional
            // and not on its value.
            if (success) {
                parameters.push_back({std::string(pa::IProductAnalyticsClient::PARAMETER_SUCCESS),
                                      Logging::ToText(*success)});
            }
            services.productAnalytics->LogEvent(event, parameters);
        },
        "send event '{0}' to", event);
}

void ReportAndFlush(const pa::AnalyticsServices& services, std::string_view event, const AnalyticsManager::Params& params) {
    if (!services.appMetrics) return;
    Guarded(
        APP_METRICS,
        [&] {
            // Report and flush form one step: the flush pushes the event out of the buffer at
            // once, and if reporting throws, the flush is skipped and a single error is logged.
            services.appMetrics->ReportEvent(event, &params);
            services.appMetrics->FlushEventBuffer();
        },
        "send event '{0}' to", event);
}

void ActivateApp(const std::shared_ptr<pa::IAppEventsClient>& appEvents) {
    if (!appEvents) return;
    Guarded(
        APP_EVENTS,
        [&] {
            if (appEvents->IsInitialized()) {
                appEvents->ActivateApp();
                return;
            }
            // The callback holds the client weakly: a client that stored a callback owning itself
            // would never be destroyed. If the client is gone when initialisation ends, nothing is
            // activated.
            appEvents->Init([weak = std::weak_ptr<pa::IAppEventsClient>(appEvents)] {
                if (const auto client = weak.lock()) {
                    // Guarded again because the callback may run after the outer call has
                    // returned, where an exception would otherwise escape into the service's own
                    // code.
                    Guarded(
                        APP_EVENTS, [&] { client->ActivateApp(); }, "activate the app with");
                }
            });
        },
        "activate the app with");
}

} // namespace

void AnalyticsManager::InstallServices(pa::AnalyticsServices services) {
    // Built before the lock is taken, so the critical section only moves pointers.
    auto replacement = std::make_shared<const pa::AnalyticsServices>(std::move(services));
    std::shared_ptr<const pa::AnalyticsServices> previous;
    {
        std::lock_guard lock(servicesMutex);
        // The generation moves before the flag drops, so an old dependency-check answer that
        // compares generations after this point returns without raising the flag for the new
        // services.
        ++generation;
        analytics_ready.store(false);
        previous = std::exchange(installed, std::move(replacement));
    }
    // `previous` goes here, outside the lock: its journals write what they still hold.
}

// Hands out a shared snapshot: a caller keeps using the set it got even if another one is
// installed meanwhile, and the old set is destroyed only when its last holder lets go.
std::shared_ptr<const pa::AnalyticsServices> AnalyticsManager::Services() {
    std::lock_guard lock(servicesMutex);
    return installed;
}

// One client of the five is enough. An empty set installed on purpose therefore counts as none,
// and Awake replaces it with the local services.
bool AnalyticsManager::HasServices() {
    const auto services = Services();
    return services->appMetrics || services->productAnalytics || services->appEvents || services->attribution ||
           services->gameAnalytics;
}

void AnalyticsManager::FlushJournals() { Services()->FlushJournals(); }

void AnalyticsManager::StartServices() {
    const auto services = Services();
    ActivateApp(services->appEvents);
    if (services->gameAnalytics) {
        Guarded(
            GAME_ANALYTICS, [&] { services->gameAnalytics->Initialize(); }, "initialise");
    }
    if (const auto product = services->productAnalytics) {
        // Remembered so that the answer can be matched to this start: if the check began at
        // generation 1 and an install has since made it 2, the answer is dropped and can't mark
        // the newer client as ready.
        const std::uint64_t startedWith = generation.load();
        Guarded(
            PRODUCT_ANALYTICS,
            [&] {
                product->CheckDependencies([startedWith, weak = std::weak_ptr<pa::IProductAnalyticsClient>(product)](
                                               pa::DependencyStatus status) {
                    const auto client = weak.lock();
                    if (!client || generation.load() != startedWith) return; // other services took over
                    if (status != pa::DependencyStatus::Available) {
                        DebugConsole::WriteLine(Logging::Format(
                            "Can't use the product-analytics service: its dependency check ended with status '{0}'",
                            pa::ToString(status)));
                        return;
                    }
                    // A failure to set the log level is only logged, so the service still becomes
                    // ready on the next statement.
                    Guarded(
                        PRODUCT_ANALYTICS, [&] { client->SetLogLevel(pa::ProductLogLevel::Debug); },
                        "set the log level of");
                    analytics_ready.store(true);
                });
            },
            "check the dependencies of");
    }
}

// Repeats only the app activation; game-analytics initialisation and the dependency check belong
// to StartServices and are not run again on return to the foreground.
void AnalyticsManager::ResumeServices() { ActivateApp(Services()->appEvents); }

void AnalyticsManager::Awake() {
    if (!HasServices()) {
        InstallServices(pa::MakeLocalServices(pa::AnalyticsConfig::FromSettings(platform::Settings::Shipped()),
                                              platform::Paths::DataFolder()));
    }
    StartServices();
}

void AnalyticsManager::OnApplicationPause(bool paused) {
    if (!paused) ResumeServices();
}

void AnalyticsManager::OnApplicationQuit() { FlushJournals(); }

// Each service is tried in turn on its own terms: app-metrics gets the event unconditionally,
// while product-analytics waits for the dependency check. Events sent before that are not queued
// for it. Game-analytics is not on this path.
void AnalyticsManager::SendEventNew(std::string_view name, const Params* parameters) {
    Log::Debug(TAG, "Sending event '{0}' to analytics, with params: {1}", name, ParamsExt::ToPrettyString(parameters));
    const auto services = Services();
    if (services->appMetrics) {
        Guarded(
            APP_METRICS, [&] { services->appMetrics->ReportEvent(name, parameters); }, "send event '{0}' to", name);
    }
    if (analytics_ready.load() && services->productAnalytics) {
        Guarded(
            PRODUCT_ANALYTICS,
            [&] {
                if (const auto converted = ParamsExt::ToAnalyticsParams(parameters)) {
                    services->productAnalytics->LogEvent(name, *converted);
                } else {
                    services->productAnalytics->LogEvent(name);
                }
            },
            "send event '{0}' to", name);
    }
    if (services->appEvents) {
        Guarded(
            APP_EVENTS,
            [&] {
                // Until the app-events client is initialised the event is dropped for it without a
                // log line.
                if (services->appEvents->IsInitialized()) services->appEvents->LogAppEvent(name, std::nullopt, parameters);
            },
            "send event '{0}' to", name);
    }
    if (services->attribution) {
        Guarded(
            ATTRIBUTION,
            [&] {
                // A null parameter value makes the conversion throw, so attribution alone misses
                // the event; the error is logged and the services before it have already been
                // served.
                if (const auto event = ParamsExt::ToAttributionEvent(parameters, name)) {
                    services->attribution->TrackEvent(*event);
                }
            },
            "send event '{0}' to", name);
    }
}

void AnalyticsManager::SendEvent(std::string_view name, const Params& parameters) {
    const auto services = Services();
    if (services->gameAnalytics) {
        // Game-analytics gets just the prefixed name, such as "Game:LevelReplay", with value 0;
        // the parameters, and so the level name, are not passed to it.
        const std::string designEvent = "Game:" + std::string(name);
        Guarded(
            GAME_ANALYTICS, [&] { services->gameAnalytics->SendDesignEvent(designEvent, 0.0); },
            "send event '{0}' to", designEvent);
    }
    if (services->productAnalytics) {
        if (analytics_ready.load()) {
            Guarded(
                PRODUCT_ANALYTICS,
                [&] {
                    if (const auto converted = ParamsExt::ToAnalyticsParams(&parameters)) {
                        services->productAnalytics->LogEvent(name, *converted);
                    } else {
                        services->productAnalytics->LogEvent(name);
                    }
                },
                "send event '{0}' to", name);
        } else {
            Log::Debug(TAG, "Event '{0}' not sent to the product-analytics service: it is not ready yet", name);
        }
    }
    // Runs whatever the state of product-analytics, so app-events and attribution don't wait for
    // its dependency check.
    SendPredefinedEvent(name, parameters);
}

void AnalyticsManager::SendPredefinedEvent(std::string_view name, const Params& parameters) {
    const auto services = Services();
    if (services->appEvents) {
        Guarded(
            APP_EVENTS,
            [&] {
                if (services->appEvents->IsInitialized()) services->appEvents->LogAppEvent(name, std::nullopt, &parameters);
            },
            "send event '{0}' to", name);
    }
    if (services->attribution) {
        Guarded(
            ATTRIBUTION,
            [&] {
                pa::AttributionEvent event(Analytics::AttributionEvents::FromEventName(name));
                for (const auto& entry : parameters) {
                    // Throws on a null value before TrackEvent is reached, so an event with only
                    // part of its parameters is never sent.
                    event.AddPartnerParameter(entry.name, ParamsExt::RequireText(entry.name, entry.value));
                }
                services->attribution->TrackEvent(event);
            },
            "send event '{0}' to", name);
    }
}

std::string AnalyticsManager::GetLevelName(int levelId) { return Logging::Format("Level{0}", levelId); }

AnalyticsManager::Params AnalyticsManager::GetLevelParams(int levelId) {
    return ParamsBuilder().WithParam("LevelName", GetLevelName(levelId)).Build();
}

// The scene opening goes out as "LevelStart"; the start of play is a separate event,
// "game_level_started", sent by LevelStarted with its own counter.
void AnalyticsManager::LevelOpened(int levelId) { SendEvent("LevelStart", GetLevelParams(levelId)); }

void AnalyticsManager::LevelReplayed(int levelId) { SendEvent("LevelReplay", GetLevelParams(levelId)); }

void AnalyticsManager::LevelStarted(int levelId, float volume) {
    const int total = TakeTotal(Prefs::TOTAL_OPEN_I);
    SendEventNew("game_level_started", ParamsBuilder()
                                           .WithParam("track_id", levelId)
                                           .WithParam("sound_off", volume <= 0.1f ? 1 : 0)
                                           .WithParam("total", total)
                                           .Build());
    const auto services = Services();
    const std::string levelName = GetLevelName(levelId);
    SendProgression(*services, pa::ProgressionStatus::Start, levelName);
    SendProductLevelEvent(*services, pa::IProductAnalyticsClient::EVENT_LEVEL_START, levelName, std::nullopt);
    ReportAndFlush(*services, "level_start", ParamsBuilder().WithParam("level", levelId).Build());
    Log::Debug(TAG, "level_start, level: {0}", levelId);
}

void AnalyticsManager::LevelCompleted(int levelId, float seconds) {
    const int total = TakeTotal(Prefs::TOTAL_WIN_I);
    SendEventNew("game_level_completed",
                 ParamsBuilder().WithParam("track_id", levelId).WithParam("total", total).Build());
    const auto services = Services();
    const std::string levelName = GetLevelName(levelId);
    SendProgression(*services, pa::ProgressionStatus::Complete, levelName);
    SendProductLevelEvent(*services, pa::IProductAnalyticsClient::EVENT_LEVEL_END, levelName, true);
    ReportAndFlush(*services, "level_finish",
                   ParamsBuilder()
                       .WithParam("level", levelId)
                       .WithParam("result", "win")
                       .WithParam("time", Truncate(seconds))
                       .WithParam("progress", 100)
                       .Build());
}

void AnalyticsManager::LevelFailed(int levelId, float seconds, float progress) {
    const int total = TakeTotal(Prefs::TOTAL_FAIL_I);
    // Computed once so that both events below carry the same whole percent, cut and not rounded: a
    // progress of 0.456 gives 45.
    const int percent = Truncate(progress * 100.0f);
    SendEventNew("game_level_failed", ParamsBuilder()
                                          .WithParam("track_id", levelId)
                                          .WithParam("total", total)
                                          .WithParam("progress", percent)
                                          .Build());
    const auto services = Services();
    const std::string levelName = GetLevelName(levelId);
    SendProgression(*services, pa::ProgressionStatus::Fail, levelName);
    SendProductLevelEvent(*services, pa::IProductAnalyticsClient::EVENT_LEVEL_END, levelName, false);
    ReportAndFlush(*services, "level_finish",
                   ParamsBuilder()
                       .WithParam("level", levelId)
                       .WithParam("result", "lose")
                       .WithParam("time", Truncate(seconds))
                       .WithParam("progress", percent)
                       .Build());
}
