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
//
// The tool's whole face, for the tool, its fuzzer and its benchmark; each step has its own file.
#include "tools/demo/LevelJson.h"
#include "tools/demo/Midi2LevelCommandLine.h"
#include "tools/demo/Midi2LevelOptions.h"
#include "tools/demo/MidiCharting.h"
#include "tools/demo/MidiFile.h"
#include "tools/demo/MidiTrackList.h"
#include "tools/demo/TempoMap.h"
