/*
 * Describes a parsed MIDI file as text: a line for the whole file, then one for each track. Ticks
 * become seconds through a single TempoMap built from the file, so tempo events in one track count
 * for the times of all.
 */
#include "tools/demo/MidiTrackList.h"

#include <algorithm>
#include <cstdint>

#include "tools/demo/Midi2LevelText.h"
#include "tools/demo/TempoMap.h"

namespace demo {
namespace {

// Bit c stands for channel c, counted from 1, so bit 0 is unused: 0x402 has bits 1 and 10 set and
// gives "1,10".
std::string ChannelList(std::uint32_t mask) {
    std::string out;
    for (int c = 1; c <= 16; ++c)
        if (mask & (1u << c)) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

} // namespace

std::string ListTracks(const MidiFile& file) {
    const TempoMap tempo(file);
    std::uint64_t end = 0;
    for (const MidiTrack& track : file.tracks) end = std::max(end, track.endTick);
    std::string out = "format " + std::to_string(file.format) + ", " + std::to_string(file.tracks.size()) + " tracks, " +
                      std::to_string(file.division) + " ticks per beat, " + std::to_string(tempo.Changes()) +
                      " tempo changes, " + Fixed(tempo.Seconds(end), 1) + " s\n";
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        const MidiTrack& track = file.tracks[i];
        out += "track " + std::to_string(i) + " \"" + Printable(track.name) + "\": ";
        if (track.notes.empty()) {
            out += "no notes\n";
            continue;
        }
        std::uint32_t channels = 0;
        // Start at opposite ends so that the first note sets both.
        int low = 127, high = 0;
        std::uint64_t last = 0;
        for (const MidiNote& note : track.notes) {
            channels |= 1u << note.channel;
            low = std::min(low, note.key);
            high = std::max(high, note.key);
            // Notes are sorted by start, so the last one need not end last; the earliest start is
            // simply the front note.
            last = std::max(last, note.endTick);
        }
        out += "channels " + ChannelList(channels) + ", " + std::to_string(track.notes.size()) + " notes, " +
               MidiNoteName(low) + ".." + MidiNoteName(high) + ", " + Fixed(tempo.Seconds(track.notes.front().tick), 1) +
               ".." + Fixed(tempo.Seconds(last), 1) + " s\n";
    }
    return out;
}

} // namespace demo
