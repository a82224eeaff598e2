#include "charting/ChartMaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "charting/ChartCheck.h"
#include "charting/ChartLimits.h"

namespace charting {
namespace {

constexpr int kTicksPerBeat = 96;
constexpr std::size_t kFewestBeats = 8;
constexpr double kSteadyShare = 0.6; // of the beats' gaps that keep the tempo
constexpr std::size_t kFirstFitBeats = 16; // the grid's first fit, over the song's first beats
constexpr double kFirstPullBeats = 4.0; // the onsets' first pull, over the grid's first beats
constexpr int kHardSlotsPerBeat = 12; // twelfths: the hard chart's sixteenths and eighth triplets
constexpr double kTripletMargin = 0.5; // of a twelfth: how much nearer a triplet is than the sixteenth to be taken
// beat lengths a tracker may lock onto instead of the song's, as ratios of the song's
constexpr double kOtherPulses[] = {4.0 / 5.0, 8.0 / 9.0, 9.0 / 10.0, 10.0 / 9.0, 9.0 / 8.0, 5.0 / 4.0};
constexpr double kOtherPulseWins = 1.5; // times the onsets the tracked tempo's grid puts on sixteenths
constexpr double kOnsetPull = 0.2; // of a sixteenth: an onset this near the grid pulls it
constexpr double kOnGridShare = 0.25; // of a beat: a tracked beat this near the grid is on it
constexpr int kLongestGapBeats = 16; // beats the tracker may lose at once, where the song rests
constexpr int kPeriodFromGaps = 4; // a tempo is looked for in gaps of up to this many beats
constexpr double kBeatSlack = 0.08; // of a beat: a tracked beat this near the grid lies on it
constexpr double kHeightWindow = 8; // rows each side over which the tone's range is taken
constexpr float kSameHeight = 1.0f; // semitones: a repeated hit's brightness wanders this much
constexpr float kMelodicRange = 3.0f; // semitones: a narrower range around a row is one sound repeated
constexpr float kLeap = 7.0f; // semitones: a leap moves two lanes
constexpr float kNoiseShare = 0.1f; // of the loudest onset near it: a weaker one is the codec's or the room's noise
constexpr float kWeakShare = 0.35f; // of the loudest onset near it: a weaker one off the beat may be a bomb
constexpr int kBombReach = 2 * kTicksPerBeat;
constexpr double kLoudestNear = 2.0; // seconds each side

// Least squares: time = first + period * index.
void FitLine(const std::vector<std::pair<double, double>>& points, double& first, double& period) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    const double d = n * sxx - sx * sx;
    if (n < 2 || std::abs(d) < 1e-12) return;
    period = (n * sxy - sx * sy) / d;
    first = (sy - period * sx) / n;
}

struct Density {
    double gap; // seconds between rows, at least
    float floor; // of the loudest onset within two seconds: weaker onsets are left out
};

Density DensityOf(ChartDifficulty difficulty) {
    switch (difficulty) {
    case ChartDifficulty::Easy: return {0.4, 0.3f};
    case ChartDifficulty::Medium: return {0.2, 0.15f};
    case ChartDifficulty::Hard: return {0.1, 0.0f};
    }
    return {0.1, 0.0f};
}

std::string NoteName(float height) {
    static constexpr std::array<const char*, 12> kNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int midi = std::clamp(static_cast<int>(std::lround(height)), 0, 127);
    return std::string(kNames[static_cast<std::size_t>(midi % 12)]) + std::to_string(midi / 12 - 1);
}

// Where a strength ranks among the song's onsets, 0 (weakest) to 1.
struct Ranks {
    std::vector<float> sorted;
    explicit Ranks(const std::vector<Onset>& onsets) {
        for (const Onset& o : onsets) sorted.push_back(o.strength);
        std::sort(sorted.begin(), sorted.end());
    }
    float Of(float strength) const {
        if (sorted.size() < 2) return 1.0f;
        const auto below = std::lower_bound(sorted.begin(), sorted.end(), strength) - sorted.begin();
        return static_cast<float>(below) / static_cast<float>(sorted.size() - 1);
    }
};

// Each row's lane from its height: placed within the range of the rows around it, held to the
// melody's direction (up goes right) one lane at a time (two for a leap), kept while the
// height stays near where the lane was taken, and never further from the row before than a
// hand steers in the time between them.
std::vector<int> HeightLanes(const std::vector<GridOnset>& rows, int bpm) {
    std::vector<int> lanes(rows.size(), 2);
    float anchor = rows.empty() ? 0.0f : rows[0].height; // the height at which the lane was last taken
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t from = static_cast<double>(i) >= kHeightWindow ? i - static_cast<std::size_t>(kHeightWindow) : 0;
        const std::size_t to = std::min(rows.size(), i + static_cast<std::size_t>(kHeightWindow) + 1);
        float lo = rows[i].height, hi = rows[i].height;
        for (std::size_t k = from; k < to; ++k) lo = std::min(lo, rows[k].height), hi = std::max(hi, rows[k].height);
        const int placed = hi - lo < kMelodicRange ? 2 : static_cast<int>(std::lround(4.0 * (rows[i].height - lo) / (hi - lo)));
        if (i == 0) {
            const int reach = SteerReach(rows[0].seconds, kHandLanesPerSecond);
            lanes[0] = std::clamp(placed, 2 - reach, 2 + reach);
            continue;
        }
        const int previous = lanes[i - 1];
        const float rise = rows[i].height - anchor;
        int lane = previous;
        if (std::abs(rise) > kSameHeight && hi - lo >= kMelodicRange) {
            const int most = std::abs(rise) > kLeap ? 2 : 1;
            lane = rise > 0 ? std::clamp(placed, previous + 1, previous + most) : std::clamp(placed, previous - most, previous - 1);
            anchor = rows[i].height;
        }
        const double seconds = static_cast<double>(rows[i].ticks - rows[i - 1].ticks) * 60.0 / (kTicksPerBeat * bpm);
        const int reach = SteerReach(seconds, kHandLanesPerSecond);
        lanes[i] = std::clamp(std::clamp(lane, previous - reach, previous + reach), 0, 4);
    }
    return lanes;
}

