#pragma once
// Synthesizes a level's song from its chart: every note is a short sound exactly at its tick
// (cubes a plucked tone pitched and panned by lane, bombs a low thud), over a drum and bass
// bed in the level's tempo. Interleaved stereo floats; the same level gives the same samples.
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

constexpr int kSongFrequency = 44100;

std::vector<float> SynthesizeSong(const DemoLevel& level, int frequency = kSongFrequency);

// The sample frame at which a note's sound begins.
long long NoteOnsetFrame(int ticks, int bpm, int frequency = kSongFrequency);

} // namespace demo
