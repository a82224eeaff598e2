/*
 * Runs a timed logo sequence and a catalogue sync side by side as coroutines, asks the caches for
 * models, icons and covers meanwhile, and then opens one of two scenes. The timer alone decides
 * when to leave: the end of the sync just sets a flag. A stored consent preference decides which
 * scene opens.
 */
#include "frontend/IntroManager.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "ads/AdsManager.h"
#include "analytics/AnalyticsManager.h"
#include "caching/CacheManager.h"
#include "content/ConfigManager.h"
#include "content/JsonHandler.h"
#include "content/Prefs.h"
#include "content/Records.h"
#include "diagnostics/Log.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "perf/PerfManager.h"
#include "platform/audio/AudioSource.h"
#include "shop/BundleInfoExt.h"

void IntroManager::Awake() {
    PerfManager::ApplyTargetFramerate();
    StartCoroutine(SyncPresets(), "LoadDataFromServer");
    StartCoroutine(StartDelayed(IntroDelay), "StartDelayed");
}

void IntroManager::Start() {
    AnalyticsManager::SendEventNew("new_session");
    PrefetchBlades();
    PrefetchCovers();
}

engine::Routine IntroManager::SyncPresets() {
    // Named, not a temporary in the co_await (see engine/Routine.h).
    DownloadActionComplete noCallback;
    co_await JsonHandler::GetInstance().LoadDataFromServer(0, std::move(noCallback));
    syncDone_ = true;
}

engine::Routine IntroManager::StartDelayed(float delay) {
    // With a delay of 4.5 this first wait takes 0.5 s and the one after the logo the remaining 4
    // s, so the delay counts from the start of the routine.
    co_await engine::WaitForSeconds(kLogoDelay);
    // Sound, logo and animation are each optional: a missing one is skipped and the sequence still
    // reaches the next scene.
    if (platform::AudioSource* sound = Sound.Get()) sound->Play();
    if (engine::GameObject* logo = Logo.Get()) logo->SetActive(true);
    if (engine::GameObject* intro = Intro.Get())
        if (auto* animation = intro->GetComponent<engine::Animation>()) animation->Play();
    // A delay of the logo's own 0.5 s or less leaves at once.
    if (const float rest = delay - kLogoDelay; rest > 0.0f) co_await engine::WaitForSeconds(rest);
    // A preference never written reads as 0, so a first run goes to the consent scene.
    if (engine::PlayerPrefs::GetInt(Prefs::GDPR_APPLIED_I, 0) != 0) {
        AdsManager::SetConsentEnabled(true);
        OpenScene(kMainScene);
    } else {
        OpenScene(kConsentScene);
    }
}

void IntroManager::OpenScene(const char* name) {
    if (!engine::SceneManager::IsRegistered(name)) {
        Log::Error(TAG, std::string("Can't open scene '") + name + "': it is not registered");
        return;
    }
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Single);
}

void IntroManager::PrefetchBlades() {
    const auto& blades = ConfigManager::ConfigManager::GetInstance().GetConfig<BundleInfo>();
    for (const BundleInfo& blade : blades) {
        Caching::CacheManager::BundleCache().Load(BundleInfoExt::url(blade), blade.target, blade.version);
        Caching::CacheManager::TextureCache().Load(blade.icon, kBladeIconSize, kBladeIconSize);
    }
}

void IntroManager::PrefetchCovers() {
    const int levelId = engine::PlayerPrefs::GetInt(Prefs::LEVEL_ID_I, 0);
    const std::shared_ptr<const LevelData> level = JsonHandler::GetInstance().GetLevel(levelId);
    // With no level for the stored id there is no place in the list to start from, and no covers
    // are requested.
    if (!level) return;
    const std::shared_ptr<const Levels> data = JsonHandler::GetInstance().GetData();
    if (!data || data->levels.empty()) return;
    auto& covers = Caching::CacheManager::TextureCache();
    // Sets both the starting point and the limit. With a capacity of 30 and the selected level at
    // index 40, loading starts at 25; at index 5 the start would be -10 and is raised to 0.
    const int capacity = covers.Capacity();
    // Position in the list, not the level's id; stays 0 if the id isn't found. It is signed so
    // that the subtraction below can go under zero and be clamped instead of wrapping round.
    int index = 0;
    for (std::size_t i = 0; i < data->levels.size(); ++i)
        if (data->levels[i].id == level->id) {
            index = static_cast<int>(i);
            break;
        }
    // Half a cache of covers before the selected level, so the list scrolled back finds them.
    for (std::size_t i = static_cast<std::size_t>(std::max(0, index - capacity / 2)); i < data->levels.size(); ++i) {
        // A cache already full stops the loop before its first request; otherwise the count is
        // read again before each one.
        if (covers.Count() >= capacity) break;
        covers.Load(data->levels[i].cover, kCoverSize, kCoverSize);
    }
}
