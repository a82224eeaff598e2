#pragma once
// Standard MIDI File to a level: the file's notes at their true times through its whole tempo
// map, placed on the level's one tempo grid (96 ticks per beat), folded onto the track's five
// lanes (midi 0..4, lane = midi - 2), thinned to what a player can catch, and checked against
// the song it is played with.
//
//   auto file = ReadMidiFile(bytes, &error);        // every track, or why not
//   auto options = ParseMidi2LevelArgs(args, &error);
//   auto made = MakeLevel(*file, *options, &error); // the level's notes and what was done
//   auto problems = CheckLevel(made->level, songSeconds, renderDepth);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

constexpr int kDrumChannel = 10; // counted from 1, as musicians count channels

struct MidiNote {
    std::uint64_t tick = 0; // in the file's ticks
    std::uint64_t endTick = 0;
    int channel = 1; // 1..16
    int key = 0; // note number, 0..127
    int velocity = 0; // 1..127
};

struct MidiTrack {
    std::string name; // its first track name event, empty when it has none
    std::vector<MidiNote> notes; // by tick, then by key
    std::uint64_t endTick = 0; // its last event
};

struct MidiTempo {
    std::uint64_t tick = 0;
    std::uint32_t microsPerBeat = 500000;
};

struct MidiFile {
    int format = 0;
    int division = 0; // ticks per beat
    std::vector<MidiTempo> tempos; // every tempo event of every track, by tick
    std::vector<MidiTrack> tracks;
};

// Reads every track of the file's bytes; nothing with `error` set when the bytes are not a
// Standard MIDI File of format 0 or 1 with ticks per beat, or are broken: a length past the
// end, a variable-length quantity over four bytes, running status with no status before it,
// a data byte of 0x80 or more, or an event later than a level's int ticks hold at 96 per beat.
// Reasons inside a chunk name the file's byte, counted from 0.
[[nodiscard]] std::optional<MidiFile> ReadMidiFile(const std::vector<std::uint8_t>& bytes, std::string* error);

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

// "C-1" for note 0, "C#-1" for 1, ... "C4" for 60.
std::string MidiNoteName(int midi);

// The tracks with name, channels, note count, pitch range and length in seconds.
std::string ListTracks(const MidiFile& file);

enum class LaneMode {
    Contour,
    PitchClass,
    Fixed
};
enum class BombRule {
    None,
    Velocity,
    Pitch,
    Channel
};
enum class Difficulty {
    Easy,
    Medium,
    Hard
};

struct Midi2LevelOptions {
    std::string midiPath;
    bool help = false;
    bool list = false;
    std::optional<int> track; // counted from 0; the first track with notes when not set
    std::vector<int> channels; // 1..16; every channel when empty
    std::optional<int> bpm; // the grid's tempo; the song's longest tempo when not set
    std::optional<double> offset; // seconds of the MIDI at which the song starts
    bool trimLeadIn = false;
    LaneMode lanes = LaneMode::Contour;
    int fixedLane = 2;
    BombRule bombs = BombRule::None;
    double bombVelocity = 0.0; // velocity:X, at or below X (0..1) a bomb
    int bombValue = 0; // pitch:N or channel:N
    double minGap = 0.0; // seconds between rows, at least
    Difficulty difficulty = Difficulty::Medium;
    std::optional<std::string> checkSong;
    double renderDepth = 0.0; // units; the game's default when 0
    std::optional<DemoLevel> entry; // --level ID NAME SOURCE COVER: print a whole level entry
};

// The command line after the program's name, options in any order and the MIDI file anywhere;
// numbers are read whole ("12abc" is refused). Nothing with `error` set on a bad command line.
std::optional<Midi2LevelOptions> ParseMidi2LevelArgs(const std::vector<std::string>& args, std::string* error);
std::string Midi2LevelUsage();

struct MadeLevel {
    DemoLevel level; // bpm and notes set; the rest from --level
    std::vector<std::string> report; // what a level designer needs to know: grid, song start, drops
    double songStart = 0.0; // seconds of the MIDI at which the level's time 0 lies
    int track = 0;
};

// The level from `file` as `options` ask; nothing with `error` set when the selection holds no
// notes, none is left to play, or it names a track the file does not have.
[[nodiscard]] std::optional<MadeLevel> MakeLevel(const MidiFile& file, const Midi2LevelOptions& options, std::string* error);

// A level made here is checked as every chart is (charting/ChartCheck.h).
using ::ChartProblem;
using ::CheckLevel;

// {"notes": [...]}-style list and a whole level entry, as the catalogues write them.
std::string NotesJson(const std::vector<DemoNote>& notes);
std::string LevelEntryJson(const DemoLevel& level);

} // namespace demo
