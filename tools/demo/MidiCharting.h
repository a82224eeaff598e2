#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"
#include "tools/demo/Midi2LevelOptions.h"
#include "tools/demo/MidiFile.h"

namespace demo {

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

} // namespace demo
