#pragma once
// The demo levels: catalogue records plus the note charts they are played from. Charts are
// made from fixed seeds, so every run gives the same levels.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

constexpr int kTicksPerBeat = 96;

struct DemoNote {
    std::string name; // note name, e.g. "D-1"
    int ticks = 0;
    int durationTicks = 0;
    float velocity = 0.0f; // above 0.5 a cube, otherwise a bomb
    int midi = 0;          // lane = midi - 2

    bool isCube() const { return velocity > 0.5f; }
    int lane() const { return midi - 2; }
};

struct DemoLevel {
    int id = 0;
    std::string name;
    std::string source; // song file base name
    std::string cover;  // cover address
    std::string author;
    int ads = 0;
    int gems = 0;
    int complexity = 0;
    int bpm = 0;
    int orderBy = 0;
    std::string genre;
    std::vector<DemoNote> notes; // by ticks
    int songBeats = 0;           // length of the song
};

// Seconds into the song at which a note at `ticks` reaches the catch line.
double NoteSeconds(int ticks, int bpm);
double SongSeconds(const DemoLevel& level);

// Level 0 (easiest, free), level 1 (priced in gems), level 2 (unlocked by ads).
std::vector<DemoLevel> MakeDemoLevels();
// Levels 3 and 4, which only the content server's catalogue has.
std::vector<DemoLevel> MakeServerOnlyLevels();

// Everything in a chart that would keep a bot steering to the next cube row from catching
// every cube: lanes off the track, rows too wide to catch at once, bombs closer than two
// lanes to a cube within two beats or lying across the way between two cube rows, a bomb
// as the last note. Empty when the chart is fair.
std::vector<std::string> CheckChart(const DemoLevel& level);

} // namespace demo
