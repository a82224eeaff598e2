/*
 * Turns the bytes of a MIDI file into tempos and per-track notes. ReadMidiFile checks the header,
 * then walks the chunks and gives ReadTrack a Reader bounded to one chunk, so a track can't read
 * on into the next. ReadTrack pairs note-ons with note-offs and appends tempo events to one list
 * shared by the whole file, which is put in order only after the last track. The division must be
 * known to be non-zero before the first track is read, because Rescale divides by it. A failure
 * inside a track gains the track's number on its way up.
 */
#include "tools/demo/MidiFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>

#include "tools/demo/DemoLevel.h"
#include "tools/demo/Midi2LevelText.h"

namespace demo {
namespace {

// Reads big-endian numbers and variable-length quantities; `base` is where `data` sits in the
// file, so that reasons name the file's byte.
class Reader {
public:
    enum class Vlq {
        Read,
        CutShort,
        TooLong
    };

    // `at_` never passes `size_`, since Byte and Skip both check first, so Left() can't wrap below
    // zero.
    Reader(const std::uint8_t* data, std::size_t size, std::size_t base = 0) : data_(data), size_(size), base_(base) {}
    bool AtEnd() const { return at_ >= size_; }
    std::size_t Left() const { return size_ - at_; }
    std::size_t Offset() const { return base_ + at_; }
    bool Byte(std::uint8_t& out) {
        if (at_ >= size_) return false;
        out = data_[at_++];
        return true;
    }
    bool Peek(std::uint8_t& out) const {
        if (at_ >= size_) return false;
        out = data_[at_];
        return true;
    }
    bool Big(int bytes, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            std::uint8_t b;
            if (!Byte(b)) return false;
            out = (out << 8) | b;
        }
        return true;
    }
    // a quantity holds at most four bytes, 28 bits
    Vlq Quantity(std::uint32_t& out) {
        // Each byte gives seven bits, high bits first, and a set top bit means more follow: 0x83
        // 0x60 is 3, then 3 * 128 + 96 = 480.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(b)) return Vlq::CutShort;
            out = (out << 7) | (b & 0x7f);
            if (!(b & 0x80)) return Vlq::Read;
        }
        return Vlq::TooLong;
    }
    bool Skip(std::size_t n) {
        // Compared with what is left rather than as `at_ + n`, which could wrap for a huge n.
        if (n > Left()) return false;
        at_ += n;
        return true;
    }
    const std::uint8_t* Here() const { return data_ + at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t base_;
    std::size_t at_ = 0;
};

std::string AtByte(std::size_t offset) { return " at byte " + std::to_string(offset); }

// `what` at `offset` in the file, or why it could not be read there.
bool ReadQuantity(Reader& track, std::uint32_t& out, const char* what, std::string* error) {
    // Taken before the read, which moves the reader on even when it fails.
    const std::size_t offset = track.Offset();
    switch (track.Quantity(out)) {
    case Reader::Vlq::Read: return true;
    case Reader::Vlq::CutShort: return Fail(error, std::string(what) + " is cut short" + AtByte(offset));
    case Reader::Vlq::TooLong:
        return Fail(error, std::string(what) + " is longer than four bytes" + AtByte(offset));
    }
    return false;
}

// File ticks to level ticks, rounded to the nearest.
std::uint64_t Rescale(std::uint64_t tick, int division) {
    // Adding half the divisor first makes the integer division round. With 96 level ticks and 480
    // file ticks per beat, tick 7 gives (672 + 240) / 480 = 1 and tick 8 gives (768 + 240) / 480 =
    // 2.
    return (tick * static_cast<std::uint64_t>(kTicksPerBeat) + static_cast<std::uint64_t>(division) / 2) /
           static_cast<std::uint64_t>(division);
}

// A note-on still waiting for its note-off.
struct Held {
    std::uint64_t tick;
    int velocity;
};

// The reader is a copy, so the caller's position stays at the start of the chunk and the caller
// has to skip it.
bool ReadTrack(Reader track, MidiFile& file, MidiTrack& out, std::string* error) {
    std::map<int, std::deque<Held>> held; // channel * 128 + note
    std::uint64_t tick = 0;
    // 0 stands for no status yet; a real status byte has its top bit set.
    std::uint8_t status = 0;
    bool named = false;
    while (!track.AtEnd()) {
        std::uint32_t delta;
        if (!ReadQuantity(track, delta, "a delta time", error)) return false;
        tick += delta;
        // level ticks are ints; checked at every step, the sum can't wrap
        if (Rescale(tick, file.division) > static_cast<std::uint64_t>(INT32_MAX))
            return Fail(error, "an event" + AtByte(track.Offset()) + " lies at tick " + std::to_string(tick) +
                                   ", later than a level can hold");
        std::uint8_t first;
        const std::size_t eventAt = track.Offset();
        if (!track.Peek(first)) return Fail(error, "an event is cut short" + AtByte(eventAt));
        // The byte is only peeked at so far: a status is consumed here, while under running status
        // it is the first data byte and must stay unread for the loop below.
        if (first & 0x80) {
            track.Byte(first);
            // Meta and system exclusive events leave the remembered channel status as it was.
            if (first < 0xf0) status = first;
        } else if (status == 0) {
            return Fail(error, "running status without a status" + AtByte(eventAt));
        } else {
            first = status;
        }
        if (first == 0xff) {
            std::uint8_t type;
            std::uint32_t length;
            if (!track.Byte(type)) return Fail(error, "a meta event is cut short" + AtByte(eventAt));
            if (!ReadQuantity(track, length, "a meta event's length", error)) return false;
            if (length > track.Left()) return Fail(error, "a meta event is cut short" + AtByte(eventAt));
            const std::uint8_t* t = track.Here();
            // Three bytes, high first: 07 A1 20 is 500000 microseconds per beat, or 120 beats per
            // minute.
            if (type == 0x51 && length == 3) {
                const std::uint32_t micros = (std::uint32_t(t[0]) << 16) | (std::uint32_t(t[1]) << 8) | t[2];
                if (micros > 0) file.tempos.push_back({tick, micros}); // a tempo of 0 would stop time
            } else if (type == 0x03 && !named) {
                out.name.assign(reinterpret_cast<const char*>(t), length);
                named = true;
            }
            // Skips the whole payload whatever the type, so unknown meta events pass harmlessly;
            // the length was checked above, so this can't fail.
            track.Skip(length);
            // End of track: bytes left in the chunk are ignored, and this event's tick becomes the
            // track's end.
            if (type == 0x2f) break;
            continue;
        }
        if (first == 0xf0 || first == 0xf7) {
            std::uint32_t length;
            if (!ReadQuantity(track, length, "a system exclusive event's length", error)) return false;
            if (!track.Skip(length)) return Fail(error, "a system exclusive event is cut short" + AtByte(eventAt));
            continue;
        }
        const int kind = first & 0xf0;
        const int channel = first & 0x0f;
        // Program change and channel pressure carry one data byte, the other channel events two.
        const int dataBytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
        std::array<std::uint8_t, 2> d{};
        for (int i = 0; i < dataBytes; ++i) {
            const std::size_t dataAt = track.Offset();
            std::uint8_t& data = d[static_cast<std::size_t>(i)];
            if (!track.Byte(data)) return Fail(error, "a channel event is cut short" + AtByte(eventAt));
            // a data byte at 0x80 or above is a status: the event is broken, not a note above 127
            if (data & 0x80) return Fail(error, "a channel event's data byte " + Hex(data) + AtByte(dataAt) + " is not below 0x80");
        }
        const int key = channel * 128 + d[0];
        // A note-on with velocity 0 falls through to the branch below and counts as a note-off.
        if (kind == 0x90 && d[1] > 0) {
            held[key].push_back({tick, d[1]});
        } else if (kind == 0x80 || kind == 0x90) {
            auto& queue = held[key];
            if (queue.empty()) continue; // an off without an on
            // The oldest note-on of the key is closed first. With ons at ticks 0 and 10 and offs
            // at 20 and 30, the notes are 0..20 and 10..30.
            out.notes.push_back({queue.front().tick, tick, channel + 1, d[0], queue.front().velocity});
            queue.pop_front();
        }
    }
    out.endTick = tick;
    // Notes never switched off last until the track's end. The map key splits back into its parts:
    // 1188 is channel 1188 / 128 + 1 = 10, note 1188 % 128 = 36.
    for (auto& [key, queue] : held)
        for (const Held& h : queue) out.notes.push_back({h.tick, tick, key / 128 + 1, key % 128, h.velocity});
    // Notes were added as they ended, not as they began, so they need sorting by start. Equal tick
    // and key, as on two channels, keep the order in which they were added.
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const MidiNote& a, const MidiNote& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.key < b.key;
    });
    return true;
}

} // namespace

