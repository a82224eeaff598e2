#pragma once
// The song clock: which output frame the player is hearing at the start of an engine frame.
// Every voice position the track reads comes from it (see MixingBackend), so it must be
// exact over a whole song, smooth from frame to frame, and never run backwards.
//
// Method:
//   1. Counting. The mixing thread stamps every device block with the output frame it starts
//      at and the time its callback ran (BlockStamp). Frames are counted, never timed, so the
//      clock cannot drift from what the device has taken.
//   2. Latency. When a callback runs, the device is just starting on the frames that were
//      handed over `latencyFrames` earlier (by default one device buffer: the one it plays
//      while we fill the next). So at time t after a block stamped (first, time) the ear is
//      at first - latency + (t - time) × rate. It can never be past the last frame mixed.
//   3. Measuring. A callback can run late but never early: lateness only makes that estimate
//      read behind. Of the blocks of the last quarter second, the one giving the largest
//      estimate is the one that ran closest to its due time, so the measurement is the
//      largest estimate over that window (capped as above).
//   4. Interpolating. Between callbacks, and between the measurement's small steps, the
//      clock moves on by the engine frame's own duration (BeginFrame's seconds): frame-rate
//      jitter then moves song time by exactly the frame time, as the track expects.
//   5. Staying on time. The difference between the measurement and the interpolated clock is
//      taken out a fifth at a time, at most 0.5 ms of song time per frame, so the clock
//      follows the device without drifting and a frame's step never differs from the frame
//      time by more than that. A gap of over 30 ms (the first block, a stalled device or
//      frame) is not slewed: the clock jumps ahead to the measurement, or holds still while
//      the measurement is behind.
//   6. It never goes backwards: a reading below the last one holds the last one.
//
// Main thread only; no allocation.
#include <cstdint>
#include <limits>
#include <span>

#include "platform/audio/mixer/Mixer.h"

namespace platform::mixer {

class SongClock {
public:
    static constexpr double kNotStarted = -std::numeric_limits<double>::infinity();

    SongClock(double outputRate, double latencyFrames);

    void SetLatency(double frames) { latency_ = frames; }
    double latency() const { return latency_; }

    // Once per engine frame: `frameSeconds` is the frame's unscaled duration, `now` the time
    // on the clock the blocks were stamped with, `stamps` the latest blocks, oldest first.
    // Returns the output frame being heard, or kNotStarted before the first block.
    double Advance(double frameSeconds, double now, std::span<const BlockStamp> stamps);

    double heardFrame() const { return heard_; }

    // The device's estimate alone (steps 1-3), without the frame clock.
    double Measure(double now, std::span<const BlockStamp> stamps) const;

private:
    double rate_;
    double latency_;
    double heard_ = kNotStarted;
};

} // namespace platform::mixer
