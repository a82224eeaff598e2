#pragma once
// A Standard MIDI File as midi2level reads it: every track's notes with their channels and
// lengths, every tempo event, and the file's ticks per beat.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// "C-1" for note 0, "C#-1" for 1, ... "C4" for 60.
std::string MidiNoteName(int midi);

} // namespace demo