// Expects a note number of 0 or more, as a negative one could index outside the table. For 69, 69
// % 12 = 9 picks "A" and 69 / 12 - 1 = 4 gives "A4".
std::string MidiNoteName(int midi) {
    static constexpr std::array<const char*, 12> names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[static_cast<std::size_t>(midi % 12)]) + std::to_string(midi / 12 - 1);
}

std::optional<MidiFile> ReadMidiFile(const std::vector<std::uint8_t>& bytes, std::string* error) {
    Reader header(bytes.data(), bytes.size());
    std::uint32_t magic, length, format, tracks, division;
    // The reads run left to right and stop at the first that fails. Format, track count and
    // division fill six bytes, so refusing a shorter length also keeps `length - 6` below from
    // wrapping.
    if (!header.Big(4, magic) || magic != 0x4d546864 || !header.Big(4, length) || length < 6 || !header.Big(2, format) ||
        !header.Big(2, tracks) || !header.Big(2, division)) {
        Fail(error, "not a Standard MIDI File (no MThd header)");
        return std::nullopt;
    }
    if (!header.Skip(length - 6)) {
        Fail(error, "the header's length " + std::to_string(length) + " runs past the end of the file");
        return std::nullopt;
    }
    if (format > 1) {
        Fail(error, "format " + std::to_string(format) + " (tracks that are separate songs) is not supported");
        return std::nullopt;
    }
    // A set top bit means the division counts frames of a second instead of ticks per beat.
    if (division & 0x8000) {
        Fail(error, "SMPTE time division is not supported");
        return std::nullopt;
    }
    if (division == 0) {
        Fail(error, "a time division of 0 ticks per beat");
        return std::nullopt;
    }
    MidiFile file;
    file.format = static_cast<int>(format);
    file.division = static_cast<int>(division);
    // Sized once before the loop, so a file with fewer track chunks than the header claims is an
    // error, not a shorter list.
    file.tracks.resize(tracks);
    for (std::uint32_t i = 0; i < tracks; ++i) {
        std::uint32_t chunk, size;
        const std::size_t chunkAt = header.Offset();
        if (header.AtEnd()) {
            Fail(error, "the file ends before track " + std::to_string(i));
            return std::nullopt;
        }
        if (!header.Big(4, chunk) || !header.Big(4, size)) {
            Fail(error, "track " + std::to_string(i) + " is cut short" + AtByte(chunkAt));
            return std::nullopt;
        }
        if (size > header.Left()) {
            Fail(error, "track " + std::to_string(i) + " is cut short: the chunk" + AtByte(chunkAt) + " says " +
                            std::to_string(size) + " bytes, the file holds " + std::to_string(header.Left()));
            return std::nullopt;
        }
        if (chunk != 0x4d54726b) { // not MTrk: skip unknown chunks without counting them
            header.Skip(size);
            // Undoes the loop's ++i so that the same track slot is tried again. At 0 the unsigned
            // value wraps and the increment brings it back. The loop still ends, as each skipped
            // chunk uses up at least its eight header bytes.
            --i;
            continue;
        }
        std::string reason;
        if (!ReadTrack(Reader(header.Here(), size, header.Offset()), file, file.tracks[i], &reason)) {
            Fail(error, "track " + std::to_string(i) + ": " + reason);
            return std::nullopt;
        }
        header.Skip(size);
    }
    // Each track appended its tempos from its own start, so the joined list is out of order when
    // several tracks hold some. At equal ticks the later track's tempo stays last.
    std::stable_sort(file.tempos.begin(), file.tempos.end(),
                     [](const MidiTempo& a, const MidiTempo& b) { return a.tick < b.tick; });
    return file;
}

} // namespace demo
