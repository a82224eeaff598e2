#pragma once
// What the midi2level command line asks for: the file, the track and channels, the grid, where
// the song starts, how notes take lanes and become bombs, and how thin the level is.
#include <optional>
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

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

} // namespace demo
