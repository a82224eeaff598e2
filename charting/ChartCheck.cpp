/*
 * Judges a chart by arithmetic on ticks and lanes and returns what it finds as text. CheckChart
 * groups cubes into rows, then tests their width, the move from row to row, and each bomb against
 * nearby cubes and the path between rows. CheckLevel first rules out a bad tempo and a chart with
 * nothing playable, then compares the notes with the song's length and the visible depth, and
 * folds CheckChart's findings into one non-fatal entry.
 */
#include "charting/ChartCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "content/Defaults.h"
#include "charting/ChartLimits.h"

namespace {

constexpr int kTicksPerBeat = 96;

struct Row {
    int ticks;
    std::vector<int> lanes;
};

bool IsCube(const NoteData& note) { return note.velocity > 0.5f; }
int Lane(const NoteData& note) { return note.midi - 2; }

// At 120 bpm, 96 ticks last 96 * 60 / (96 * 120) = 0.5 s. A tempo of 0 would divide by zero, so
// callers check the range first.
double Seconds(int ticks, int bpm) {
    return static_cast<double>(ticks) * 60.0 / (static_cast<double>(kTicksPerBeat) * bpm);
}

std::pair<int, int> Span(const std::vector<int>& a, const std::vector<int>& b) {
    // The first lane on the track replaces both sentinels. Two empty lists would return 99 and
    // -99, so at least one must hold a lane.
    int lo = 99, hi = -99;
    for (int l : a) lo = std::min(lo, l), hi = std::max(hi, l);
    for (int l : b) lo = std::min(lo, l), hi = std::max(hi, l);
    return {lo, hi};
}

int DistanceToSpan(int lane, std::pair<int, int> span) {
    if (lane < span.first) return span.first - lane;
    if (lane > span.second) return lane - span.second;
    return 0;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

int SteerReach(double seconds, double lanesPerSecond) {
    // 0.1 s at 30 lanes a second gives 1 + 3 = 4. The 1e-9 keeps a product that rounding left just
    // under a whole number from losing a lane; negative time counts as none.
    return 1 + static_cast<int>(std::floor(std::max(seconds, 0.0) * lanesPerSecond + 1e-9));
}

std::vector<std::string> CheckChart(const LevelData& level) {
    std::vector<std::string> problems;
    auto where = [](const NoteData& n) { return "note at tick " + std::to_string(n.ticks) + " lane " + std::to_string(Lane(n)); };
    if (level.notes.empty()) return {"no notes"};

    std::vector<Row> rows; // cube rows
    int previousTicks = -1;
    for (const NoteData& n : level.notes) {
        if (n.midi < 0 || n.midi > 4) problems.push_back(where(n) + ": off the track");
        if (n.ticks < previousTicks) problems.push_back(where(n) + ": out of order");
        previousTicks = n.ticks;
        if (!IsCube(n)) continue;
        // Cubes share a row when they follow one another at the same tick; bombs were skipped
        // above and do not split it. A row gets its first lane right after it is made, so none
        // stays empty.
        if (rows.empty() || rows.back().ticks != n.ticks) rows.push_back({n.ticks, {}});
        rows.back().lanes.push_back(Lane(n));
    }
    if (!IsCube(level.notes.back())) problems.push_back("the last note is a bomb");
    for (const Row& row : rows) {
        const auto [lo, hi] = Span(row.lanes, {});
        if (hi - lo > 2) problems.push_back("cube row at tick " + std::to_string(row.ticks) + " is too wide to catch");
    }
    // A tempo the game refuses gives no seconds between rows; CheckLevel says so.
    if (level.bpm >= charting::kMinBpm && level.bpm <= charting::kMaxBpm) {
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto [lo, hi] = Span(rows[i].lanes, {});
            const auto [fromLo, fromHi] = Span(rows[i - 1].lanes, {});
            // the avatar catches a row from its middle: it moves from one row's middle to the next's
            const double moved = std::abs((lo + hi) * 0.5 - (fromLo + fromHi) * 0.5);
            // For example, 24 ticks at 200 bpm are 0.075 s, which allows 1 + 2 = 3 lanes, so a
            // move from lane -2 to lane 2 is reported.
            const double seconds = Seconds(rows[i].ticks - rows[i - 1].ticks, level.bpm);
            if (moved > SteerReach(seconds) + 1e-9)
                problems.push_back("cube row at tick " + std::to_string(rows[i].ticks) + " lies " + Fixed(moved, 1) +
                                   " lanes from the row before, too far to steer in " + Fixed(seconds, 2) + " s");
        }
    }
    // Stands in as the row before for bombs ahead of the first cube row; only its lanes are read.
    const Row start{-1, {0}}; // the avatar starts in the middle
    for (const NoteData& n : level.notes) {
        if (IsCube(n)) continue;
        for (const NoteData& c : level.notes)
            if (IsCube(c) && std::abs(c.ticks - n.ticks) <= 2 * kTicksPerBeat && std::abs(Lane(c) - Lane(n)) < 2)
                problems.push_back("bomb " + where(n) + ": next to the cube " + where(c));
        const Row* before = &start;
        const Row* after = nullptr;
        for (const Row& row : rows) {
            // A row on the bomb's own tick counts as the one after it.
            if (row.ticks < n.ticks) before = &row;
            else if (!after) after = &row;
        }
        if (!after) continue; // past the last row, the avatar holds still
        // Between cubes in lanes -1 and 0, a bomb in lane 1 is 1 away and reported, while one in
        // lane 2 is fair.
        if (LanesFromTheWay(Lane(n), before->lanes, after->lanes) < 2)
            problems.push_back("bomb " + where(n) + ": in the way between two cube rows");
    }
    return problems;
}

int LanesFromTheWay(int lane, const std::vector<int>& before, const std::vector<int>& after) {
    return DistanceToSpan(lane, Span(before, after));
}

std::vector<ChartProblem> CheckLevel(const LevelData& level, std::optional<double> songSeconds, double renderDepth) {
    std::vector<ChartProblem> problems;
    // Comes first and returns alone, because the checks below divide by the tempo to get seconds.
    if (level.bpm < charting::kMinBpm || level.bpm > charting::kMaxBpm) {
        problems.push_back({true, "its tempo of " + std::to_string(level.bpm) + " bpm is outside " +
                                      std::to_string(charting::kMinBpm) + ".." + std::to_string(charting::kMaxBpm)});
        return problems;
    }
    std::size_t offTrack = 0, early = 0, cubes = 0;
    for (const NoteData& n : level.notes) {
        // A note goes into one count at most: one before the start is not also off the track, and
        // only cubes that pass both tests are counted.
        if (n.ticks < 0) ++early;
        else if (n.midi < charting::kFirstLaneMidi || n.midi > charting::kLastLaneMidi) ++offTrack;
        else cubes += IsCube(n);
    }
    // Also true for an empty list (0 == 0), so notes.back() below is reached only when there is a
    // note.
    if (offTrack + early == level.notes.size()) return {{true, "nothing lies on the track's five lanes"}};
    if (offTrack) problems.push_back({true, Plural(offTrack, "note lies", "notes lie") + " off the track's five lanes"});
    if (early) problems.push_back({true, Plural(early, "note comes", "notes come") + " before the song's start"});
    if (cubes == 0) problems.push_back({true, "every note is a bomb: nothing to catch"});

    const double lastSeconds = Seconds(level.notes.back().ticks, level.bpm);
    if (songSeconds) {
        std::size_t late = 0;
        for (const NoteData& n : level.notes) late += Seconds(n.ticks, level.bpm) > *songSeconds;
        if (late)
            problems.push_back({true, Plural(late, "note comes", "notes come") + " after the song ends at " + Fixed(*songSeconds, 2) +
                                          " s (the last at " + Fixed(lastSeconds, 2) + " s)"});
        else if (*songSeconds - lastSeconds > 15.0)
            problems.push_back({false, "the song goes on " + Fixed(*songSeconds - lastSeconds, 1) + " s after the last note"});
    }

    const double depth = renderDepth > 0 ? renderDepth : Defaults::LEVEL_RENDER_DEPTH;
    // A depth of 40 at a speed of 12, for instance, would give 40 * 24 / 12 = 80 ticks.
    const double depthTicks = depth * 24.0 / Defaults::LEVEL_SPEED; // a note's z is its ticks over 24 / speed
    std::size_t rests = 0;
    std::string first;
    // Gaps are taken between neighbours of either kind, so a bomb also ends a rest; the time
    // before the first note is not measured.
    for (std::size_t i = 1; i < level.notes.size(); ++i) {
        if (level.notes[i].ticks - level.notes[i - 1].ticks <= depthTicks) continue;
        if (rests++ == 0)
            first = " (the first from " + Fixed(Seconds(level.notes[i - 1].ticks, level.bpm), 1) + " s to " +
                    Fixed(Seconds(level.notes[i].ticks, level.bpm), 1) + " s)";
    }
    if (rests)
        problems.push_back({false, Plural(rests, "rest is", "rests are") + " longer than the track shows ahead (" +
                                       Fixed(Seconds(static_cast<int>(depthTicks), level.bpm), 1) + " s): the track runs empty" + first});

    std::vector<std::string> unfair = CheckChart(level);
    // These findings are recognised by CheckChart's wording, so a phrase changed there must be
    // changed here too, or its entry would slip into the summary below.
    std::erase_if(unfair, [](const std::string& p) {
        return p.find("off the track") != std::string::npos || p.find("out of order") != std::string::npos || p == "no notes";
    });
    if (!unfair.empty())
        problems.push_back({false, "the bot may miss cubes: " + Plural(unfair.size(), "problem", "problems") + ", the first: " + unfair.front()});
    return problems;
}
