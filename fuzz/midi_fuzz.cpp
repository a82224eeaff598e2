// midi2level on any bytes: the reader gives every track or a reason; a level made from what it
// reads, with the default options and with drums, chords and bombs allowed, lies on the five
// lanes, in order of tick, with never two notes in one lane at one tick and no row wider than
// the avatar catches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/Midi2Level.h"

namespace {

void Require(bool promise) {
    if (!promise) __builtin_trap();
}

void RequirePlayable(const demo::DemoLevel& level) {
    Require(!level.notes.empty());
    Require(level.bpm >= 20 && level.bpm <= 400);
    for (std::size_t i = 0; i < level.notes.size(); ++i) {
        const demo::DemoNote& note = level.notes[i];
        Require(note.ticks >= 0 && note.durationTicks >= 0);
        Require(note.midi >= 0 && note.midi <= 4);
        Require(note.velocity > 0.0f && note.velocity <= 1.0f);
        if (i == 0) continue;
        const demo::DemoNote& previous = level.notes[i - 1];
        Require(previous.ticks < note.ticks || (previous.ticks == note.ticks && previous.midi < note.midi));
    }
    for (std::size_t row = 0; row < level.notes.size();) {
        std::size_t end = row;
        while (end < level.notes.size() && level.notes[end].ticks == level.notes[row].ticks) ++end;
        Require(level.notes[end - 1].midi - level.notes[row].midi <= 2 && end - row <= 3);
        row = end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    const auto file = demo::ReadMidiFile(bytes, &error);
    Require(file.has_value() == error.empty());
    if (!file) return 0;
    Require(file->division > 0 && file->format <= 1);
    for (const demo::MidiTrack& track : file->tracks) {
        for (const demo::MidiNote& note : track.notes) {
            Require(note.key >= 0 && note.key <= 127 && note.velocity > 0 && note.velocity <= 127);
            Require(note.channel >= 1 && note.channel <= 16 && note.tick <= note.endTick && note.endTick <= track.endTick);
        }
        Require(std::is_sorted(track.notes.begin(), track.notes.end(),
                               [](const demo::MidiNote& a, const demo::MidiNote& b) { return a.tick < b.tick; }));
    }
    demo::ListTracks(*file);
    demo::Midi2LevelOptions options;
    options.midiPath = "fuzz.mid";
    for (const demo::Difficulty difficulty : {demo::Difficulty::Medium, demo::Difficulty::Hard}) {
        options.difficulty = difficulty;
        options.bombs = difficulty == demo::Difficulty::Hard ? demo::BombRule::Velocity : demo::BombRule::None;
        options.bombVelocity = 0.3;
        std::string reason;
        const auto made = demo::MakeLevel(*file, options, &reason);
        Require(made.has_value() == reason.empty());
        if (!made) continue;
        RequirePlayable(made->level);
        demo::CheckLevel(made->level, 60.0, 0.0);
    }
    return 0;
}
