#pragma once
// The frame times behind the debug overlay: a smoothed reading and the frames of the last few
// seconds for its graph. Plain arithmetic, no graphics, so it runs in any test.
#include <array>
#include <cstddef>
#include <span>

namespace platform::debug {

class FrameTimeHistory {
public:
    // At 1000 frames a second the graph then still covers half a second.
    static constexpr std::size_t kCapacity = 512;

    explicit FrameTimeHistory(double spanSeconds = 4.0) : span_(spanSeconds) {}

    // One frame's real time, in seconds.
    void Add(double frameSeconds);

    // Exponentially smoothed frame time (factor 0.1), in seconds; 0 before the first frame.
    double smoothed() const { return smoothed_; }
    // The newest frames whose times add up to at most the span (always the latest one).
    std::size_t size() const { return count_; }
    double coveredSeconds() const { return sum_; }
    float slowestMilliseconds() const;

    // The kept frames in milliseconds, oldest first; valid until the next Add.
    std::span<const float> Milliseconds() const;

private:
    double span_;
    double smoothed_ = 0.0;
    double sum_ = 0.0;
    std::array<float, kCapacity> ms_{};
    std::array<double, kCapacity> seconds_{};
    std::size_t head_ = 0; // oldest kept frame
    std::size_t count_ = 0;
    mutable std::array<float, kCapacity> linear_{}; // the ring laid out for the graph
};

} // namespace platform::debug
