#pragma once
// Standard MIDI files made byte by byte for the tool's tests, and the level the tool makes of one.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/demo/Midi2Level.h"

namespace midifixtures {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

inline Bytes Chunk(const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    Append(out, {int(n >> 24), int((n >> 16) & 0xff), int((n >> 8) & 0xff), int(n & 0xff)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Format 1, 480 ticks per beat: a tempo track (100 bpm) and a note track that uses running
// status, a note-on of velocity 0 as an off, a long delta (two-byte length) and a note held
// past the end.
inline Bytes TwoTrackFile() {
    Bytes tempo;
    Append(tempo, {0x00, 0xff, 0x51, 0x03, 0x09, 0x27, 0xc0}); // 600000 us per beat
    Append(tempo, {0x00, 0xff, 0x2f, 0x00});
    Bytes notes;
    Append(notes, {0x00, 0xff, 0x03, 0x04, 'L', 'e', 'a', 'd'});
    Append(notes, {0x00, 0x90, 62, 127}); // D4 on at 0
    Append(notes, {0x00, 60, 64}); // C4 on at 0, running status
    Append(notes, {0x83, 0x60, 62, 0}); // D4 off at 480
    Append(notes, {0x00, 0x80, 60, 0}); // C4 off at 480
    Append(notes, {0x81, 0x70, 0x90, 2, 38}); // note 2 on at 720
    Append(notes, {0x78, 0xb0, 7, 100}); // controller at 840
    Append(notes, {0x00, 0xff, 0x2f, 0x00});
    Bytes file = Chunk("MThd", {0, 1, 0, 2, 0x01, 0xe0});
    for (const Bytes& chunk : {Chunk("MTrk", tempo), Chunk("MTrk", notes)}) file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// One track of `body` in a format 0 file of `division` ticks per beat; the body starts at
// byte 22.
inline Bytes OneTrackFile(const Bytes& body, int division = 480) {
    Bytes header;
    Append(header, {0, 0, 0, 1, (division >> 8) & 0x7f, division & 0xff});
    Bytes file = Chunk("MThd", header);
    const Bytes track = Chunk("MTrk", body);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

inline Bytes Events(std::initializer_list<int> bytes) {
    Bytes out;
    Append(out, bytes);
    return out;
}

// A track from events at file ticks; at one tick, note-offs go before note-ons.
class TrackOf {
public:
    TrackOf& Name(const std::string& name) {
        Bytes event = {0xff, 0x03, static_cast<std::uint8_t>(name.size())};
        event.insert(event.end(), name.begin(), name.end());
        return Add(0, 0, event);
    }
    TrackOf& Tempo(std::uint32_t tick, int bpm) {
        const auto micros = static_cast<std::uint32_t>(60000000 / bpm);
        return Add(tick, 0, {0xff, 0x51, 0x03, std::uint8_t(micros >> 16), std::uint8_t(micros >> 8), std::uint8_t(micros)});
    }
    TrackOf& Note(std::uint32_t tick, std::uint32_t length, int key, int velocity = 100, int channel = 1) {
        Add(tick, 2, {std::uint8_t(0x90 | (channel - 1)), std::uint8_t(key), std::uint8_t(velocity)});
        return Add(tick + length, 1, {std::uint8_t(0x80 | (channel - 1)), std::uint8_t(key), 0});
    }
    Bytes Body() const {
        auto events = events_;
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        Bytes out;
        std::uint32_t at = 0;
        for (const Event& e : events) {
            Quantity(out, e.tick - at);
            at = e.tick;
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        Append(out, {0x00, 0xff, 0x2f, 0x00});
        return out;
    }

private:
    struct Event {
        std::uint32_t tick;
        int order;
        Bytes bytes;
    };
    TrackOf& Add(std::uint32_t tick, int order, Bytes bytes) {
        events_.push_back({tick, order, std::move(bytes)});
        return *this;
    }
    static void Quantity(Bytes& out, std::uint32_t value) {
        Bytes groups = {std::uint8_t(value & 0x7f)};
        while (value >>= 7) groups.insert(groups.begin(), std::uint8_t(0x80 | (value & 0x7f)));
        out.insert(out.end(), groups.begin(), groups.end());
    }
    std::vector<Event> events_;
};

inline Bytes Smf(const std::vector<TrackOf>& tracks, int format = 1, int division = 480) {
    Bytes file = Chunk("MThd", {0, std::uint8_t(format), 0, std::uint8_t(tracks.size()), std::uint8_t(division >> 8),
                                std::uint8_t(division & 0xff)});
    for (const TrackOf& track : tracks) {
        const Bytes chunk = Chunk("MTrk", track.Body());
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

// The level midi2level makes from `bytes` with these options after the file's name, or why not.
inline std::optional<demo::MadeLevel> Make(const Bytes& bytes, std::vector<std::string> args, std::string* error = nullptr) {
    args.insert(args.begin(), "song.mid");
    std::string reason;
    const auto options = demo::ParseMidi2LevelArgs(args, &reason);
    const auto file = demo::ReadMidiFile(bytes, &reason);
    if (!options || !file) {
        ADD_FAILURE() << reason;
        return std::nullopt;
    }
    auto made = demo::MakeLevel(*file, *options, &reason);
    if (error) *error = reason;
    return made;
}

inline double LevelSeconds(const demo::MadeLevel& made, const demo::DemoNote& note) {
    return demo::NoteSeconds(note.ticks, made.level.bpm) + made.songStart;
}

} // namespace midifixtures
