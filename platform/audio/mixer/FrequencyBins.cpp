/*
 * Takes N bins from 2N samples: the bin count sets the transform's length, and Compute keeps its
 * plan until another length is asked for.
 */
#include "platform/audio/mixer/FrequencyBins.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::mixer {

struct FrequencyBins::Plan {
    // A real transform of n samples yields n/2 + 1 values: 8 samples need room for 5.
    explicit Plan(int n) : size(n), cfg(kiss_fftr_alloc(n, 0, nullptr, nullptr)), out(static_cast<std::size_t>(n / 2 + 1)) {}
    ~Plan() { kiss_fftr_free(cfg); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    int size;
    kiss_fftr_cfg cfg;
    std::vector<kiss_fft_cpx> out;
};

FrequencyBins::FrequencyBins() = default;
FrequencyBins::~FrequencyBins() = default;

void FrequencyBins::Compute(std::span<const float> samples, std::span<float> bins) {
    // Zeroed first, so too few samples or a failed plan read as silence.
    std::fill(bins.begin(), bins.end(), 0.0f);
    const int n = static_cast<int>(bins.size() * 2);
    if (bins.empty() || samples.size() < bins.size() * 2) return;
    if (!plan_ || plan_->size != n) plan_ = std::make_unique<Plan>(n);
    if (!plan_->cfg) return;
    kiss_fftr(plan_->cfg, samples.data(), plan_->out.data());
    const float scale = 1.0f / static_cast<float>(n);
    // The last value, at Nyquist, is left out.
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const kiss_fft_cpx c = plan_->out[k];
        bins[k] = std::sqrt(c.r * c.r + c.i * c.i) * scale;
    }
}

} // namespace platform::mixer
