#include "app/Startup.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "ads/AdsManager.h"
#include "analytics/AnalyticsManager.h"
#include "caching/CacheManager.h"
#include "content/ConfigManager.h"
#include "content/ContentPaths.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "content/Records.h"
#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "perf/PerfManager.h"
#include "platform/FileSystem.h"
#include "platform/Settings.h"
#include "tasks/TaskManager.h"

namespace app {
namespace {
constexpr const char* TAG = "Startup";
constexpr const char* kBladePackagePath = "/shared/files/ashenvolt/bundles/android/weapons/";

// Runs the presets refresh as a routine of its own object, as the intro screen does.
class StartupSequence : public engine::Component {
public:
    bool refreshDone = false;

    void Start() override {
        PerfManager::ApplyTargetFramerate();
        StartCoroutine(Refresh(), "LoadDataFromServer");
        AnalyticsManager::SendEventNew("new_session");
        PrefetchBlades();
        PrefetchCovers();
    }

private:
    // With the level list's completion: a new catalogue queues the check of every level's
    // song, so the songs the package lacks are downloaded before the level opens.
    engine::Routine Refresh() {
        // Named, not a temporary in the co_await (see engine/Routine.h).
        DownloadActionComplete onRefreshed = [](bool received) {
            if (!received) return;
            JsonHandler::CheckLevels(JsonHandler::GetInstance().GetData());
            PrefetchCovers(); // the cards of new levels will want theirs
        };
        co_await JsonHandler::GetInstance().LoadDataFromServer(0, std::move(onRefreshed));
        refreshDone = true;
    }

    static void PrefetchBlades() {
        const std::string host =
            platform::Settings::Shipped().GetString(platform::Settings::CONTENT_HOST, "");
        const auto& blades = ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>();
        for (const BundleInfo& blade : blades) {
            Caching::CacheManager::BundleCache().Load(host + kBladePackagePath + blade.name, blade.target, blade.version);
            Caching::CacheManager::TextureCache().Load(blade.icon, 360, 360);
        }
    }

    static void PrefetchCovers() {
        const int levelId = engine::PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0);
        const auto level = JsonHandler::GetInstance().GetLevel(levelId);
        const auto data = JsonHandler::GetInstance().GetData();
        if (!level || !data || data->levels.empty()) return;
        auto& covers = Caching::CacheManager::TextureCache();
        const int capacity = covers.Capacity();
        int index = 0;
        for (std::size_t i = 0; i < data->levels.size(); ++i)
            if (data->levels[i].id == level->id) {
                index = static_cast<int>(i);
                break;
            }
        for (std::size_t i = static_cast<std::size_t>(std::max(0, index - capacity / 2)); i < data->levels.size(); ++i) {
            if (covers.Count() >= capacity) break;
            covers.Load(data->levels[i].cover, 225, 225);
        }
    }
};

// Nothing runs now; what still waits is held back by its policy (offline, a retry's delay).
bool QueueIdle() {
    for (const auto* executor : TaskManager::TaskManager::GetInstance().Executors())
        if (executor->IsRunning()) return false;
    return true;
}

constexpr int kIdleFrames = 10; // a task that can start starts within a frame or two

} // namespace

StartupReport RunStartup(engine::Engine& engine, float dt, double limitSeconds) {
    // Before anything downloads: what a stopped run left half written goes, what a running one writes stays.
    const int stale = platform::FileSystem::RemoveStaleTemporaries(ContentPaths::DataFolder(),
                                                                   platform::FileSystem::ProcessStart());
    if (stale > 0) Log::Debug(TAG, "Removed {0} temporary files of an earlier run", stale);
    TaskManager::TaskManager::GetInstance();
    engine::GameObject& ads = engine::GameObject::Create("AdsManager");
    ads.AddComponent<AdsManager>();
    engine::GameObject& analytics = engine::GameObject::Create("AnalyticsManager");
    engine::DontDestroyOnLoad(analytics);
    analytics.AddComponent<AnalyticsManager>();
    engine::GameObject& intro = engine::GameObject::Create("Startup");
    engine::DontDestroyOnLoad(intro);
    auto& sequence = intro.AddComponent<StartupSequence>();

    StartupReport report;
    const auto began = std::chrono::steady_clock::now();
    int idle = 0;
    while (true) {
        engine.Step(dt);
        ++report.frames;
        idle = sequence.refreshDone && QueueIdle() ? idle + 1 : 0;
        if (idle >= kIdleFrames) {
            report.finished = true;
            break;
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() > limitSeconds) break;
    }
    Log::Debug(TAG, report.finished ? "Start-up work done in {0} frames" : "Start-up work still running after {0} frames; the level opens",
               report.frames);
    return report;
}

} // namespace app
