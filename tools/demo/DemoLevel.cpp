/*
 * Turns fixed tables of level parameters into playable demo levels. Build seeds a generator from
 * one Plan, lays out rows of cubes phrase by phrase, puts bombs between neighbouring rows, then
 * sorts the notes and rates the chart. MakeDemoLevels and MakeServerOnlyLevels run it over their
 * own tables. A level's random draws share one sequence, so adding, removing or reordering a draw
 * changes whatever is drawn after it. The density functions at the end rate Build's result and
 * accept other level records too.
 */
#include "tools/demo/DemoLevel.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace demo {
namespace {

// splitmix64: tiny, and the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n is the divisor and must be above 0; the result runs from 0 to n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // 0 percent never hits and 100 always does, yet both still use up a draw.
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::uint64_t state_;
};

// Lead, chart and tail beats add up to the song's length: 4 + 56 + 4 = 64 for First Light. Dense
// phrases halve rowTicks, so it should stay even.
struct Plan {
    int id;
    const char* name;
    const char* source;
    const char* genre;
    int bpm;
    int gems;
    int ads;
    int leadBeats;
    int chartBeats;
    int tailBeats;
    int rowTicks; // spacing of cube rows
    int densePercent; // phrases at half spacing
    int pairPercent; // rows of two cubes
    int bombPercent; // gaps between rows that get a bomb
    float bombVelocity;
    std::uint64_t seed;
};

constexpr std::array<Plan, 3> kPlans{{
    {0, "First Light", "first_light", "Electronic", 100, 0, 0, 4, 56, 4, 2 * kTicksPerBeat, 0, 0, 35, 0.3f, 0x5EED0001},
    {1, "Neon Drift", "neon_drift", "Synthwave", 120, 150, 0, 4, 72, 4, kTicksPerBeat, 0, 20, 40, 0.4f, 0x5EED0002},
    {2, "Overclock", "overclock", "Electro", 140, 0, 2, 4, 88, 4, kTicksPerBeat, 40, 30, 50, 0.5f, 0x5EED0003},
}};

// Levels only the content server has: the game downloads their songs.
constexpr std::array<Plan, 2> kServerPlans{{
    {3, "Glass Rain", "glass_rain", "Ambient", 110, 0, 0, 4, 64, 4, kTicksPerBeat, 10, 15, 30, 0.35f, 0x5EED0004},
    {4, "Pulse Engine", "pulse_engine", "Techno", 128, 300, 0, 4, 80, 4, kTicksPerBeat, 30, 25, 45, 0.45f, 0x5EED0005},
}};

// Where a phrase of cube rows sits on the track; the other side is left for bombs.
constexpr std::array<std::array<int, 3>, 3> kZones{{{-2, -1, -2}, {-1, 0, 1}, {1, 2, 2}}};

constexpr std::array<const char*, 5> kNoteNames{"C-1", "C#-1", "D-1", "D#-1", "E-1"};

struct Row {
    int ticks;
    std::vector<int> lanes;
};

// Lanes -2 to 2 become midi 0 to 4, which also index kNoteNames: lane -2 is C-1, lane 2 is E-1. A
// lane outside that range would index past the table.
DemoNote MakeNote(int ticks, int lane, int durationTicks, float velocity) {
    const int midi = lane + 2;
    return {kNoteNames[static_cast<std::size_t>(midi)], ticks, durationTicks, velocity, midi};
}

// All three strengths lie above 0.5, the limit IsCube tests, so cubes are not read as bombs. Tick
// 768 starts a bar, 480 is on a beat and 528 lies between beats.
float CubeVelocity(int ticks) {
    if (ticks % (4 * kTicksPerBeat) == 0) return 1.0f; // bar
    if (ticks % kTicksPerBeat == 0) return 0.85f;
    return 0.7f;
}

// A bomb lane is fair when it is two lanes from every cube within two beats and from the
// way between the rows around it.
bool FairBomb(int ticks, int lane, const std::vector<Row>& rows, const Row& before, const Row& after) {
    for (const Row& row : rows) {
        // A row exactly two beats (192 ticks) away still counts.
        if (std::abs(row.ticks - ticks) > 2 * kTicksPerBeat) continue;
        for (int l : row.lanes)
            if (std::abs(l - lane) < 2) return false;
    }
    return LanesFromTheWay(lane, before.lanes, after.lanes) >= 2;
}

