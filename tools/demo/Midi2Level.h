#pragma once
// Standard MIDI File to level notes: one track's notes, ticks rescaled to 96 per beat,
// velocity 0 to 1, the note number kept (lane = midi - 2). Notes come out by tick, then by
// note number; a note still held at the track's end lasts to its last event.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo/DemoLevel.h"

namespace demo {

struct MidiSong {
    int division = 0;       // ticks per beat in the file
    int bpm = 120;          // from the first tempo event, 120 when there is none
    int trackCount = 0;
    std::vector<DemoNote> notes;
};

// Reads track `track` (0-based) of the file's bytes; nothing with `error` set when the bytes
// are not a Standard MIDI File with that track (or use SMPTE time), or are broken: a length
// past the end, a variable-length quantity over four bytes, running status with no status
// before it, a data byte of 0x80 or more, or a note later than a level's int ticks hold.
// Reasons inside a chunk name the file's byte, counted from 0.
std::optional<MidiSong> ReadMidiTrack(const std::vector<std::uint8_t>& bytes, int track, std::string* error);

// "C-1" for note 0, "C#-1" for 1, ... "C4" for 60.
std::string MidiNoteName(int midi);

// {"notes": [...]}-style list and a whole level entry, as the catalogues write them.
std::string NotesJson(const std::vector<DemoNote>& notes);
std::string LevelEntryJson(const DemoLevel& level);

} // namespace demo
