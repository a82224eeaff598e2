// MIDI tracks to level notes: reading the file, the tempo map, the lanes, chords, drums, bombs and thinning.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/RecordReader.h"
#include "gameplay/LevelChart.h"
#include "tasks/Misc/ModelPackageCache.h"
#include "tools/demo/BladeModel.h"
#include "tools/MidiFixtures.h"
#include "tools/demo/Midi2Level.h"

namespace {

using namespace midifixtures;

// At one tick the lower key comes first, whatever the order of the events: the file switches D4 on
// before C4, yet C4 is expected at index 0. Ticks stay in the file's own 480 per beat here; they
// become level ticks only when a level is made.
TEST(Midi2LevelTest, ReadsEveryTrackWithItsNotesInFileTicks) {
    std::string error;
    const auto file = demo::ReadMidiFile(TwoTrackFile(), &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->format, 1);
    EXPECT_EQ(file->division, 480);
    ASSERT_EQ(file->tempos.size(), 1u);
    EXPECT_EQ(file->tempos[0].microsPerBeat, 600000u);
    ASSERT_EQ(file->tracks.size(), 2u);
    EXPECT_TRUE(file->tracks[0].notes.empty());
    const demo::MidiTrack& lead = file->tracks[1];
    EXPECT_EQ(lead.name, "Lead");
    ASSERT_EQ(lead.notes.size(), 3u);
    EXPECT_EQ(lead.notes[0].key, 60);
    EXPECT_EQ(lead.notes[0].velocity, 64);
    EXPECT_EQ(lead.notes[0].endTick, 480u);
    EXPECT_EQ(lead.notes[1].key, 62);
    EXPECT_EQ(lead.notes[1].channel, 1);
    EXPECT_EQ(lead.notes[2].key, 2);
    EXPECT_EQ(lead.notes[2].tick, 720u);
    EXPECT_EQ(lead.notes[2].endTick, 840u); // held to the track's end
    EXPECT_EQ(demo::MidiNoteName(60), "C4");
    // Octaves start at -1: in whole numbers key 2 gives 2 / 12 - 1 = -1, and key 60 gives 60 / 12
    // - 1 = 4.
    EXPECT_EQ(demo::MidiNoteName(2), "D-1");
}

TEST(Midi2LevelTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        Bytes bytes;
        int track; // the track that is broken
        const char* reason;
    };
    Bytes cut = TwoTrackFile();
    // The six bytes are the end marker and the controller's two data bytes. The chunk's length
    // still counts them, so it claims more than the file now holds.
    cut.resize(cut.size() - 6);
    Bytes longHeader = Chunk("MThd", {0, 0, 0, 1, 0x01, 0xe0});
    longHeader[7] = 0x40; // 64 bytes said, 6 there
    // Byte positions in the reasons count from the start of the file. In the velocity case the
    // delta is byte 22, the status 23, the key 24 and the velocity 25. Delta times and meta
    // lengths may take up to four bytes, each but the last with its top bit set. A meta event
    // leaves no running status behind, so a data byte that follows one with no earlier status is
    // refused.
    const std::vector<Case> cases = {
        {"not MIDI", {'R', 'I', 'F', 'F'}, 0, "not a Standard MIDI File"},
        {"SMPTE", Chunk("MThd", {0, 0, 0, 1, 0xe7, 0x28}), 0, "SMPTE"},
        {"format 2", Chunk("MThd", {0, 2, 0, 1, 0x01, 0xe0}), 0, "format 2 (tracks that are separate songs) is not supported"},
        {"cut off", cut, 1, "cut short"},
        {"header longer than the file", longHeader, 0, "the header's length 64 runs past the end of the file"},
        {"no track chunk", Chunk("MThd", {0, 0, 0, 1, 0x01, 0xe0}), 0, "the file ends before track 0"},
        {"track longer than the file", [] {
             Bytes file = OneTrackFile(Events({0x00, 0xff, 0x2f, 0x00}));
             // The header chunk takes 14 bytes, so the track's name is at bytes 14 to 17 and its
             // length at 18 to 21, highest byte first. This sets the lowest length byte to 100
             // while only the 4 bytes of the end marker follow.
             file[21] = 100;
             return file;
         }(),
         0, "track 0 is cut short: the chunk at byte 14 says 100 bytes, the file holds 4"},
        {"delta of five bytes", OneTrackFile(Events({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 100})), 0, "a delta time is longer than four bytes at byte 22"},
        {"meta length of five bytes", OneTrackFile(Events({0x00, 0xff, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00})), 0, "a meta event's length is longer than four bytes at byte 25"},
        {"delta cut short", OneTrackFile(Events({0x00, 0x90, 60, 100, 0x81})), 0, "a delta time is cut short at byte 26"},
        {"running status first", OneTrackFile(Events({0x00, 60, 100})), 0, "running status without a status at byte 23"},
        {"running status after a meta event only", OneTrackFile(Events({0x00, 0xff, 0x01, 0x00, 0x00, 60, 100})), 0, "running status without a status at byte 27"},
        {"note number 0xBC", OneTrackFile(Events({0x00, 0x90, 0xbc, 100, 0x10, 0x80, 0xbc, 0})), 0, "data byte 0xBC at byte 24 is not below 0x80"},
        {"velocity 0xC0", OneTrackFile(Events({0x00, 0x90, 60, 0xc0})), 0, "data byte 0xC0 at byte 25 is not below 0x80"},
        {"sysex longer than the track", OneTrackFile(Events({0x00, 0xf0, 0x05, 0x01})), 0, "a system exclusive event is cut short at byte 23"},
        // at one tick per beat a delta of 0x0FFFFFFF is 96 times as many level ticks, past an int
        {"one long delta", OneTrackFile(Events({0x00, 0x90, 60, 100, 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0}), 1), 0, "an event at byte 30 lies at tick 268435455, later than a level can hold"},
        // each delta fits at 12 ticks per beat, their sum does not
        {"two long deltas", OneTrackFile(Events({0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100, 0xff, 0xff, 0xff, 0x7f, 0x80, 60, 0}), 12), 0, "an event at byte 33 lies at tick 536870910, later than a level can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(demo::ReadMidiFile(c.bytes, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Four bytes of seven bits each make 0x0FFFFFFF the largest delta a file can hold. Multiplied by
// 96 / 12 = 8, it stays 7 below the largest 32-bit int. Key and velocity are at their top value of
// 127 as well.
TEST(Midi2LevelTest, TheLongestDeltaALevelHoldsReadsWhole) {
    // at 12 ticks per beat, 0x0FFFFFFF file ticks are 2147483640 level ticks: just inside an int
    const auto file =
        demo::ReadMidiFile(OneTrackFile(Events({0x00, 0x90, 127, 127, 0xff, 0xff, 0xff, 0x7f, 0x80, 127, 0}), 12), nullptr);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->tracks[0].notes.size(), 1u);
    EXPECT_EQ(file->tracks[0].notes[0].key, 127);
    EXPECT_EQ(file->tracks[0].notes[0].endTick, 0x0FFFFFFFu);
}

// Notes every half beat for 16 beats, at 120 bpm, then 90 from beat 4, then 150 from beat 10.
constexpr std::uint32_t kHalfBeat = 240;
// Works out the expected time without the tool's own tempo map. The three pieces meet at 2.0 s and
// 6.0 s: at 120 bpm 1920 ticks are 4 beats of 0.5 s, and the next 2880 ticks are 6 beats of 2/3 s,
// which is 4 s more. Tick 5280, one beat into the last tempo, gives 6.4 s.
double TrueSeconds(std::uint32_t tick) {
    if (tick <= 1920) return tick / 960.0;
    if (tick <= 4800) return 2.0 + (tick - 1920) / 480.0 * (60.0 / 90.0);
    return 6.0 + (tick - 4800) / 480.0 * 0.4;
}
// The track is taken and returned by value, so this helper and the next can be nested to put tempo
// and notes into one track, or called apart to make two.
TrackOf TempoChanges(TrackOf track = {}) { return track.Tempo(0, 120).Tempo(1920, 90).Tempo(4800, 150); }
TrackOf HalfBeats(TrackOf track = {}) {
    for (std::uint32_t tick = 0; tick < 7680; tick += kHalfBeat) track.Note(tick, kHalfBeat / 2, 60 + static_cast<int>((tick / kHalfBeat) % 5));
    return track;
}

TEST(Midi2LevelTest, NotesLieWithinATickOfTheirTimeThroughTheTempoMap) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> args;
        int bpm;
        double songStart;
    };
    const Bytes format1 = Smf({TempoChanges().Name("Conductor"), HalfBeats()});
    const Bytes format0 = Smf({HalfBeats(TempoChanges())}, 0);
    const std::vector<Case> cases = {
        // 90 bpm lasts 4 s of the chart's 8.2 s
        {"the longest tempo", format1, {}, 90, 0.0},
        {"tempo and notes in one track", format0, {}, 90, 0.0},
        {"a grid of one's own", format1, {"--bpm", "100"}, 100, 0.0},
        {"the song starts later", format1, {"--offset", "1.5"}, 90, 1.5},
        {"the song starts earlier", format1, {"--offset", "-0.25"}, 90, -0.25},
        {"the lead-in trimmed", format1, {"--trim-lead-in"}, 90, -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto args = c.args;
        // Hard has no minimum gap, so thinning can't take away any of the notes counted below,
        // which lie as close as 0.2 s at 150 bpm.
        args.insert(args.end(), {"--difficulty", "hard"});
        const auto made = Make(c.file, args);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->level.bpm, c.bpm);
        EXPECT_DOUBLE_EQ(made->songStart, c.songStart);
        std::vector<double> truth;
        // Notes before the song's start are left out, and one exactly on it stays: with an offset
        // of 1.5 the six notes from 0 to 1.25 s go and 26 of 32 remain. Trimming the lead-in puts
        // the start at -2.0, so the first note comes 2 s into the level.
        for (std::uint32_t tick = 0; tick < 7680; tick += kHalfBeat)
            if (TrueSeconds(tick) >= c.songStart) truth.push_back(TrueSeconds(tick));
        ASSERT_EQ(made->level.notes.size(), truth.size());
        // A level tick lasts 60 / 96 = 0.625 s divided by the tempo, about 6.9 ms at 90 bpm.
        // Rounding to the nearest tick may be off by half of that, and the 1e-9 allows for
        // floating point.
        const double halfTick = 0.625 / c.bpm / 2.0 + 1e-9;
        for (std::size_t i = 0; i < truth.size(); ++i)
            EXPECT_NEAR(LevelSeconds(*made, made->level.notes[i]), truth[i], halfTick) << "note " << i;
    }
}