float LoudestNear(const std::vector<Onset>& onsets, double seconds) {
    auto it = std::lower_bound(onsets.begin(), onsets.end(), seconds - kLoudestNear,
                               [](const Onset& o, double t) { return o.seconds < t; });
    float loudest = 0.0f;
    for (; it != onsets.end() && it->seconds <= seconds + kLoudestNear; ++it) loudest = std::max(loudest, it->strength);
    return loudest;
}

// A weak place on the grid: off the beat, and at the easy step every other beat.
bool WeakSlot(int slot, ChartDifficulty difficulty) {
    return slot % (difficulty == ChartDifficulty::Hard ? kHardSlotsPerBeat : 2) != 0;
}

} // namespace

int ComplexityOf(ChartDifficulty difficulty) {
    switch (difficulty) {
    case ChartDifficulty::Easy: return 0;
    case ChartDifficulty::Medium: return 1;
    case ChartDifficulty::Hard: return 2;
    }
    return 0;
}

int StepTicks(ChartDifficulty difficulty) {
    switch (difficulty) {
    case ChartDifficulty::Easy: return kTicksPerBeat;
    case ChartDifficulty::Medium: return kTicksPerBeat / 2;
    case ChartDifficulty::Hard: return kTicksPerBeat / 4;
    }
    return kTicksPerBeat;
}

