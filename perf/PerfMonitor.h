#pragma once
// Measures the frame rate over back-to-back windows of real time (5 s by default) and reports
// each window's average through OnMeasured; PerfManager on the same object reacts to it.
//
// Every frame the unscaled frame time is smoothed (deltaTime += (dt - deltaTime) × 0.1, from 0,
// so the first frames of a run give very high rates) and 1 / deltaTime is added to the window's
// sum. When real time reaches the window's end, the average of those per-frame rates becomes
// averageFPS and is raised, and a new window begins. Real and unscaled time keep running at time
// scale 0, so a pause is measured like play. A frame whose smoothed time is still 0 (only zero
// frame times so far) gives no sample.
//
// Lifecycle: the first window begins at Start (and again at each Restart). Main thread only; the
// event is raised from Update.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Event.h"
#include "perf/PerfOverlay.h"

class PerfMonitor : public engine::Cloneable<PerfMonitor>, public PerfOverlay::Source {
public:
    bool debug = false; // draw "{afps} afps" top left (see PerfOverlay.h)
    float measureIntervalSec = 5.0f; // length of a window, seconds of real time
    float deltaTime = 0.0f; // smoothed frame time, seconds
    float averageFPS = 0.0f; // the average of the last completed window
    float fpss = 0.0f; // sum of the current window's per-frame rates
    std::int64_t count = 0; // samples in the current window
    float nextT = 0.0f; // real time at which the current window ends

    engine::Event<float> OnMeasured; // the window average, at the end of each window

    // Starts a new window now: the sum and count cleared, the end a full interval away.
    void Restart();

    void Start() override { Restart(); }
    void Update() override;
    void OnEnable() override { PerfOverlay::Add(*this); }
    void OnDisable() override { PerfOverlay::Remove(*this); }

    // The overlay line: "{averageFPS:0.0} afps" at 5% of the screen height, while `debug`.
    bool OverlayShown() const override { return debug; }
    PerfOverlay::Label OverlayLabel(int screenWidth, int screenHeight) const override;
};
