#include "platform/audio/mixer/LowPass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::mixer {
namespace {
constexpr int kUpdateFrames = 32;
constexpr float kGlideSeconds = 0.015f;
constexpr float kMinCutoff = 10.0f;
} // namespace

LowPass::LowPass(float sampleRate) : sampleRate_(sampleRate) {}

void LowPass::SetCutoff(float hz) {
    if (!(hz > kMinCutoff)) hz = kMinCutoff;
    target_ = hz;
}

void LowPass::ResetTo(float hz) {
    SetCutoff(hz);
    current_ = target_;
    open_ = current_ >= kOpenCutoff;
    untilUpdate_ = 0;
    s1_[0] = s1_[1] = s2_[0] = s2_[1] = 0.0f;
    if (!open_) UpdateCoefficients();
}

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
        if (untilUpdate_ <= 0) {
            untilUpdate_ = kUpdateFrames;
            if (current_ != target_) {
                const float k = 1.0f - std::exp(-static_cast<float>(kUpdateFrames) / (kGlideSeconds * sampleRate_));
                const float logNow = std::log(current_);
                const float logTarget = std::log(target_);
                float next = std::exp(logNow + (logTarget - logNow) * k);
                if (std::abs(next - target_) <= target_ * 0.002f) next = target_;
                current_ = next;
            }
            const bool shouldOpen = current_ >= kOpenCutoff;
            if (!shouldOpen) {
                UpdateCoefficients();
                if (open_) {
                    // Settled on the last input: y = x at DC.
                    for (int c = 0; c < 2; ++c) {
                        s2_[c] = (b2_ - a2_) * last_[c];
                        s1_[c] = (b1_ - a1_) * last_[c] + s2_[c];
                    }
                }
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
                float s1 = s1_[c];
                float s2 = s2_[c];
                for (int f = 0; f < n; ++f) {
                    const float x = p[2 * f + c];
                    const float y = b0_ * x + s1;
                    s1 = b1_ * x - a1_ * y + s2;
                    s2 = b2_ * x - a2_ * y;
                    p[2 * f + c] = y;
                }
                // Denormals would cost far more than the filter itself once the sound fades.
                s1_[c] = std::abs(s1) < 1e-20f ? 0.0f : s1;
                s2_[c] = std::abs(s2) < 1e-20f ? 0.0f : s2;
            }
        }
        i += n;
        untilUpdate_ -= n;
    }
}

} // namespace platform::mixer