std::optional<BeatGrid> FindBeatGrid(const SongAnalysis& heard, std::string* why) {
    auto refuse = [&](const std::string& reason) -> std::optional<BeatGrid> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (heard.beats.size() < kFewestBeats) return refuse(std::to_string(heard.beats.size()) + " beats tracked");
    std::vector<double> gaps;
    for (std::size_t i = 1; i < heard.beats.size(); ++i) gaps.push_back(heard.beats[i] - heard.beats[i - 1]);
    // the tracker skips beats where the song rests: each gap is a whole number of beats
    auto beatsIn = [](double gap, double period) { return std::lround(gap / period); };
    auto fits = [&](double gap, double period) {
        const long n = beatsIn(gap, period);
        return n >= 1 && n <= kLongestGapBeats && std::abs(gap / period - static_cast<double>(n)) < kBeatSlack;
    };
    double period0 = 0.0;
    std::size_t bestFit = 0, bestSingles = 0;
    for (double gap : gaps)
        for (int n = 1; n <= kPeriodFromGaps; ++n) {
            const double period = gap / n;
            if (period < 0.25 || period > 1.5) continue;
            std::size_t fit = 0, singles = 0;
            for (double g : gaps)
                if (fits(g, period)) ++fit, singles += beatsIn(g, period) == 1;
            if (fit > bestFit || (fit == bestFit && singles > bestSingles)) period0 = period, bestFit = fit, bestSingles = singles;
        }
    if (period0 <= 0.0) return refuse("no two beats lie a tempo apart");
    if (static_cast<double>(bestFit) < kSteadyShare * static_cast<double>(gaps.size()))
        return refuse(std::to_string(bestFit) + " of " + std::to_string(gaps.size()) + " beats keep one tempo");

    // Two ways to number the tracked beats, the grid that puts more of them on it kept: by
    // counting the gaps between them (a rest miscounted shifts every beat after it), and by
    // growing the grid from the song's first beats, each beat numbered by the grid fitted so far
    // and the line fitted again over twice as many (an opening off the song's pulse misleads it).
    std::vector<std::pair<double, double>> points;
    auto onGrid = [&](std::size_t count, double first, double period) {
        points.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const double t = heard.beats[i];
            const double number = std::round((t - first) / period);
            if (std::abs(t - (first + period * number)) <= kOnGridShare * period) points.push_back({number, t});
        }
    };
    double countedFirst = heard.beats[0], countedPeriod = period0;
    {
        double index = 0;
        points.clear();
        points.push_back({0, heard.beats[0]});
        for (std::size_t i = 1; i < heard.beats.size(); ++i) {
            index += static_cast<double>(std::max(1L, beatsIn(gaps[i - 1], period0)));
            points.push_back({index, heard.beats[i]});
        }
        FitLine(points, countedFirst, countedPeriod);
        for (int pass = 0; pass < 2; ++pass) {
            onGrid(heard.beats.size(), countedFirst, countedPeriod);
            if (points.size() >= 2) FitLine(points, countedFirst, countedPeriod);
        }
    }
    double grownFirst = heard.beats[0], grownPeriod = period0;
    for (std::size_t reach = std::min(heard.beats.size(), kFirstFitBeats);; reach = std::min(heard.beats.size(), reach * 2)) {
        for (int pass = 0; pass < 2; ++pass) {
            onGrid(reach, grownFirst, grownPeriod);
            if (points.size() >= 2) FitLine(points, grownFirst, grownPeriod);
        }
        if (reach == heard.beats.size()) break;
    }
    onGrid(heard.beats.size(), countedFirst, countedPeriod);
    const std::size_t counted = points.size();
    onGrid(heard.beats.size(), grownFirst, grownPeriod);
    double first = grownFirst, period = grownPeriod;
    if (counted > points.size()) {
        first = countedFirst, period = countedPeriod;
        onGrid(heard.beats.size(), first, period);
    }
    if (points.size() < kFewestBeats) return refuse("too few beats lie on one grid");
    if (!(period > 0.0)) return refuse("the beats do not move on");

    // The tracker's beats come late or early by a good part of a sixteenth; the onsets are
    // sharper. Onsets near a sixteenth of the grid pull it onto them, over a stretch of the song
    // that doubles each time so that a grid a little slow or fast is mended before it is far off.
    auto onSixteenths = [&](double from, double beat) {
        std::size_t on = 0;
        for (const Onset& o : heard.onsets) {
            const double number = std::round((o.seconds - from) / (beat / 4.0));
            on += std::abs(o.seconds - (from + beat / 4.0 * number)) <= kOnsetPull * beat / 4.0;
        }
        return on;
    };
    auto pull = [&](double& from, double& beat) {
        double sixteenth = beat / 4.0, start = from;
        std::vector<std::pair<double, double>> near;
        const double last = heard.onsets.empty() ? 0.0 : heard.onsets.back().seconds;
        for (double reach = from + kFirstPullBeats * beat;; reach = from + 2.0 * (reach - from)) {
            for (int pass = 0; pass < 2; ++pass) {
                near.clear();
                for (const Onset& o : heard.onsets) {
                    if (o.seconds > reach) break;
                    const double number = std::round((o.seconds - start) / sixteenth);
                    if (std::abs(o.seconds - (start + sixteenth * number)) <= kOnsetPull * sixteenth) near.push_back({number, o.seconds});
                }
                if (near.size() < kFewestBeats) break;
                double f = start, p16 = sixteenth;
                FitLine(near, f, p16);
                if (!(p16 > 0.0) || std::abs(p16 / sixteenth - 1.0) > 0.02) break; // the onsets keep another pulse
                start = f, sixteenth = p16;
            }
            if (reach >= last) break;
        }
        // kept only when it puts more of the song's onsets on its sixteenths than the beats' grid
        if (onSixteenths(start, 4.0 * sixteenth) > onSixteenths(from, beat)) from = start, beat = 4.0 * sixteenth;
    };
    pull(first, period);
    // The tracker can lock onto a pulse a simple ratio away from the song's. Another tempo is
    // taken only when its grid puts far more of the onsets on sixteenths: by chance any grid
    // catches a good share of them.
    {
        std::size_t best = onSixteenths(first, period);
        const std::size_t base = best;
        double bestFirst = first, bestPeriod = period;
        for (double ratio : kOtherPulses) {
            double f = first, p = period * ratio;
            pull(f, p);
            const std::size_t on = onSixteenths(f, p);
            if (static_cast<double>(on) >= kOtherPulseWins * static_cast<double>(base) && on > best)
                best = on, bestFirst = f, bestPeriod = p;
        }
        first = bestFirst, period = bestPeriod;
    }

    BeatGrid grid;
    grid.beatsFitted = points.size();
    double bpm = 60.0 / period;
    while (bpm > 200.0) bpm /= 2.0;
    while (bpm < 60.0) bpm *= 2.0;
    grid.bpm = std::clamp(static_cast<int>(std::lround(bpm)), kMinBpm, kMaxBpm);
    grid.beatSeconds = 60.0 / bpm;
    // a tempo this close to a whole one drifts from it by less than 30 ms over the song
    const double wholeBeat = 60.0 / grid.bpm;
    if (std::abs(wholeBeat - grid.beatSeconds) * (heard.seconds / grid.beatSeconds) < 0.03) grid.beatSeconds = wholeBeat;
    grid.firstBeat = first - std::floor(first / grid.beatSeconds) * grid.beatSeconds;
    return grid;
}