DemoLevel Build(const Plan& plan) {
    DemoLevel level;
    level.id = plan.id;
    level.name = plan.name;
    level.source = plan.source;
    level.cover = "http://127.0.0.1:8089/shared/files/ashenvolt/covers/level" + std::to_string(plan.id) + ".png";
    level.author = "Plexa Studio";
    level.ads = plan.ads;
    level.gems = plan.gems;
    level.bpm = plan.bpm;
    level.orderBy = plan.id;
    level.genre = plan.genre;
    level.songBeats = plan.leadBeats + plan.chartBeats + plan.tailBeats;

    Random random(plan.seed);
    std::vector<Row> rows;
    // The last tick a row may stand on, inclusive: (4 + 56) * 96 = 5760 for First Light.
    const int lastTick = (plan.leadBeats + plan.chartBeats) * kTicksPerBeat;
    int tick = plan.leadBeats * kTicksPerBeat;
    int zone = 1;
    while (tick <= lastTick) {
        // A phrase: four rows (eight when dense) in one zone of the track.
        const bool dense = random.Chance(plan.densePercent);
        const int spacing = dense ? plan.rowTicks / 2 : plan.rowTicks;
        const int count = dense ? 8 : 4;
        for (int r = 0; r < count && tick <= lastTick; ++r, tick += spacing) {
            const auto& lanes = kZones[static_cast<std::size_t>(zone)];
            Row row{tick, {lanes[static_cast<std::size_t>(random.Below(3))]}};
            if (random.Chance(plan.pairPercent)) {
                const int first = row.lanes[0];
                // The second cube goes one lane right, or left when the first is already in lane
                // 2, so both stay on the track.
                row.lanes.push_back(first < 2 ? first + 1 : first - 1);
            }
            rows.push_back(std::move(row));
        }
        zone = (zone + 1 + random.Below(2)) % 3; // always a new zone
    }

    for (const Row& row : rows)
        for (int lane : row.lanes) level.notes.push_back(MakeNote(row.ticks, lane, 24, CubeVelocity(row.ticks)));
    // Bombs wait until all rows exist, because FairBomb looks at the rows on both sides of the
    // gap.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (!random.Chance(plan.bombPercent)) continue;
        const int ticks = (rows[i].ticks + rows[i + 1].ticks) / 2;
        const int offset = random.Below(5);
        // Tries all five lanes from a random start, so a chosen gap stays empty only when no lane
        // is fair. Offset 3 gives lanes 1, 2, -2, -1, 0.
        for (int k = 0; k < 5; ++k) {
            const int lane = (offset + k) % 5 - 2;
            if (FairBomb(ticks, lane, rows, rows[i], rows[i + 1])) {
                level.notes.push_back(MakeNote(ticks, lane, 24, plan.bombVelocity));
                break;
            }
        }
    }
    std::stable_sort(level.notes.begin(), level.notes.end(), [](const DemoNote& a, const DemoNote& b) {
        return a.ticks != b.ticks ? a.ticks < b.ticks : a.midi < b.midi;
    });
    // Needs the finished notes and the bpm, both set above.
    level.complexity = ComplexityOf(level);
    return level;
}

} // namespace

// 96 ticks at 120 bpm are one beat, 0.5 s.
double NoteSeconds(int ticks, int bpm) {
    return static_cast<double>(ticks) * 60.0 / (static_cast<double>(kTicksPerBeat) * bpm);
}

double SongSeconds(const DemoLevel& level) { return level.songBeats * 60.0 / level.bpm; }

double NotesPerSecond(const LevelData& level) {
    if (level.notes.size() < 2 || level.bpm <= 0) return 0.0;
    // Looks for the earliest and latest note itself, so the notes may come in any order.
    const auto [first, last] = std::minmax_element(level.notes.begin(), level.notes.end(),
                                                   [](const NoteData& a, const NoteData& b) { return a.ticks < b.ticks; });
    // A chart shorter than a beat is read as one beat long, so a burst is not endlessly dense.
    const double seconds = std::max(NoteSeconds(last->ticks - first->ticks, level.bpm), 60.0 / level.bpm);
    return static_cast<double>(level.notes.size()) / seconds;
}

int ComplexityOf(const LevelData& level) {
    const double density = NotesPerSecond(level);
    // A density right on a limit belongs to the harder class: 1.5 gives 1 and 4.0 gives 2.
    if (density < kMediumNotesPerSecond) return 0;
    return density < kHardNotesPerSecond ? 1 : 2;
}

std::vector<DemoLevel> MakeDemoLevels() {
    std::vector<DemoLevel> levels;
    for (const Plan& plan : kPlans) levels.push_back(Build(plan));
    return levels;
}

std::vector<DemoLevel> MakeServerOnlyLevels() {
    std::vector<DemoLevel> levels;
    for (const Plan& plan : kServerPlans) levels.push_back(Build(plan));
    return levels;
}

} // namespace demo
