#pragma once
// The demo levels: catalogue records plus the note charts they are played from. Charts are
// made from fixed seeds, so every run gives the same levels.
#include <cstdint>
#include <string>
#include <vector>

#include "charting/ChartCheck.h"
#include "content/Records.h"

namespace demo {

constexpr int kTicksPerBeat = 96;

// The demo charts are written as the game's own catalogue records, plus the song's length.
using DemoNote = NoteData;

inline bool IsCube(const NoteData& note) { return note.velocity > 0.5f; }
inline int Lane(const NoteData& note) { return note.midi - 2; }

struct DemoLevel : LevelData {
    int songBeats = 0; // length of the song
};

// Seconds into the song at which a note at `ticks` reaches the catch line.
double NoteSeconds(int ticks, int bpm);
double SongSeconds(const DemoLevel& level);

// How many notes (cubes and bombs) reach the player a second, from the chart's first note to
// its last; 0 for fewer than two notes.
double NotesPerSecond(const LevelData& level);
// The `complexity` the level cards show as EASY (0), MEDIUM (1) and HARD (2), from that density.
constexpr double kMediumNotesPerSecond = 1.5;
constexpr double kHardNotesPerSecond = 4.0;
int ComplexityOf(const LevelData& level);

// Level 0 (easiest, free), level 1 (priced in gems), level 2 (unlocked by ads).
std::vector<DemoLevel> MakeDemoLevels();
// Levels 3 and 4, which only the content server's catalogue has.
std::vector<DemoLevel> MakeServerOnlyLevels();

// The demo charts are checked as every chart is.
using ::CheckChart;

} // namespace demo