std::vector<GridOnset> PlaceOnGrid(const SongAnalysis& heard, const BeatGrid& grid, ChartDifficulty difficulty) {
    // The hard chart's places are the sixteenths and the eighth triplets, counted in twelfths of
    // a beat: a swung or triplet line stays on its notes instead of a sixteenth away from them.
    const bool hard = difficulty == ChartDifficulty::Hard;
    const double step = hard ? grid.beatSeconds / kHardSlotsPerBeat : grid.beatSeconds * StepTicks(difficulty) / kTicksPerBeat;
    std::vector<GridOnset> placed;
    for (const Onset& o : heard.onsets) {
        const double at = (o.seconds - grid.firstBeat) / step;
        if (at < -0.5) continue;
        int slot = static_cast<int>(std::lround(at));
        if (hard) {
            const double sixteenth = 3.0 * std::round(at / 3.0), triplet = 4.0 * std::round(at / 4.0);
            // a sixteenth unless the triplet is clearly nearer
            slot = static_cast<int>(std::abs(at - triplet) + kTripletMargin < std::abs(at - sixteenth) ? triplet : sixteenth);
        }
        const double seconds = grid.firstBeat + slot * step;
        if (seconds > heard.seconds) continue;
        if (!placed.empty() && placed.back().slot >= slot) {
            if (o.strength > placed.back().strength) placed.back().strength = o.strength, placed.back().height = o.height;
            continue;
        }
        const int ticks = static_cast<int>(std::lround(seconds * grid.bpm * kTicksPerBeat / 60.0));
        placed.push_back({slot, ticks, seconds, o.strength, o.height});
    }
    return placed;
}

