/*
 * Trades picture quality for speed: a window average from the monitor leads to at most one step,
 * and the new state goes to the preferences, from which the next Awake starts. Whether
 * post-processing is on isn't kept in a field but read back from the components, and that answer
 * decides whether a step down turns it off or lowers the preset. The frame-rate setting is
 * separate from this and shared by the whole process.
 */
#include "perf/PerfManager.h"

#include <algorithm>
#include <atomic>

#include "content/Prefs.h"
#include "engine/PlayerPrefs.h"
#include "engine/render/RenderSettings.h"
#include "perf/PerfMonitor.h"

namespace {
// Each value can be read from another thread without a data race, but the two are stored one after
// the other: a reader in between sees vertical sync off with the rate still at -1.
std::atomic<int> g_targetFrameRate{-1};
std::atomic<bool> g_vSync{true};

constexpr int kOverlayTopPercent = 7;

using engine::render::PostProcessLayer;
using engine::render::PostProcessVolume;
using engine::render::QualitySettings;
} // namespace

void PerfManager::ApplyTargetFramerate() {
    g_vSync = false;
    g_targetFrameRate = TargetFrameRate;
}

int PerfManager::targetFrameRate() { return g_targetFrameRate; }
bool PerfManager::vSync() { return g_vSync; }

// ---------------------------------------------------------------------------------------------
// Lifecycle

void PerfManager::Awake() {
    if (engine::PlayerPrefs::HasKey(Prefs::PREFS_DISABLE_PP_B)) EnablePostProcessing(false);
    QualitySettings::SetQualityLevel(engine::PlayerPrefs::GetInt(Prefs::PREFS_QUALITY_LEVEL_I, MaxQualityLevel));
}

void PerfManager::Start() {
    PerfMonitor* monitor = GetComponent<PerfMonitor>();
    if (!monitor) return;
    _monitor.monitor = monitor;
    // The handler captures this, so the subscription must not outlive the component; OnDestroy
    // needs both the monitor and the id to end it.
    _monitor.id = monitor->OnMeasured.Subscribe([this](float afps) { MonitorOnMeasured(afps); });
}

void PerfManager::OnDestroy() {
    // A monitor destroyed first took its subscriptions with it.
    if (PerfMonitor* monitor = _monitor.monitor.Get()) monitor->OnMeasured.Unsubscribe(_monitor.id);
    _monitor.monitor.Reset();
    _monitor.id = 0;
}

PerfMonitor* PerfManager::monitor() const { return _monitor.monitor.Get(); }

// ---------------------------------------------------------------------------------------------
// Post-processing

void PerfManager::EnablePostProcessing(bool ppEnabled) {
    for (const auto& ref : PPObjects) {
        engine::GameObject* object = ref.Get();
        if (!object) continue;
        // By index, without a list of its own: enabling a component doesn't add or remove any.
        const auto& components = object->components();
        for (std::size_t i = 0; i < components.size(); ++i) {
            engine::Component* c = components[i].get();
            if (!c->IsAlive()) continue; // destroyed, not yet removed
            if (dynamic_cast<PostProcessLayer*>(c) || dynamic_cast<PostProcessVolume*>(c)) c->SetEnabled(ppEnabled);
        }
    }
    QualitySettings::SetPostProcessingEnabled(ppEnabled);
}

// With no live, enabled volume this is false, so a slow window then lowers the preset straight
// away.
bool PerfManager::IsPostprocessingEnabled() const {
    for (const auto& ref : PPObjects) {
        const engine::GameObject* object = ref.Get();
        if (!object) continue;
        for (const auto& component : object->components()) {
            if (!component->IsAlive() || !component->enabled()) continue;
            if (dynamic_cast<const PostProcessVolume*>(component.get())) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Adapting

int PerfManager::HighestLevel() const { return std::clamp(MaxQualityLevel, 0, QualitySettings::kLevelCount - 1); }

// With the default 25 and 45, an average of 24.9 steps down, 45.1 steps up, and 25 to 45 inclusive
// changes nothing.
void PerfManager::MonitorOnMeasured(float afps) {
    if (afps < static_cast<float>(lowFpsThreshold)) {
        DecreasePerformance();
    } else if (afps > static_cast<float>(hiFpsThreshold)) {
        IncreasePerformance();
    }
}

// From preset 3 with post-processing on, four slow windows in a row give post-processing off, then
// presets 2, 1 and 0. A fifth returns before anything is stored.
void PerfManager::DecreasePerformance() {
    if (IsPostprocessingEnabled()) {
        EnablePostProcessing(false);
        engine::PlayerPrefs::SetInt(Prefs::PREFS_DISABLE_PP_B, 1);
    } else {
        if (QualitySettings::GetQualityLevel() <= 0) return;
        QualitySettings::DecreaseLevel();
        engine::PlayerPrefs::SetInt(Prefs::PREFS_QUALITY_LEVEL_I, QualitySettings::GetQualityLevel());
    }
    engine::PlayerPrefs::Save();
}

void PerfManager::IncreasePerformance() {
    // A current preset already above MaxQualityLevel is left as it is, neither raised nor pulled
    // down.
    if (QualitySettings::GetQualityLevel() >= HighestLevel()) return;
    QualitySettings::IncreaseLevel();
    engine::PlayerPrefs::SetInt(Prefs::PREFS_QUALITY_LEVEL_I, QualitySettings::GetQualityLevel());
    engine::PlayerPrefs::Save();
}

// ---------------------------------------------------------------------------------------------
// Overlay

PerfOverlay::Label PerfManager::OverlayLabel(int screenWidth, int screenHeight) const {
    PerfOverlay::Label label = PerfOverlay::MakeLabel(kOverlayTopPercent, screenWidth, screenHeight);
    label.Append("ql:%d, ", QualitySettings::GetQualityLevel());
    label.Append("bias: ");
    PerfOverlay::AppendShortest(label, QualitySettings::lodBias());
    label.Append(", pp: %s", IsPostprocessingEnabled() ? "enabled" : "disabled");
    return label;
}
