#include "platform/debug/FrameTimeHistory.h"

#include <algorithm>

namespace platform::debug {
namespace {
// Sums of many frame times drift by a few ulps; a frame is not dropped over that.
constexpr double kSlack = 1e-9;
} // namespace

void FrameTimeHistory::Add(double frameSeconds) {
    frameSeconds = std::max(frameSeconds, 0.0);
    // Seeded with the first frame so the first readings are not wild.
    smoothed_ = count_ == 0 ? frameSeconds : smoothed_ + (frameSeconds - smoothed_) * 0.1;

    if (count_ == kCapacity) {
        sum_ -= seconds_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }
    const std::size_t slot = (head_ + count_) % kCapacity;
    seconds_[slot] = frameSeconds;
    ms_[slot] = static_cast<float>(frameSeconds * 1000.0);
    sum_ += frameSeconds;
    ++count_;
    while (count_ > 1 && sum_ > span_ + kSlack) {
        sum_ -= seconds_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }
}

float FrameTimeHistory::slowestMilliseconds() const {
    float slowest = 0.0f;
    for (std::size_t i = 0; i < count_; ++i) slowest = std::max(slowest, ms_[(head_ + i) % kCapacity]);
    return slowest;
}

std::span<const float> FrameTimeHistory::Milliseconds() const {
    for (std::size_t i = 0; i < count_; ++i) linear_[i] = ms_[(head_ + i) % kCapacity];
    return {linear_.data(), count_};
}

} // namespace platform::debug
