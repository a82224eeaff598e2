#pragma once
// Adaptive quality: reacts to the window averages of the PerfMonitor on the same object.
//
// At creation (Awake) the stored settings are applied: post-processing off when
// "prefs_disable_pp" exists (any value), and the quality preset "prefs_quality_level" (or
// MaxQualityLevel on the first run). At Start it subscribes to the PerfMonitor of its object, if
// there is one (without one it never adapts). On each window average: below lowFpsThreshold
// (strictly) one step down, above hiFpsThreshold (strictly) one step up, otherwise nothing.
// A step down first switches post-processing off (stored as "prefs_disable_pp" = 1), and only
// when it is already off lowers the preset; a step up raises the preset up to MaxQualityLevel and
// never switches post-processing back on. Every change is stored and flushed at once.
//
// Presets are engine::render::QualitySettings' levels, 0 the cheapest (0 "Low" to 3 "Ultra").
// Post-processing is the PostProcessLayer and PostProcessVolume components of PPObjects; turning
// it on or off also sets QualitySettings' global post-processing switch, so that it stays off in
// every scene of the run once switched off (and the debug overlay says why).
//
// Set PPObjects in the scene builder: Awake runs once the scene is built. Main thread only.
//
// The static part (ApplyTargetFramerate, targetFrameRate, vSync) is the frame-rate setting the
// frame loop reads: vertical sync off, 60 frames per second, from start-up and each level scene.
#include <string_view>
#include <vector>

#include "content/Prefs.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "perf/PerfOverlay.h"

class PerfMonitor;

class PerfManager : public engine::Cloneable<PerfManager>, public PerfOverlay::Source {
public:
    static constexpr int TargetFrameRate = 60;
    // Vertical sync count 0, target frame rate 60.
    static void ApplyTargetFramerate();
    static int targetFrameRate(); // -1 until applied
    static bool vSync(); // true until applied

    // The preference keys (see Prefs.h): present = post-processing off; the stored preset index.
    static constexpr std::string_view PREFS_DISABLE_PP_B = Prefs::PREFS_DISABLE_PP_B;
    static constexpr std::string_view PREFS_QUALITY_LEVEL_I = Prefs::PREFS_QUALITY_LEVEL_I;

    bool debug = false; // draw "ql:…, bias: …, pp: …" top left (see PerfOverlay.h)
    int lowFpsThreshold = 25; // window average below which cost is reduced
    int hiFpsThreshold = 45; // window average above which quality is raised
    int MaxQualityLevel = 3; // highest preset used (at most the engine's last), also the first-run preset
    std::vector<engine::Ref<engine::GameObject>> PPObjects; // carry the post-processing layer and volume
    static auto References() { return std::tuple(&PerfManager::PPObjects); }

    // Enables or disables every post-processing layer and volume on every object of PPObjects.
    void EnablePostProcessing(bool ppEnabled);
    // True when an object of PPObjects has an enabled post-processing volume (layers don't count).
    bool IsPostprocessingEnabled() const;
    void DecreasePerformance();
    void IncreasePerformance();
    // One window average from the monitor.
    void MonitorOnMeasured(float afps);

    // The monitor subscribed to at Start; none when the object has none.
    PerfMonitor* monitor() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnEnable() override { PerfOverlay::Add(*this); }
    void OnDisable() override { PerfOverlay::Remove(*this); }

    bool OverlayShown() const override { return debug; }
    PerfOverlay::Label OverlayLabel(int screenWidth, int screenHeight) const override;

private:
    int HighestLevel() const; // MaxQualityLevel within the engine's presets

    // The subscription to the monitor's OnMeasured; a copy starts without one.
    struct MonitorLink {
        engine::Ref<PerfMonitor> monitor;
        engine::SubscriptionId id = 0;
        MonitorLink() = default;
        MonitorLink(const MonitorLink&) {}
        MonitorLink& operator=(const MonitorLink&) = delete;
    };
    MonitorLink _monitor;
};
