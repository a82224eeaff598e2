/*
 * Turns the chosen notes of one MIDI track into level notes on a single-tempo grid, with a report
 * of what was done. A note's file tick becomes seconds through the tempo map, then seconds after
 * the song's start, and only then a grid tick, so the file's tempo changes stay audible in the
 * spacing. Close notes are gathered into rows, rows too near the last kept one are dropped, and
 * the remaining rows' notes are given lanes. Rows need time-ordered notes, and lanes need the
 * melody worked out over the kept rows first. Notes left out are counted by reason.
 */
#include "tools/demo/MidiCharting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gameplay/LevelChart.h"
#include "tools/demo/Midi2LevelText.h"
#include "tools/demo/TempoMap.h"

namespace demo {
namespace {

constexpr double kLeadSeconds = 2.0; // where --trim-lead-in puts the first note
constexpr double kRowSeconds = 0.015; // notes this close to a row's first note join it: a strum is one row
constexpr int kRowSpan = 2; // the widest row the avatar catches at once, in lanes
constexpr int kContourRows = 8; // the melody's range is taken over this many rows each side

// The most notes a row may hold and the least seconds between kept rows. A gap of 0 leaves the
// spacing to --min-gap and to the grid's own ticks.
struct Density {
    int rowNotes;
    double gap;
};

Density DensityOf(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::Easy: return {1, 0.4};
    case Difficulty::Medium: return {2, 0.2};
    case Difficulty::Hard: return {3, 0.0};
    }
    return {3, 0.0};
}

// Kick in the middle, snare left of it, hats right, toms and cymbals on the edges.
std::optional<int> DrumLane(int key) {
    switch (key) {
    case 35:
    case 36: return 2;
    case 37:
    case 38:
    case 39:
    case 40: return 1;
    case 42:
    case 44:
    case 46: return 3;
    case 41:
    case 43:
    case 45:
    case 47:
    case 48:
    case 50: return 0;
    case 49:
    case 51:
    case 52:
    case 53:
    case 55:
    case 57:
    case 59: return 4;
    default: return std::nullopt;
    }
}

// `note` points into the caller's MidiFile, which must stay unchanged while the level is made. An
// empty `drumLane` marks a melodic note.
struct Placed {
    const MidiNote* note;
    double seconds; // of the song
    std::optional<int> drumLane;
};

// Ticks and seconds are those of the row's first note, and later notes that join take them over. A
// row without notes stands for one that was thinned out.
struct ChartRow {
    int ticks;
    double seconds;
    std::vector<Placed> notes;
};

struct RowLanes {
    std::vector<int> lanes;
    // Measures the span the row would have with `lane` added: lanes 1 and 2 accept 3, but refuse
    // 4, which would make the span 3. Lanes off the track are refused too, so callers may offer -1
    // or 5.
    bool Takes(int lane, int most) const {
        if (lane < 0 || lane > 4 || static_cast<int>(lanes.size()) >= most) return false;
        int lo = lane, hi = lane;
        for (int l : lanes) {
            if (l == lane) return false;
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
        return hi - lo <= kRowSpan;
    }
};

// 60 seconds over 96 ticks is 0.625, so at 120 bpm half a second is 96 ticks. The result must fit
// an int; MakeLevel tests that before it calls this.
int GridTicks(double seconds, int bpm) { return static_cast<int>(std::lround(seconds * bpm / 0.625)); }

// The melody's lane for each row that has a melodic note: its top note placed within the
// range of the rows around it, then held to the melody's direction, up going right.
std::vector<int> ContourLanes(const std::vector<int>& tops) {
    std::vector<int> lanes(tops.size(), 2);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const std::size_t from = i >= kContourRows ? i - kContourRows : 0;
        const std::size_t to = std::min(tops.size(), i + kContourRows + 1);
        const auto [lo, hi] = std::minmax_element(tops.begin() + static_cast<std::ptrdiff_t>(from),
                                                  tops.begin() + static_cast<std::ptrdiff_t>(to));
        // Scales the note to lanes 0..4 within its window: in 60, 64, 67 the 64 gives 4 * 4 / 7 =
        // 2.29, lane 2. A window of one single pitch takes the middle, which also avoids dividing
        // by zero.
        int lane = *hi == *lo ? 2 : static_cast<int>(std::lround(4.0 * (tops[i] - *lo) / (*hi - *lo)));
        if (i > 0) {
            const int previous = lanes[i - 1];
            // The window moves with each row, so a higher note can scale to the same lane or one
            // further left; it is then pushed one lane right of the previous. At lane 4 there is
            // no room and it stays there.
            if (tops[i] > tops[i - 1] && lane <= previous) lane = std::min(4, previous + 1);
            else if (tops[i] < tops[i - 1] && lane >= previous) lane = std::max(0, previous - 1);
            else if (tops[i] == tops[i - 1]) lane = previous;
        }
        lanes[i] = lane;
    }
    return lanes;
}

bool IsBomb(const MidiNote& note, const Midi2LevelOptions& o) {
    switch (o.bombs) {
    case BombRule::None: return false;
    // With X = 0.5, velocity 63 (0.496) is a bomb and 64 (0.504) is not.
    case BombRule::Velocity: return note.velocity / 127.0 <= o.bombVelocity;
    case BombRule::Pitch: return note.key == o.bombValue;
    case BombRule::Channel: return note.channel == o.bombValue;
    }
    return false;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::optional<MadeLevel> MakeLevel(const MidiFile& file, const Midi2LevelOptions& o, std::string* error) {
    auto wanted = [&](const MidiNote& n) {
        return o.channels.empty() || std::find(o.channels.begin(), o.channels.end(), n.channel) != o.channels.end();
    };
    auto onChannels = [&] {
        std::string out;
        for (int c : o.channels) out += (out.empty() ? "" : ",") + std::to_string(c);
        return out.empty() ? out : (o.channels.size() == 1 ? " on channel " : " on channels ") + out;
    };
    MadeLevel made;
    if (o.track) {
        if (*o.track >= static_cast<int>(file.tracks.size())) {
            Fail(error, "the file has " + std::to_string(file.tracks.size()) + " tracks, no track " + std::to_string(*o.track));
            return std::nullopt;
        }
        made.track = *o.track;
    } else {
        made.track = -1;
        // Looks for a note on the wanted channels, so a track whose notes are all on other
        // channels is passed over.
        for (std::size_t i = 0; i < file.tracks.size() && made.track < 0; ++i)
            if (std::any_of(file.tracks[i].notes.begin(), file.tracks[i].notes.end(), wanted)) made.track = static_cast<int>(i);
        if (made.track < 0) {
            Fail(error, "no track has notes" + onChannels());
            return std::nullopt;
        }
    }
    const MidiTrack& track = file.tracks[static_cast<std::size_t>(made.track)];
    std::vector<const MidiNote*> chosen;
    for (const MidiNote& n : track.notes)
        if (wanted(n)) chosen.push_back(&n);
    const std::string trackName = "track " + std::to_string(made.track) + (track.name.empty() ? "" : " \"" + Printable(track.name) + "\"");
    if (chosen.empty()) {
        Fail(error, trackName + " has no notes" + onChannels());
        return std::nullopt;
    }
    made.report.push_back(trackName + ": " + Plural(chosen.size(), "note", "notes") + onChannels());

    const TempoMap tempo(file);
    int bpm = 0;
    if (o.bpm) {
        bpm = *o.bpm;
        made.report.push_back("grid: " + std::to_string(bpm) + " bpm, as asked");
    } else {
        double share = 1.0;
        bpm = tempo.LongestBpm(chosen.front()->tick, chosen.back()->tick, &share);
        const int heard = bpm;
        // the grid's tempo only sets the track's speed and the ticks' size: a beat twice as long or short fits as well
        while (bpm < LevelChart::kMinBpm) bpm *= 2;
        while (bpm > LevelChart::kMaxBpm) bpm = (bpm + 1) / 2;
        made.report.push_back("grid: " + std::to_string(bpm) + " bpm" + (bpm != heard ? " (from " + std::to_string(heard) + ")" : "") +
                              ", the tempo of " + Fixed(share * 100.0, 0) + "% of the chart's time; " +
                              std::to_string(tempo.Changes()) + " tempo changes, notes placed at their true times");
    }
    made.level = o.entry.value_or(DemoLevel{});
    made.level.bpm = bpm;

    const double firstSeconds = tempo.Seconds(chosen.front()->tick);
    made.songStart = o.offset.value_or(0.0);
    if (o.trimLeadIn) {
        // Negative when the first note comes before 2 s: a note at 0.5 s gives -1.5, and the
        // report asks for 1.5 s of silence. The first chosen note counts here, even if it is a
        // drum that gets no lane later.
        made.songStart = firstSeconds - kLeadSeconds;
        made.report.push_back("lead-in trimmed: the first note, at " + Fixed(firstSeconds, 3) + " s of the MIDI, comes " +
                              Fixed(kLeadSeconds, 1) + " s into the level; " +
                              (made.songStart >= 0 ? "cut the song's first " + Fixed(made.songStart, 3) + " s to match"
                                                   : "put " + Fixed(-made.songStart, 3) + " s of silence before the song to match") +
                              " (and check the level against the song so made)");
    } else {
        made.report.push_back("the song starts at " + Fixed(made.songStart, 3) + " s of the MIDI");
    }

    std::vector<Placed> placed;
    std::size_t early = 0, noDrum = 0;
    for (const MidiNote* n : chosen) {
        Placed p{n, tempo.Seconds(n->tick) - made.songStart, std::nullopt};
        if (n->channel == kDrumChannel) {
            p.drumLane = DrumLane(n->key);
            if (!p.drumLane) {
                ++noDrum;
                continue;
            }
        }
        if (p.seconds < 0) {
            ++early;
            continue;
        }
        // The same sum as in GridTicks, done in double, so that a value too large for an int is
        // refused before it is converted.
        if (p.seconds * bpm / 0.625 > static_cast<double>(INT32_MAX)) {
            Fail(error, "a note at " + Fixed(p.seconds, 1) + " s lies later than a level at " + std::to_string(bpm) + " bpm can hold");
            return std::nullopt;
        }
        placed.push_back(p);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.seconds < b.seconds; });

    const Density density = DensityOf(o.difficulty);
    const double gap = std::max(o.minGap, density.gap);
    std::vector<ChartRow> rows;
    std::size_t thinned = 0;
    // Far enough in the past for the first note to pass the gap test.
    double lastKept = -1e300;
    for (const Placed& p : placed) {
        const int ticks = GridTicks(p.seconds, bpm);
        // Closeness is measured from the row's first note, so a run of close notes can't stretch a
        // row on and on. The tick test keeps ticks strictly rising from row to row: at 20 bpm a
        // tick lasts 31 ms, so notes 20 ms apart can round to the same one.
        if (!rows.empty() && (p.seconds - rows.back().seconds <= kRowSeconds || ticks <= rows.back().ticks)) {
            // Exact comparison works because `lastKept` is a copy of the row's own seconds. Notes
            // that join a thinned row are thinned with it.
            if (rows.back().seconds == lastKept) rows.back().notes.push_back(p);
            else ++thinned;
            continue;
        }
        // rows nearer than the gap to the last one kept are left out
        if (p.seconds - lastKept < gap - 1e-9) {
            ++thinned;
            // The empty row catches the rest of a thinned strum. With a gap of 0.2 and a row kept
            // at 1.0, a strum at 1.195 and 1.205 would otherwise lose its first note and keep the
            // second as a row of its own.
            rows.push_back({ticks, p.seconds, {}});
            continue;
        }
        lastKept = p.seconds;
        rows.push_back({ticks, p.seconds, {p}});
    }
    // From here on every row has a note, which the calls to front() below rely on.
    std::erase_if(rows, [](const ChartRow& r) { return r.notes.empty(); });

    std::vector<int> tops;
    for (ChartRow& row : rows) {
        // melodic notes first, highest first; then drums, kick first
        std::stable_sort(row.notes.begin(), row.notes.end(), [](const Placed& a, const Placed& b) {
            if (a.drumLane.has_value() != b.drumLane.has_value()) return !a.drumLane;
            return a.drumLane ? a.note->key < b.note->key : a.note->key > b.note->key;
        });
        // After the sort a drum comes first only in a row without melodic notes, so `tops` gets
        // one entry for each row that has a melody.
        if (!row.notes.front().drumLane) tops.push_back(row.notes.front().note->key);
    }
    const std::vector<int> melody = ContourLanes(tops);

    std::size_t melodic = 0, crowded = 0, bombs = 0;
    for (const ChartRow& row : rows) {
        RowLanes taken;
        int melodyLane = 2;
        // Must use the same test and row order as the filling of `tops`, or rows would get each
        // other's lanes.
        if (!row.notes.front().drumLane) melodyLane = melody[melodic++];
        for (std::size_t k = 0; k < row.notes.size(); ++k) {
            const Placed& p = row.notes[k];
            std::vector<int> tries;
            if (p.drumLane) tries = {*p.drumLane};
            else if (o.lanes == LaneMode::Fixed) tries = {o.fixedLane};
            else if (o.lanes == LaneMode::PitchClass) tries = {(p.note->key % 12) * 5 / 12};
            else if (k == 0) tries = {melodyLane};
            else tries = {melodyLane - 1, melodyLane - 2, melodyLane + 1, melodyLane + 2}; // lower notes go left
            // The first lane that fits wins. With the melody in lane 0, -1 and -2 are refused and
            // the second note lands in lane 1. In fixed mode a row keeps one melodic note, since
            // the others ask for the same lane.
            const auto lane = std::find_if(tries.begin(), tries.end(), [&](int l) { return taken.Takes(l, density.rowNotes); });
            if (lane == tries.end()) {
                ++crowded;
                continue;
            }
            taken.lanes.push_back(*lane);
            DemoNote note;
            note.midi = *lane;
            note.name = MidiNoteName(p.note->key);
            note.ticks = row.ticks;
            // The end goes through the tempo map as the start did, so a tempo change during the
            // note counts. The length runs from the row's tick, not the note's own start, and is
            // held to 0 or more.
            const double endSeconds = tempo.Seconds(p.note->endTick) - made.songStart;
            note.durationTicks = std::max(0, static_cast<int>(std::min<double>(INT32_MAX, static_cast<double>(std::lround(endSeconds * bpm / 0.625)))) - row.ticks);
            // With the scaling below, a bomb at velocity 127 reaches exactly 0.5 and a cube at
            // velocity 1 still gets about 0.504, so the two never overlap.
            const bool bomb = IsBomb(*p.note, o);
            bombs += bomb;
            // the game reads above 0.5 as a cube: the note's loudness is kept within its half
            note.velocity = (bomb ? 0.0f : 0.5f) + 0.5f * static_cast<float>(p.note->velocity) / 127.0f;
            made.level.notes.push_back(note);
        }
    }
    // Lanes were handed out by pitch, so notes within a row still have to be put in lane order.
    std::stable_sort(made.level.notes.begin(), made.level.notes.end(), [](const DemoNote& a, const DemoNote& b) {
        return a.ticks != b.ticks ? a.ticks < b.ticks : a.midi < b.midi;
    });
    std::string dropped;
    // Reasons with a count of 0 are not mentioned. The text ends either the error or the report
    // line.
    auto drop = [&](std::size_t n, const std::string& why) {
        if (n) dropped += (dropped.empty() ? "; left out " : ", ") + std::to_string(n) + " " + why;
    };
    drop(early, "before the song's start");
    drop(noDrum, "drum notes with no lane");
    drop(thinned, "closer than " + Fixed(gap, 2) + " s to the row before");
    drop(crowded, "past what a row holds (" + std::to_string(density.rowNotes) + ")");
    if (made.level.notes.empty()) {
        Fail(error, "none of the " + Plural(chosen.size(), "note", "notes") + " is left" + dropped);
        return std::nullopt;
    }
    made.report.push_back("level: " + Plural(made.level.notes.size(), "note", "notes") + ", " +
                          Plural(bombs, "bomb", "bombs") + dropped);
    // Comes last because it is given the level with its tempo and sorted notes in place; it
    // replaces any value from the entry.
    made.level.complexity = ComplexityOf(made.level);
    return made;
}

} // namespace demo
