/*
 * Converts MIDI ticks to seconds through a list of steps, one for each stretch of constant tempo,
 * each storing the time already elapsed at its first tick. The constructor builds the list in one
 * pass, so the file's tempos must come in ascending tick order. The queries then find the step a
 * tick falls in and extend it linearly.
 */
#include "tools/demo/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/demo/DemoLevel.h"

namespace demo {

TempoMap::TempoMap(const MidiFile& file) {
    const double division = file.division > 0 ? file.division : kTicksPerBeat;
    // 500000 microseconds a beat is 120 bpm. This step at tick 0 also keeps the list from being
    // empty, which StepAt relies on.
    steps_.push_back({0, 0.0, 500000, 0.5 / division});
    for (const MidiTempo& tempo : file.tempos) {
        const double perTick = tempo.microsPerBeat / 1e6 / division;
        Step& last = steps_.back();
        if (tempo.tick == last.tick) { // the later of two tempos at one tick holds
            last.microsPerBeat = tempo.microsPerBeat;
            last.secondsPerTick = perTick;
            continue;
        }
        // At 480 ticks a beat, a tempo at tick 960 after the opening 120 bpm begins at 960 * 0.5 /
        // 480 = 1.0 s.
        const double seconds = last.seconds + static_cast<double>(tempo.tick - last.tick) * last.secondsPerTick;
        steps_.push_back({tempo.tick, seconds, tempo.microsPerBeat, perTick});
    }
}

std::size_t TempoMap::StepAt(std::uint64_t tick) const {
    // Finds the first step that begins after the tick; the one before it holds the tick. With
    // steps at 0 and 960, tick 959 gives index 0 and tick 960 gives index 1.
    auto after = std::upper_bound(steps_.begin(), steps_.end(), tick,
                                  [](std::uint64_t t, const Step& s) { return t < s.tick; });
    return static_cast<std::size_t>(after - steps_.begin()) - 1;
}

int TempoMap::Changes() const {
    // the 120 bpm assumed before a tempo event at tick 0 was never heard
    return static_cast<int>(steps_.size()) - (steps_.size() > 1 && steps_[1].tick == 0 ? 2 : 1);
}

double TempoMap::Seconds(std::uint64_t tick) const {
    const Step& step = steps_[StepAt(tick)];
    return step.seconds + static_cast<double>(tick - step.tick) * step.secondsPerTick;
}

int TempoMap::LongestBpm(std::uint64_t from, std::uint64_t to, double* share) const {
    auto bpmOf = [](const Step& s) { return static_cast<int>(std::lround(60e6 / s.microsPerBeat)); };
    if (share) *share = 1.0;
    if (to <= from) return bpmOf(steps_[StepAt(from)]); // a song of one instant has the tempo it starts in
    // Keyed by rounded bpm, so separate stretches of the same tempo add up. On a tie the slower
    // tempo wins, as the map ascends and the test below is strict.
    std::map<int, double> seconds;
    double total = 0.0;
    for (std::size_t i = StepAt(from); i < steps_.size() && steps_[i].tick < to; ++i) {
        const std::uint64_t begin = std::max(from, steps_[i].tick);
        const std::uint64_t end = i + 1 < steps_.size() ? std::min(to, steps_[i + 1].tick) : to;
        const double lasts = static_cast<double>(end - begin) * steps_[i].secondsPerTick;
        seconds[bpmOf(steps_[i])] += lasts;
        total += lasts;
    }
    int best = 120;
    double bestSeconds = -1.0;
    for (const auto& [bpm, s] : seconds)
        if (s > bestSeconds) best = bpm, bestSeconds = s;
    if (share && total > 0.0) *share = bestSeconds / total;
    return best;
}

} // namespace demo