Chart MakeChart(const SongAnalysis& heard, const BeatGrid& grid, ChartDifficulty difficulty) {
    Chart chart;
    chart.difficulty = difficulty;
    chart.complexity = ComplexityOf(difficulty);
    chart.bpm = grid.bpm;
    const Ranks ranks(heard.onsets);
    const Density density = DensityOf(difficulty);

    // rows no nearer than the gap: of two too close, the stronger stays; onsets much weaker than
    // those around them may be bombs off the beat, and are left out on it
    std::vector<GridOnset> rows;
    std::vector<bool> maybeBomb;
    for (const GridOnset& g : PlaceOnGrid(heard, grid, difficulty)) {
        const float loudest = LoudestNear(heard.onsets, g.seconds);
        if (g.strength < kNoiseShare * loudest) continue;
        const bool weak = WeakSlot(g.slot, difficulty) && g.strength < kWeakShare * loudest;
        if (!weak && g.strength < density.floor * loudest) continue;
        if (!rows.empty() && g.seconds - rows.back().seconds < density.gap - 1e-9) {
            const bool roomAfterTheOneBefore = rows.size() < 2 || g.seconds - rows[rows.size() - 2].seconds >= density.gap - 1e-9;
            if (g.strength > rows.back().strength && roomAfterTheOneBefore) rows.back() = g, maybeBomb.back() = weak;
            continue;
        }
        rows.push_back(g);
        maybeBomb.push_back(weak);
    }
    // the song ends on a cube: weak onsets after the last strong one are left out
    while (!rows.empty() && maybeBomb.back()) rows.pop_back(), maybeBomb.pop_back();
    if (rows.empty()) return chart;
    std::vector<GridOnset> cubeRows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!maybeBomb[i]) cubeRows.push_back(rows[i]);
    const std::vector<int> lanes = HeightLanes(cubeRows, grid.bpm);

    auto noteOf = [&](const GridOnset& g, int lane, bool bomb) {
        NoteData note;
        note.name = NoteName(g.height);
        note.ticks = g.ticks;
        note.durationTicks = StepTicks(difficulty);
        const float rank = ranks.Of(g.strength);
        // the game reads above 0.5 as a cube: the onset's strength is kept within its half
        note.velocity = bomb ? 0.2f + 0.3f * rank : 0.55f + 0.45f * rank;
        note.midi = lane; // midi 0..4 are the track's lanes from the left, 2 the middle
        return note;
    };
    for (std::size_t i = 0; i < cubeRows.size(); ++i) chart.notes.push_back(noteOf(cubeRows[i], lanes[i], false));

    // a bomb two lanes from every cube within two beats and from the way between the rows around it
    std::size_t next = 0; // the first cube row after the bomb
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!maybeBomb[i]) continue;
        while (next < cubeRows.size() && cubeRows[next].ticks <= rows[i].ticks) ++next;
        if (next == cubeRows.size()) continue;
        const int before = next > 0 ? lanes[next - 1] : 2;
        const int after = lanes[next];
        std::optional<int> fair;
        for (int lane : {0, 4, 1, 3}) {
            if (lane > std::min(before, after) - 2 && lane < std::max(before, after) + 2) continue;
            bool clear = true;
            for (std::size_t k = next; k-- > 0 && rows[i].ticks - cubeRows[k].ticks <= kBombReach && clear;)
                clear = std::abs(lanes[k] - lane) >= 2;
            for (std::size_t k = next; k < cubeRows.size() && cubeRows[k].ticks - rows[i].ticks <= kBombReach && clear; ++k)
                clear = std::abs(lanes[k] - lane) >= 2;
            if (clear) {
                fair = lane;
                break;
            }
        }
        if (fair) chart.notes.push_back(noteOf(rows[i], *fair, true));
    }
    std::stable_sort(chart.notes.begin(), chart.notes.end(), [](const NoteData& a, const NoteData& b) {
        return a.ticks != b.ticks ? a.ticks < b.ticks : a.midi < b.midi;
    });
    return chart;
}

} // namespace charting
