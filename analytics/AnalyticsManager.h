#pragma once
// The one call for game events. Game code names an event and its parameters; the manager
// converts and forwards it to the five analytics services, and no service's failure ever
// reaches the game or stops the others: each service call is caught on its own and logged
// ("Can't send event 'x' to the attribution service: ...").
//
//   AnalyticsManager::SendEventNew("game_pause_touched",
//                                  AnalyticsManager::ParamsBuilder().WithParam("track_id", id).Build());
//
// Lifecycle of the component (all its operations are static, so the component only marks the
// start of the services and follows the application's foreground):
//   Awake                     installs the local services unless some are installed already,
//                             then starts them: activates the app with the app-events service
//                             (initialising it first when needed), initialises the
//                             game-analytics service and starts the product-analytics
//                             dependency check, whose success makes `analytics_ready` true
//   OnApplicationPause(false) activates the app again; going to the background does nothing
//   OnApplicationQuit         writes every buffered journal line
// Without any installed services (tests of other rooms, headless runs) events go nowhere.
//
// Threads: the operations are called on the main thread, and the advertising events also from
// the ad network's thread; the services are thread-safe and swapped atomically.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "analytics/ParamsExt.h"
#include "engine/Component.h"
#include "platform/analytics/AnalyticsServices.h"

class AnalyticsManager : public engine::Component {
public:
    static constexpr const char* TAG = "AnalyticsManager";

    using Params = Analytics::Params;

    // Parameters of one event, in the order given: a name with text, a 32-bit integer, a
    // boolean or null. A name given twice keeps its first value (logged).
    class ParamsBuilder {
    public:
        ParamsBuilder& WithParam(std::string name, platform::analytics::Value param) {
            _params.Add(std::move(name), std::move(param));
            return *this;
        }
        ParamsBuilder& WithParam(std::string name, std::nullptr_t) {
            return WithParam(std::move(name), platform::analytics::Value());
        }
        Params Build() const { return _params; }

    private:
        Params _params;
    };

    // The product-analytics service passed its dependency check; set once, possibly from the
    // service's own thread.
    static inline std::atomic<bool> analytics_ready{false};

    // The general event path; `parameters` may be null.
    static void SendEventNew(std::string_view name, const Params* parameters = nullptr);
    static void SendEventNew(std::string_view name, const Params& parameters) { SendEventNew(name, &parameters); }
    // The path of the level-opened and level-replayed events.
    static void SendEvent(std::string_view name, const Params& parameters);
    // Its second half: the app-events and attribution services.
    static void SendPredefinedEvent(std::string_view name, const Params& parameters);

    // A level scene opened.
    static void LevelOpened(int levelId);
    // Play of a level began; `volume` is the device volume, 0..1.
    static void LevelStarted(int levelId, float volume);
    // `seconds` since the level scene loaded.
    static void LevelCompleted(int levelId, float seconds);
    // `progress` is the share of the track covered, 0..1.
    static void LevelFailed(int levelId, float seconds, float progress);
    static void LevelReplayed(int levelId);

    // "Level12" for level 12.
    static std::string GetLevelName(int levelId);
    // {"LevelName": GetLevelName(levelId)}.
    static Params GetLevelParams(int levelId);

    // The services events go to. Installing forgets the readiness of the previous
    // product-analytics service; an empty set sends nowhere.
    static void InstallServices(platform::analytics::AnalyticsServices services);
    static std::shared_ptr<const platform::analytics::AnalyticsServices> Services();
    static bool HasServices();
    // The start-up steps and the return to the foreground, as the component runs them.
    static void StartServices();
    static void ResumeServices();
    // Writes every buffered journal line now.
    static void FlushJournals();

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};
