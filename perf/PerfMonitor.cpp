/*
 * Adds up smoothed per-frame rates and, at the first Update past the window's end, raises their
 * mean.
 */
#include "perf/PerfMonitor.h"

#include "engine/Time.h"

namespace {
constexpr float kSmoothing = 0.1f;
constexpr int kOverlayTopPercent = 5;
} // namespace

void PerfMonitor::Restart() {
    fpss = 0.0f;
    count = 0;
    nextT = engine::Time::realtimeSinceStartup() + measureIntervalSec;
}

void PerfMonitor::Update() {
    deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * kSmoothing;
    if (deltaTime > 0.0f) {
        fpss += 1.0f / deltaTime;
        count += 1;
    }
    if (engine::Time::realtimeSinceStartup() >= nextT) {
        if (count > 0) {
            averageFPS = fpss / static_cast<float>(count);
            // Raised before Restart, so handlers still see the finished window's sum and count.
            OnMeasured.Raise(averageFPS);
        }
        // Timed from now, not from the old nextT, so a long stall isn't followed by several
        // overdue windows.
        Restart();
    }
}

PerfOverlay::Label PerfMonitor::OverlayLabel(int screenWidth, int screenHeight) const {
    PerfOverlay::Label label = PerfOverlay::MakeLabel(kOverlayTopPercent, screenWidth, screenHeight);
    PerfOverlay::AppendFixed(label, averageFPS, 1);
    label.Append(" afps");
    return label;
}
