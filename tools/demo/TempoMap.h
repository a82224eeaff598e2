#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/demo/MidiFile.h"

namespace demo {

// File ticks to seconds through every tempo change (120 bpm before the first).
class TempoMap {
public:
    explicit TempoMap(const MidiFile& file);
    double Seconds(std::uint64_t tick) const;
    // Integer bpm of the tempo that lasts longest between the two ticks, and the share of that
    // time it lasts.
    int LongestBpm(std::uint64_t from, std::uint64_t to, double* share = nullptr) const;
    // tempo events after the song's first tempo
    int Changes() const;

private:
    struct Step {
        std::uint64_t tick;
        double seconds; // at `tick`
        std::uint32_t microsPerBeat;
        double secondsPerTick;
    };
    std::size_t StepAt(std::uint64_t tick) const;
    std::vector<Step> steps_;
};

} // namespace demo
