/*
 * Turns block stamps into a heard output frame. Measure reads only the stamps and the two
 * settings, so it can be called at will. Advance calls it, then moves heard_, the one value kept
 * between calls, so a second call in the same frame would add that frame's time twice.
 */
#include "platform/audio/mixer/SongClock.h"

#include <algorithm>
#include <cmath>

namespace platform::mixer {
namespace {
constexpr double kWindowSeconds = 0.25;
constexpr double kSlewShare = 0.2;
constexpr double kMaxSlewSeconds = 0.0005;
constexpr double kJumpSeconds = 0.030;
} // namespace

SongClock::SongClock(double outputRate, double latencyFrames) : rate_(outputRate), latency_(latencyFrames) {}

double SongClock::Measure(double now, std::span<const BlockStamp> stamps) const {
    if (stamps.empty()) return kNotStarted;
    const BlockStamp& latest = stamps.back();
    double best = kNotStarted;
    for (auto it = stamps.rbegin(); it != stamps.rend(); ++it) {
        const double elapsed = std::max(0.0, now - it->time);
        // The newest block is used however old it is, so a stalled device still gives a reading.
        if (elapsed > kWindowSeconds && it != stamps.rbegin()) break;
        best = std::max(best, static_cast<double>(it->firstFrame) - latency_ + elapsed * rate_);
    }
    return std::min(best, static_cast<double>(latest.firstFrame + latest.frames));
}

double SongClock::Advance(double frameSeconds, double now, std::span<const BlockStamp> stamps) {
    const double measured = Measure(now, stamps);
    if (measured == kNotStarted) return heard_;
    if (heard_ == kNotStarted) {
        heard_ = measured;
        return heard_;
    }
    const double predicted = heard_ + std::max(0.0, frameSeconds) * rate_;
    const double error = measured - predicted;
    double next = measured;
    if (std::abs(error) <= kJumpSeconds * rate_) {
        const double limit = kMaxSlewSeconds * rate_;
        // At 48000 Hz the limit is 24 frames: an error of 50 adds 10, an error of 500 would add
        // 100 and is cut to 24.
        next = predicted + std::clamp(error * kSlewShare, -limit, limit);
    }
    const double mixed = static_cast<double>(stamps.back().firstFrame + stamps.back().frames);
    // The slewed value can pass the mixed end even though the measurement is capped there, so the
    // cap is applied again.
    heard_ = std::max(heard_, std::min(next, mixed));
    return heard_;
}

} // namespace platform::mixer
