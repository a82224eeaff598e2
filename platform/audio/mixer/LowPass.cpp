/*
 * Runs a recursive low-pass over interleaved stereo, in place. SetCutoff only moves the target;
 * Process cuts the block into stretches of at most 16 frames, and between them moves the current
 * cut-off, decides whether the filter is in the path and renews the coefficients. ResetTo skips
 * the glide and forgets the signal's history.
 */
#include "platform/audio/mixer/LowPass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::mixer {
namespace {
constexpr int kUpdateFrames = 16;
constexpr float kGlideSeconds = 0.015f;
constexpr float kMinCutoff = 10.0f;
} // namespace

LowPass::LowPass(float sampleRate) : sampleRate_(sampleRate) {}

void LowPass::SetCutoff(float hz) {
    if (std::isnan(hz)) hz = kOpenCutoff;
    // Zero and negative values land here too; the floor keeps the logarithm in Process finite.
    if (!(hz > kMinCutoff)) hz = kMinCutoff;
    target_ = hz;
}

void LowPass::ResetTo(float hz) {
    SetCutoff(hz);
    current_ = target_;
    open_ = current_ >= kOpenCutoff;
    // Makes the next Process update at once instead of finishing the old countdown.
    untilUpdate_ = 0;
    for (int c = 0; c < 2; ++c) x1_[c] = x2_[c] = y1_[c] = y2_[c] = 0.0f;
    if (!open_) UpdateCoefficients();
}

// Dividing by a0 here spares Process that term. At 44.1 kHz the cap below is 21609 Hz.
void LowPass::UpdateCoefficients() {
    // Close to Nyquist the section is unstable; the glide only passes through there on its
    // way out of the path.
    const float fc = std::min(current_, sampleRate_ * 0.49f);
    const double w = 2.0 * std::numbers::pi * fc / sampleRate_;
    const double alpha = std::sin(w) / std::numbers::sqrt2; // sin(w) / 2Q with Q = 1/sqrt(2)
    const double cosw = std::cos(w);
    const double a0 = 1.0 + alpha;
    b0_ = static_cast<float>((1.0 - cosw) / 2.0 / a0);
    b1_ = static_cast<float>((1.0 - cosw) / a0);
    b2_ = b0_;
    a1_ = static_cast<float>(-2.0 * cosw / a0);
    a2_ = static_cast<float>((1.0 - alpha) / a0);
}

void LowPass::Process(float* stereo, int frames) {
    int i = 0;
    while (i < frames) {
        // The countdown outlives the call: after a block of 10 frames, the next one updates 6
        // frames in, so the glide's speed does not depend on block size.
        if (untilUpdate_ <= 0) {
            untilUpdate_ = kUpdateFrames;
            if (current_ != target_) {
                // The share of the remaining log distance covered per update: at 48 kHz, 1 -
                // exp(-16/720), about 2.2%.
                const float k = 1.0f - std::exp(-static_cast<float>(kUpdateFrames) / (kGlideSeconds * sampleRate_));
                const float logNow = std::log(current_);
                const float logTarget = std::log(target_);
                float next = std::exp(logNow + (logTarget - logNow) * k);
                // The approach alone would never arrive; within 0.2% (2 Hz at 1000 Hz) it snaps.
                if (std::abs(next - target_) <= target_ * 0.002f) next = target_;
                current_ = next;
            }
            const bool shouldOpen = current_ >= kOpenCutoff;
            if (!shouldOpen) {
                UpdateCoefficients();
                // The section passes a constant unchanged, so equal past inputs and outputs are
                // its state of rest.
                if (open_)
                    for (int c = 0; c < 2; ++c) x1_[c] = x2_[c] = y1_[c] = y2_[c] = last_[c];
            }
            open_ = shouldOpen;
        }
        const int n = std::min(frames - i, untilUpdate_);
        float* p = stereo + 2 * i;
        if (open_) {
            if (n > 0) {
                last_[0] = p[2 * (n - 1)];
                last_[1] = p[2 * (n - 1) + 1];
            }
        } else {
            for (int c = 0; c < 2; ++c) {
                float x1 = x1_[c], x2 = x2_[c], y1 = y1_[c], y2 = y2_[c];
                for (int f = 0; f < n; ++f) {
                    const float x = p[2 * f + c];
                    const float y = b0_ * x + b1_ * x1 + b2_ * x2 - a1_ * y1 - a2_ * y2;
                    x2 = x1;
                    x1 = x;
                    y2 = y1;
                    y1 = y;
                    p[2 * f + c] = y;
                }
                // Denormals would cost far more than the filter itself once the sound fades.
                auto flush = [](float v) { return std::abs(v) < 1e-20f ? 0.0f : v; };
                x1_[c] = x1;
                x2_[c] = x2;
                y1_[c] = flush(y1);
                y2_[c] = flush(y2);
            }
        }
        i += n;
        untilUpdate_ -= n;
    }
}

} // namespace platform::mixer
