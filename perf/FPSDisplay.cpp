/*
 * Averages the frame time from Update to Update and, when the overlay asks, prints it as
 * milliseconds with its reciprocal as the rate.
 */
#include "perf/FPSDisplay.h"

#include <limits>

#include "engine/Time.h"

namespace {
constexpr float kSmoothing = 0.1f;
constexpr int kOverlayTopPercent = 3;
} // namespace

// Closes a tenth of the gap: from 0, steady 0.020 s frames give 0.002, then 0.0038.
void FPSDisplay::Update() { deltaTime += (engine::Time::unscaledDeltaTime() - deltaTime) * kSmoothing; }

PerfOverlay::Label FPSDisplay::OverlayLabel(int screenWidth, int screenHeight) const {
    PerfOverlay::Label label = PerfOverlay::MakeLabel(kOverlayTopPercent, screenWidth, screenHeight);
    // As C# divides floats: 1 / 0 is infinity.
    const float fps = deltaTime != 0.0f ? 1.0f / deltaTime : std::numeric_limits<float>::infinity();
    PerfOverlay::AppendFixed(label, deltaTime * 1000.0f, 1);
    label.Append(" ms (");
    PerfOverlay::AppendFixed(label, fps, 0);
    label.Append(" fps)");
    return label;
}
