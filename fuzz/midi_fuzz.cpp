// The MIDI reader of midi2level on any bytes, for its first two tracks: it gives notes or a
// reason, and the notes have ticks and durations of 0 or more, note numbers 0 to 127,
// velocities 0 to 1 and their names, in order of tick, then note number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/Midi2Level.h"

namespace {

void Require(bool promise) {
    if (!promise) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (int track = 0; track < 2; ++track) {
        std::string error;
        const auto song = demo::ReadMidiTrack(bytes, track, &error);
        Require(song.has_value() == error.empty());
        if (!song) continue;
        Require(song->division > 0 && song->bpm > 0);
        const demo::DemoNote* previous = nullptr;
        for (const demo::DemoNote& note : song->notes) {
            Require(note.ticks >= 0 && note.durationTicks >= 0);
            Require(note.midi >= 0 && note.midi <= 127);
            Require(note.velocity > 0.0f && note.velocity <= 1.0f);
            Require(note.name == demo::MidiNoteName(note.midi));
            if (previous) {
                Require(previous->ticks < note.ticks || (previous->ticks == note.ticks && previous->midi <= note.midi));
            }
            previous = &note;
        }
    }
    return 0;
}
