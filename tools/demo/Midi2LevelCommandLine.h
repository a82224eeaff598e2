#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/demo/Midi2LevelOptions.h"

namespace demo {

// The command line after the program's name, options in any order and the MIDI file anywhere;
// numbers are read whole ("12abc" is refused). Nothing with `error` set on a bad command line.
std::optional<Midi2LevelOptions> ParseMidi2LevelArgs(const std::vector<std::string>& args, std::string* error);
std::string Midi2LevelUsage();

} // namespace demo
