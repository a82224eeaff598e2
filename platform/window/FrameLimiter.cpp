/*
 * Turns frame start times into clamped time steps, and into waits that hold a steady schedule.
 * BeginFrame has to come before the matching WaitAfterFrame, since the first one sets the due
 * time.
 */
#include "platform/window/FrameLimiter.h"

#include <algorithm>

namespace platform::window {

void FrameLimiter::SetTarget(int framesPerSecond) {
    target_ = framesPerSecond > 0 ? framesPerSecond : 0;
    period_ = target_ > 0 ? 1.0 / target_ : 0.0;
}

double FrameLimiter::BeginFrame(double now) {
    if (!started_) {
        started_ = true;
        lastBegin_ = now;
        due_ = now;
        return period_ > 0.0 ? period_ : 1.0 / 60.0;
    }
    const double dt = std::clamp(now - lastBegin_, 0.0, kMaxDeltaTime);
    lastBegin_ = now;
    return dt;
}

double FrameLimiter::WaitAfterFrame(double now) {
    if (period_ <= 0.0) return 0.0;
    due_ += period_;
    // With a 10 ms period, being 5 ms late keeps the schedule and returns no wait, while 15 ms
    // late moves it to now.
    if (now - due_ > period_) due_ = now; // fell behind by more than a frame: start again from now
    return std::max(0.0, due_ - now);
}

} // namespace platform::window