TEST(Midi2LevelTest, TheContourPutsAMelodyOnTheFiveLanesUpGoingRight) {
    const std::vector<int> melody = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 60, 67, 55, 79, 50, 52};
    TrackOf track;
    // The notes start a whole beat apart, 0.5 s at the 120 bpm that holds when a file sets no
    // tempo. That is wide enough for none to be thinned at the default difficulty.
    for (std::size_t i = 0; i < melody.size(); ++i) track.Note(std::uint32_t(i) * 480, 240, melody[i]);
    const auto made = Make(Smf({track}), {});
    ASSERT_TRUE(made);
    const auto& notes = made->level.notes;
    ASSERT_EQ(notes.size(), melody.size());
    std::set<int> used;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(notes[i].midi, 0);
        ASSERT_LE(notes[i].midi, 4);
        used.insert(notes[i].midi);
        if (i == 0) continue;
        const int was = notes[i - 1].midi, is = notes[i].midi;
        const int step = melody[i] > melody[i - 1] ? 1 : melody[i] < melody[i - 1] ? -1
                                                                                   : 0;
        // A repeated key must keep its lane. A higher key must move right and a lower one left,
        // unless the previous note already lay on the outermost lane of that side, where there is
        // no further to go.
        const int edge = step > 0 ? 4 : 0;
        EXPECT_TRUE(step == 0 ? is == was : ((is - was) * step > 0 || was == edge)) << was << " to " << is;
    }
    EXPECT_EQ(used.size(), 5u); // the melody spans the track

    struct Case {
        std::vector<std::string> args;
        std::vector<int> lanes; // of C4 D4 E4 F4 G4 A4 B4 C5
    };
    // The pitch-class lanes equal the semitones above C times 5 / 12, rounded down: E is 4, and 20
    // / 12 gives lane 1; B is 11, and 55 / 12 gives lane 4. C5 is back on lane 0, since the octave
    // doesn't count.
    for (const Case& c : std::vector<Case>{{{"--lanes", "pitch-class"}, {0, 0, 1, 2, 2, 3, 4, 0}},
                                           {{"--lanes", "fixed:3"}, {3, 3, 3, 3, 3, 3, 3, 3}}}) {
        SCOPED_TRACE(c.args[1]);
        const auto other = Make(Smf({track}), c.args);
        ASSERT_TRUE(other);
        for (std::size_t i = 0; i < c.lanes.size(); ++i) EXPECT_EQ(other->level.notes[i].midi, c.lanes[i]) << i;
    }
}

