#pragma once
// Magnitude spectrum of a block of samples: rectangular window, real FFT, each bin's
// magnitude divided by the block length, so a full-scale sine centred on a bin reads 0.5.
//
// Main thread; the FFT plan is made when the block length changes and kept.
#include <memory>
#include <span>
#include <vector>

namespace platform::mixer {

class FrequencyBins {
public:
    FrequencyBins();
    ~FrequencyBins();
    FrequencyBins(const FrequencyBins&) = delete;
    FrequencyBins& operator=(const FrequencyBins&) = delete;

    // `samples` holds 2 × bins.size() values; bins[k] gets the magnitude of bin k.
    void Compute(std::span<const float> samples, std::span<float> bins);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

} // namespace platform::mixer
