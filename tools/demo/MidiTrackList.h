#pragma once
#include <string>

#include "tools/demo/MidiFile.h"

namespace demo {

// The tracks with name, channels, note count, pitch range and length in seconds.
std::string ListTracks(const MidiFile& file);

} // namespace demo