// The notes at each tick of `notes`, by lane.
std::map<int, std::vector<const demo::DemoNote*>> Rows(const std::vector<demo::DemoNote>& notes) {
    // The rows hold pointers into the caller's vector, so it must outlive them and stay unchanged
    // meanwhile. The map sorts by tick, so its first and last entries are the earliest and latest
    // rows.
    std::map<int, std::vector<const demo::DemoNote*>> rows;
    for (const demo::DemoNote& n : notes) rows[n.ticks].push_back(&n);
    return rows;
}

TEST(Midi2LevelTest, AChordKeepsWhatOneRowHolds) {
    TrackOf track;
    for (int key : {60, 64, 67, 72, 76}) track.Note(0, 480, key); // C major, top E5
    track.Note(960, 480, 79).Note(960, 480, 84);
    // Five file ticks are one level tick, so these would fall on three neighbouring level ticks if
    // they were not gathered into one row.
    track.Note(1920, 480, 60).Note(1925, 480, 64).Note(1930, 480, 67); // a strum, 5 ms apart
    track.Note(2880, 480, 71).Note(2880, 480, 67).Note(2880, 480, 60); // by pitch class on lanes 4, 2 and 0
    struct Case {
        std::vector<std::string> args;
        std::size_t most;
    };
    for (const Case& c : std::vector<Case>{{{"--difficulty", "hard"}, 3},
                                           {{"--difficulty", "medium"}, 2},
                                           {{"--difficulty", "easy"}, 1},
                                           {{"--difficulty", "hard", "--lanes", "fixed:1"}, 1},
                                           {{"--difficulty", "hard", "--lanes", "pitch-class"}, 3}}) {
        SCOPED_TRACE(c.args.back());
        const auto made = Make(Smf({track}), c.args);
        ASSERT_TRUE(made);
        const auto rows = Rows(made->level.notes);
        ASSERT_EQ(rows.size(), 4u); // the strum is one row
        for (const auto& [ticks, row] : rows) {
            SCOPED_TRACE(ticks);
            std::set<int> lanes;
            for (const demo::DemoNote* n : row) lanes.insert(n->midi);
            // The set drops repeated lanes, so equal sizes mean that all are different. Its two
            // ends then give the row's width: B, G and C on lanes 4, 2 and 0 would span 4, so they
            // can't all stay.
            EXPECT_EQ(lanes.size(), row.size()); // never two notes in one lane
            EXPECT_LE(*lanes.rbegin() - *lanes.begin(), 2);
            EXPECT_LE(row.size(), c.most);
        }
        const auto& chord = rows.begin()->second;
        EXPECT_EQ(chord.size(), c.most);
        // The order from left to right is checked only for the default lanes. By pitch class the
        // top E5 lies on lane 1 and G4 on lane 2, to its right.
        if (c.args.size() > 2) continue;
        // the top note leads, the ones below it lie to its left
        const auto top = std::find_if(chord.begin(), chord.end(), [](const demo::DemoNote* n) { return n->name == "E5"; });
        ASSERT_NE(top, chord.end());
        for (const demo::DemoNote* n : chord) EXPECT_LE(n->midi, (*top)->midi) << n->name;
    }
}

TEST(Midi2LevelTest, ChannelsPickTheNotesAndDrumsHaveTheirLanes) {
    TrackOf band;
    band.Note(0, 240, 72, 100, 1).Note(960, 240, 40, 100, 2);
    band.Note(1920, 240, 36, 100, 10).Note(2880, 240, 38, 100, 10).Note(3840, 240, 42, 100, 10).Note(4800, 240, 81, 100, 10);
    band.Note(5760, 240, 36, 100, 10).Note(5760, 240, 42, 100, 10).Note(5760, 240, 38, 100, 10);
    struct Case {
        std::vector<std::string> args;
        std::multiset<std::string> names;
    };
    const std::vector<Case> cases = {
        {{"--channel", "2"}, {"E2"}},
        {{"--channel", "1,2"}, {"C5", "E2"}},
        {{"--channel", "2", "--channel", "1"}, {"C5", "E2"}},
        // the triangle has no lane; a row holds two at medium, the hats give way
        {{"--channel", "10"}, {"C2", "D2", "F#2", "C2", "D2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto made = Make(Smf({band}), c.args);
        ASSERT_TRUE(made);
        // A multiset, because kick and snare are each expected twice: once alone and once in the
        // shared row at tick 5760.
        std::multiset<std::string> names;
        for (const demo::DemoNote& n : made->level.notes) names.insert(n.name);
        EXPECT_EQ(names, c.names);
    }
    const auto drums = Make(Smf({band}), {"--channel", "10", "--difficulty", "hard"});
    ASSERT_TRUE(drums);
    const std::map<std::string, int> lanes = {{"C2", 2}, {"D2", 1}, {"F#2", 3}}; // kick, snare, hats
    // at() throws for a name outside the map, so a triangle note that slipped through would fail
    // the test.
    for (const demo::DemoNote& n : drums->level.notes) EXPECT_EQ(n.midi, lanes.at(n.name)) << n.name << " at " << n.ticks;
    EXPECT_EQ(Rows(drums->level.notes).rbegin()->second.size(), 3u);
}

TEST(Midi2LevelTest, TheDefaultTrackIsTheFirstWithNotesAndAnEmptySelectionIsRefused) {
    TrackOf conductor = TrackOf().Name("Conductor").Tempo(0, 100);
    TrackOf drums = TrackOf().Name("Drums").Note(0, 240, 36, 100, 10);
    TrackOf lead = TrackOf().Name("Lead").Note(480, 240, 60, 100, 1);
    const Bytes file = Smf({conductor, drums, lead});
    struct Case {
        std::vector<std::string> args;
        int track; // or -1
        const char* reason; // when refused
    };
    // Without --track the channels narrow the choice: channel 1 passes over Drums, whose only note
    // is on channel 10, and lands on Lead. A track named with --track is not swapped for another
    // when it has no fitting notes. With --offset 10 the only note of the default track, at 0 s,
    // lies before the start.
    const std::vector<Case> cases = {
        {{}, 1, ""},
        {{"--channel", "1"}, 2, ""},
        {{"--track", "2"}, 2, ""},
        {{"--track", "0"}, -1, "track 0 \"Conductor\" has no notes"},
        {{"--track", "1", "--channel", "1"}, -1, "track 1 \"Drums\" has no notes on channel 1"},
        {{"--channel", "5,6"}, -1, "no track has notes on channels 5,6"},
        {{"--track", "3"}, -1, "the file has 3 tracks, no track 3"},
        {{"--offset", "10"}, -1, "none of the 1 note is left; left out 1 before the song's start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args.front() + " " + c.args[1]);
        std::string error;
        const auto made = Make(file, c.args, &error);
        if (c.track < 0) {
            EXPECT_FALSE(made);
            EXPECT_EQ(error, c.reason);
        } else {
            ASSERT_TRUE(made) << error;
            EXPECT_EQ(made->track, c.track);
        }
    }
}

TEST(Midi2LevelTest, BombsAreOnlyWhatTheDesignerAsks) {
    TrackOf track;
    track.Note(0, 240, 60, 40, 1).Note(960, 240, 62, 100, 1).Note(1920, 240, 64, 100, 2).Note(2880, 240, 66, 60, 1);
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> bombs;
    };
    // Divided by 127, velocity 40 is about 0.31 and 60 about 0.47, so a limit of 0.5 catches both
    // and 0.4 only the first.
    const std::vector<Case> cases = {
        {{}, {}}, // soft notes are cubes too
        {{"--bombs", "none"}, {}},
        {{"--bombs", "velocity:0.5"}, {"C4", "F#4"}},
        {{"--bombs", "velocity:0.4"}, {"C4"}},
        {{"--bombs", "pitch:64"}, {"E4"}},
        {{"--bombs", "channel:2"}, {"E4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[1]);
        const auto made = Make(Smf({track}), c.args);
        ASSERT_TRUE(made);
        ASSERT_EQ(made->level.notes.size(), 4u);
        std::set<std::string> bombs;
        for (const demo::DemoNote& n : made->level.notes)
            if (!demo::IsCube(n)) bombs.insert(n.name);
        EXPECT_EQ(bombs, c.bombs);
    }
}

TEST(Midi2LevelTest, RowsAreThinnedToTheGap) {
    TrackOf track;
    for (std::uint32_t tick = 0; tick < 30 * 96; tick += 96) track.Note(tick, 48, 60 + static_cast<int>(tick / 96 % 7)); // every 0.1 s
    struct Case {
        std::vector<std::string> args;
        double gap;
        std::size_t rows;
    };
    // The rows lie 0.1 s apart, from 0 to 2.9 s. A gap of 0.2 keeps every second one and 0.4 every
    // fourth, from 0 to 2.8 s, which makes 8. A gap of 0.25 keeps every third, as 0.2 s would be
    // too close, which makes 10.
    const std::vector<Case> cases = {
        {{"--difficulty", "hard"}, 0.0, 30},
        {{"--difficulty", "medium"}, 0.2, 15},
        {{"--difficulty", "easy"}, 0.4, 8},
        {{"--difficulty", "hard", "--min-gap", "0.25"}, 0.25, 10},
        {{"--difficulty", "easy", "--min-gap", "0.15"}, 0.4, 8}, // the larger gap holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto made = Make(Smf({track}), c.args);
        ASSERT_TRUE(made);
        const auto rows = Rows(made->level.notes);
        EXPECT_EQ(rows.size(), c.rows);
        // Each kept row is measured against the next. One level tick of slack, 0.625 / 120 or
        // about 5 ms, covers rounding, since 0.1 s is 19.2 level ticks.
        for (auto it = rows.begin(); std::next(it) != rows.end(); ++it)
            EXPECT_GE(demo::NoteSeconds(std::next(it)->first - it->first, made->level.bpm), c.gap - 0.625 / made->level.bpm);
    }
}

} // namespace
