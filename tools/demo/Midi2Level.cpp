/*
 * Reads a Standard MIDI File and turns one of its tracks into a level chart. ReadMidiFile parses
 * the bytes into notes and tempo events timed in file ticks, and TempoMap turns those ticks into
 * seconds. MakeLevel then picks a track, groups its notes into rows on the level's own grid, gives
 * the notes lanes and marks bombs. ParseMidi2LevelArgs fills the options that steer this, and
 * ListTracks describes a file instead of charting it. Parsing and charting failures come back as
 * an empty result with the reason in the optional error string.
 */
#include "tools/demo/Midi2Level.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>

#include "content/Defaults.h"
#include "gameplay/LevelChart.h"
#include "tools/demo/Catalogue.h"

namespace demo {
namespace {

// Reads big-endian numbers and variable-length quantities; `base` is where `data` sits in the
// file, so that reasons name the file's byte.
class Reader {
public:
    // The two failures are kept apart so that ReadQuantity can tell a file that ends early from a
    // malformed number.
    enum class Vlq {
        Read,
        CutShort,
        TooLong
    };

    // The reader only points at the bytes, so the buffer must outlive it.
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
    // Holds at most four bytes; with more, the first ones would be shifted out. A failed read has
    // already used up the bytes it found.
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
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(b)) return Vlq::CutShort;
            // Each byte adds seven bits, and a set top bit means another byte follows: 0x81 0x48
            // gives (1 << 7) | 72 = 200.
            out = (out << 7) | (b & 0x7f);
            if (!(b & 0x80)) return Vlq::Read;
        }
        return Vlq::TooLong;
    }
    // Moves either by all n bytes or not at all, so at_ never passes size_ and Left cannot wrap.
    bool Skip(std::size_t n) {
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

// Always returns false, so a bool function can report and leave in one statement. Callers that
// return an optional call it and then return nullopt themselves.
bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

std::string AtByte(std::size_t offset) { return " at byte " + std::to_string(offset); }

std::string Hex(int byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(byte >> 4) & 0xf] + digits[byte & 0xf];
}

// `what` at `offset` in the file, or why it could not be read there.
bool ReadQuantity(Reader& track, std::uint32_t& out, const char* what, std::string* error) {
    // Taken before reading, so that the message names the quantity's first byte and not the one
    // where reading stopped.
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
    // Adding half the divisor before the integer division rounds to the nearest: at 480 ticks a
    // beat, tick 243 is 48.6 level ticks and gives (23328 + 240) / 480 = 49.
    return (tick * static_cast<std::uint64_t>(kTicksPerBeat) + static_cast<std::uint64_t>(division) / 2) /
           static_cast<std::uint64_t>(division);
}

// A note that has started and waits for its note-off.
struct Held {
    std::uint64_t tick;
    int velocity;
};

// The reader is a copy, so the caller's position stays at the start of the chunk and the caller
// has to skip it. Tempos go to the file, because they apply to all tracks; the notes, name and end
// go to `out`. A failure can leave both partly filled, and ReadMidiFile then drops the whole file.
bool ReadTrack(Reader track, MidiFile& file, MidiTrack& out, std::string* error) {
    std::map<int, std::deque<Held>> held; // channel * 128 + note
    std::uint64_t tick = 0;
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
        if (first & 0x80) {
            track.Byte(first);
            // Only statuses below 0xF0 are kept for running status, so a meta or system exclusive
            // event in between leaves the last channel status in force.
            if (first < 0xf0) status = first;
        } else if (status == 0) {
            return Fail(error, "running status without a status" + AtByte(eventAt));
        } else {
            // The byte was only peeked at, so it is still there to be read as the event's first
            // data byte.
            first = status;
        }
        if (first == 0xff) {
            std::uint8_t type;
            std::uint32_t length;
            if (!track.Byte(type)) return Fail(error, "a meta event is cut short" + AtByte(eventAt));
            if (!ReadQuantity(track, length, "a meta event's length", error)) return false;
            // Must come before the bytes at Here are used: the tempo and the name below read them
            // without further checks.
            if (length > track.Left()) return Fail(error, "a meta event is cut short" + AtByte(eventAt));
            const std::uint8_t* t = track.Here();
            // Three bytes, high byte first, give the microseconds per beat: 07 A1 20 is 500000,
            // which is 120 bpm.
            if (type == 0x51 && length == 3) {
                const std::uint32_t micros = (std::uint32_t(t[0]) << 16) | (std::uint32_t(t[1]) << 8) | t[2];
                if (micros > 0) file.tempos.push_back({tick, micros}); // a tempo of 0 would stop time
            } else if (type == 0x03 && !named) {
                out.name.assign(reinterpret_cast<const char*>(t), length);
                named = true;
            }
            // Goes by the stated length whatever the type, so meta events of no interest here are
            // passed over correctly.
            track.Skip(length);
            // End of track: whatever else the chunk holds is ignored, and `tick` becomes the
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
        // Program changes and channel pressure carry one data byte, the other channel messages
        // two. A wrong count here would put the reader out of step for the rest of the track.
        const int dataBytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
        std::array<std::uint8_t, 2> d{};
        for (int i = 0; i < dataBytes; ++i) {
            const std::size_t dataAt = track.Offset();
            std::uint8_t& data = d[static_cast<std::size_t>(i)];
            if (!track.Byte(data)) return Fail(error, "a channel event is cut short" + AtByte(eventAt));
            // a data byte at 0x80 or above is a status: the event is broken, not a note above 127
            if (data & 0x80) return Fail(error, "a channel event's data byte " + Hex(data) + AtByte(dataAt) + " is not below 0x80");
        }
        // One number for channel and note, taken apart again below: note 36 on channel index 9 is
        // 9 * 128 + 36 = 1188, and 1188 / 128 + 1 gives channel 10.
        const int key = channel * 128 + d[0];
        // A note-on with velocity 0 means note-off, so it falls through to the next branch. Stored
        // velocities are therefore at least 1.
        if (kind == 0x90 && d[1] > 0) {
            held[key].push_back({tick, d[1]});
        } else if (kind == 0x80 || kind == 0x90) {
            // An off ends the oldest note still held on that key. When a key is struck twice
            // before its first off, the two notes end in the order they began.
            auto& queue = held[key];
            if (queue.empty()) continue; // an off without an on
            out.notes.push_back({queue.front().tick, tick, channel + 1, d[0], queue.front().velocity});
            queue.pop_front();
        }
    }
    out.endTick = tick;
    // Notes that never got their off last until the end of the track instead of being lost.
    for (auto& [key, queue] : held)
        for (const Held& h : queue) out.notes.push_back({h.tick, tick, key / 128 + 1, key % 128, h.velocity});
    // Notes were added in the order they ended. ListTracks and MakeLevel take the front note as
    // the earliest, so they must be in order of start.
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const MidiNote& a, const MidiNote& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.key < b.key;
    });
    return true;
}

} // namespace

// Counts octaves so that 60 is C4 and 0 is C-1. `midi` must not be negative, or the table index
// would be.
std::string MidiNoteName(int midi) {
    static constexpr std::array<const char*, 12> names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[static_cast<std::size_t>(midi % 12)]) + std::to_string(midi / 12 - 1);
}

// Gives the whole file or nothing. The division has to be stored before the tracks are read,
// because ReadTrack rescales with it. Reading stops once the number of tracks the header names has
// been found, so bytes after them are not looked at.
std::optional<MidiFile> ReadMidiFile(const std::vector<std::uint8_t>& bytes, std::string* error) {
    Reader header(bytes.data(), bytes.size());
    std::uint32_t magic, length, format, tracks, division;
    if (!header.Big(4, magic) || magic != 0x4d546864 || !header.Big(4, length) || length < 6 || !header.Big(2, format) ||
        !header.Big(2, tracks) || !header.Big(2, division)) {
        Fail(error, "not a Standard MIDI File (no MThd header)");
        return std::nullopt;
    }
    // Six bytes of the header are read by now; a longer header is allowed and its extra bytes are
    // skipped.
    if (!header.Skip(length - 6)) {
        Fail(error, "the header's length " + std::to_string(length) + " runs past the end of the file");
        return std::nullopt;
    }
    if (format > 1) {
        Fail(error, "format " + std::to_string(format) + " (tracks that are separate songs) is not supported");
        return std::nullopt;
    }
    // The top bit marks a division in frames per second instead of ticks per beat.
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
            // Cancels the loop's increment, so the next chunk is tried for the same track. At i =
            // 0 this wraps and the increment wraps it back, which is well defined for unsigned
            // numbers. Each pass uses up at least the eight bytes of a chunk header, so the loop
            // still ends.
            --i;
            continue;
        }
        std::string reason;
        // The track gets a reader limited to its own chunk, so a broken event cannot run into the
        // next one. Passing the offset makes its messages count from the start of the file.
        if (!ReadTrack(Reader(header.Here(), size, header.Offset()), file, file.tracks[i], &reason)) {
            Fail(error, "track " + std::to_string(i) + ": " + reason);
            return std::nullopt;
        }
        header.Skip(size);
    }
    // Tempos were gathered track by track. The sort is stable, so of two at one tick the one read
    // later stays later, which TempoMap relies on.
    std::stable_sort(file.tempos.begin(), file.tempos.end(),
                     [](const MidiTempo& a, const MidiTempo& b) { return a.tick < b.tick; });
    return file;
}

// Builds steps that each hold the time at which they start. At 480 ticks a beat the opening 120
// bpm takes 0.5 / 480 s a tick, so a change at tick 960 starts at 1.0 s. The tempos must be sorted
// by tick, or the unsigned difference would wrap. A division of 0 or less falls back to
// kTicksPerBeat.
TempoMap::TempoMap(const MidiFile& file) {
    const double division = file.division > 0 ? file.division : kTicksPerBeat;
    steps_.push_back({0, 0.0, 500000, 0.5 / division});
    for (const MidiTempo& tempo : file.tempos) {
        const double perTick = tempo.microsPerBeat / 1e6 / division;
        Step& last = steps_.back();
        if (tempo.tick == last.tick) { // the later of two tempos at one tick holds
            last.microsPerBeat = tempo.microsPerBeat;
            last.secondsPerTick = perTick;
            continue;
        }
        const double seconds = last.seconds + static_cast<double>(tempo.tick - last.tick) * last.secondsPerTick;
        steps_.push_back({tempo.tick, seconds, tempo.microsPerBeat, perTick});
    }
}

// Finds the first step after `tick` and goes back one. The first step is at tick 0, so there is
// always one to go back to; a tick right on a change belongs to the new tempo.
std::size_t TempoMap::StepAt(std::uint64_t tick) const {
    auto after = std::upper_bound(steps_.begin(), steps_.end(), tick,
                                  [](std::uint64_t t, const Step& s) { return t < s.tick; });
    return static_cast<std::size_t>(after - steps_.begin()) - 1;
}

// The opening step is not a change, so a song with one tempo from tick 0 has 0. An event that
// repeats the tempo in force still counts, because steps are told apart by tick only.
int TempoMap::Changes() const {
    // the 120 bpm assumed before a tempo event at tick 0 was never heard
    return static_cast<int>(steps_.size()) - (steps_.size() > 1 && steps_[1].tick == 0 ? 2 : 1);
}

double TempoMap::Seconds(std::uint64_t tick) const {
    const Step& step = steps_[StepAt(tick)];
    return step.seconds + static_cast<double>(tick - step.tick) * step.secondsPerTick;
}

// Adds up how many seconds each tempo lasts between the two ticks and returns the one with the
// most. Tempos are first rounded to whole bpm, so small drifts count as one tempo: 545455
// microseconds a beat counts as 110. `share` receives the winner's part of the time, from 0 to 1.
int TempoMap::LongestBpm(std::uint64_t from, std::uint64_t to, double* share) const {
    auto bpmOf = [](const Step& s) { return static_cast<int>(std::lround(60e6 / s.microsPerBeat)); };
    if (share) *share = 1.0;
    if (to <= from) return bpmOf(steps_[StepAt(from)]); // a song of one instant has the tempo it starts in
    std::map<int, double> seconds;
    double total = 0.0;
    for (std::size_t i = StepAt(from); i < steps_.size() && steps_[i].tick < to; ++i) {
        // Clips the step to the range asked for, as the first and last step usually reach beyond
        // it.
        const std::uint64_t begin = std::max(from, steps_[i].tick);
        const std::uint64_t end = i + 1 < steps_.size() ? std::min(to, steps_[i + 1].tick) : to;
        const double lasts = static_cast<double>(end - begin) * steps_[i].secondsPerTick;
        seconds[bpmOf(steps_[i])] += lasts;
        total += lasts;
    }
    int best = 120;
    double bestSeconds = -1.0;
    // The map runs from slow to fast and only a longer time replaces the best, so in a tie the
    // slower tempo wins.
    for (const auto& [bpm, s] : seconds)
        if (s > bestSeconds) best = bpm, bestSeconds = s;
    if (share && total > 0.0) *share = bestSeconds / total;
    return best;
}

namespace {

// The buffer bounds the result: a number too long for it is cut short.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Track names come in whatever encoding the sequencer used: show the bytes outside ASCII as codes.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters and DEL are written as codes too, so a name cannot break up the
        // listing: byte 0xE9 becomes \xE9.
        if (byte >= 0x20 && byte < 0x7f) out += c;
        else out += "\\x" + Hex(byte).substr(2);
    }
    return out;
}

// Bit c stands for channel c, counted from 1, so bit 0 stays unused.
std::string ChannelList(std::uint32_t mask) {
    std::string out;
    for (int c = 1; c <= 16; ++c)
        if (mask & (1u << c)) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

} // namespace

// The song's length is the end of the longest track, silent ones included, since a track without
// notes may still run on.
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
        // Notes are sorted by start, so the front one begins first. The last end has to be
        // searched for, because a long early note can outlast later ones.
        std::uint32_t channels = 0;
        int low = 127, high = 0;
        std::uint64_t last = 0;
        for (const MidiNote& note : track.notes) {
            channels |= 1u << note.channel;
            low = std::min(low, note.key);
            high = std::max(high, note.key);
            last = std::max(last, note.endTick);
        }
        out += "channels " + ChannelList(channels) + ", " + std::to_string(track.notes.size()) + " notes, " +
               MidiNoteName(low) + ".." + MidiNoteName(high) + ", " + Fixed(tempo.Seconds(track.notes.front().tick), 1) +
               ".." + Fixed(tempo.Seconds(last), 1) + " s\n";
    }
    return out;
}

namespace {

// Accepts the text only if all of it is a number: an empty string, "12x", a leading space or plus
// sign and a value out of T's range are all refused. A refused text may still have changed `out`,
// as "12x" does.
template <class T>
bool Whole(const std::string& text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "inf" and "nan" for a double; these are refused here because range checks
// alone would let some of them through.
bool Real(const std::string& text, double& out) {
    return Whole(text, out) && std::isfinite(out);
}

} // namespace

// The limits and defaults are typed out here, so a change to DensityOf, kLeadSeconds or the range
// of bpm has to be repeated in this text.
std::string Midi2LevelUsage() {
    return "usage: midi2level FILE.mid [options]\n"
           "  --list                 the tracks: name, channels, notes, pitch range, seconds\n"
           "  --track N              the track to chart, from 0 (default: the first with notes)\n"
           "  --channel N[,N...]     only these channels, 1..16 (repeatable); channel 10 is drums\n"
           "  --bpm N                the level's tempo grid, 20..400 (default: the song's longest tempo)\n"
           "  --offset SECONDS       where in the MIDI the song starts (default 0)\n"
           "  --trim-lead-in         move the first note to a 2 s lead and say where to cut the song\n"
           "  --lanes MODE           contour (default: up goes right), pitch-class, fixed:0..4\n"
           "  --bombs RULE           none (default), velocity:X (at or below X, 0..1), pitch:N, channel:N\n"
           "  --min-gap SECONDS      rows at least this far apart\n"
           "  --difficulty LEVEL     easy (1 cube a row, 0.4 s apart), medium (default: 2, 0.2 s), hard (3)\n"
           "  --check SONG.ogg       check the level against the song; exits 1 when it would not play\n"
           "  --render-depth UNITS   how far ahead the track shows, for the rest check (default 500)\n"
           "  --level ID NAME SOURCE COVER   print a whole level entry instead of the notes\n"
           "  --help                 this text\n"
           "The notes (or level) go to the standard output, what was done to the standard error.\n";
}

// Goes through the arguments once, from left to right. A repeated option replaces its earlier
// value, except --channel, which adds to the list. Checks that involve more than one option wait
// until the end, so the order of the arguments does not matter to them.
std::optional<Midi2LevelOptions> ParseMidi2LevelArgs(const std::vector<std::string>& args, std::string* error) {
    Midi2LevelOptions o;
    auto refuse = [&](const std::string& reason) {
        Fail(error, reason);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as it is, even when it begins with a dash; this is what lets
        // --offset have a negative value.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--trim-lead-in") {
            o.trimLeadIn = true;
        } else if (arg == "--track") {
            int track = 0;
            if (!value(v) || !Whole(v, track) || track < 0) return refuse("--track needs a track number from 0");
            o.track = track;
        } else if (arg == "--channel") {
            if (!value(v)) return refuse("--channel needs channels 1..16");
            std::size_t at = 0;
            while (true) {
                // On the last piece `comma` is npos, and the length npos - at simply takes the
                // rest of the text. "1,10" gives 1 and then 10; an empty piece, as in "1,,3", is
                // refused by Whole.
                const std::size_t comma = v.find(',', at);
                int channel = 0;
                if (!Whole(v.substr(at, comma - at), channel) || channel < 1 || channel > 16)
                    return refuse("--channel needs channels 1..16, not '" + v + "'");
                o.channels.push_back(channel);
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        } else if (arg == "--bpm") {
            int bpm = 0;
            if (!value(v) || !Whole(v, bpm) || bpm < LevelChart::kMinBpm || bpm > LevelChart::kMaxBpm)
                return refuse("--bpm needs a whole tempo from " + std::to_string(LevelChart::kMinBpm) + " to " +
                              std::to_string(LevelChart::kMaxBpm));
            o.bpm = bpm;
        } else if (arg == "--offset") {
            double offset = 0;
            if (!value(v) || !Real(v, offset)) return refuse("--offset needs seconds");
            o.offset = offset;
        } else if (arg == "--lanes") {
            if (!value(v)) return refuse("--lanes needs contour, pitch-class or fixed:N");
            if (v == "contour") {
                o.lanes = LaneMode::Contour;
            } else if (v == "pitch-class") {
                o.lanes = LaneMode::PitchClass;
            } else if (v.rfind("fixed:", 0) == 0 && Whole(v.substr(6), o.fixedLane) && o.fixedLane >= 0 && o.fixedLane <= 4) {
                o.lanes = LaneMode::Fixed;
            } else {
                return refuse("--lanes needs contour, pitch-class or fixed:0..4, not '" + v + "'");
            }
        } else if (arg == "--bombs") {
            if (!value(v)) return refuse("--bombs needs none, velocity:X, pitch:N or channel:N");
            // The text after the colon: "velocity:0.3" gives "0.3". Without a colon npos + 1 wraps
            // to 0 and `rest` is the whole text, which does no harm because the branches that use
            // it first check for their prefix.
            const std::string rest = v.substr(std::min(v.size(), v.find(':') + 1));
            if (v == "none") {
                o.bombs = BombRule::None;
            } else if (v.rfind("velocity:", 0) == 0 && Real(rest, o.bombVelocity) && o.bombVelocity >= 0 && o.bombVelocity <= 1) {
                o.bombs = BombRule::Velocity;
            } else if (v.rfind("pitch:", 0) == 0 && Whole(rest, o.bombValue) && o.bombValue >= 0 && o.bombValue <= 127) {
                o.bombs = BombRule::Pitch;
            } else if (v.rfind("channel:", 0) == 0 && Whole(rest, o.bombValue) && o.bombValue >= 1 && o.bombValue <= 16) {
                o.bombs = BombRule::Channel;
            } else {
                return refuse("--bombs needs none, velocity:0..1, pitch:0..127 or channel:1..16, not '" + v + "'");
            }
        } else if (arg == "--min-gap") {
            if (!value(v) || !Real(v, o.minGap) || o.minGap < 0) return refuse("--min-gap needs seconds, 0 or more");
        } else if (arg == "--difficulty") {
            if (!value(v)) return refuse("--difficulty needs easy, medium or hard");
            if (v == "easy") o.difficulty = Difficulty::Easy;
            else if (v == "medium") o.difficulty = Difficulty::Medium;
            else if (v == "hard") o.difficulty = Difficulty::Hard;
            else return refuse("--difficulty needs easy, medium or hard, not '" + v + "'");
        } else if (arg == "--check") {
            if (!value(v)) return refuse("--check needs a song file");
            o.checkSong = v;
        } else if (arg == "--render-depth") {
            if (!value(v) || !Real(v, o.renderDepth) || o.renderDepth <= 0) return refuse("--render-depth needs units above 0");
        } else if (arg == "--level") {
            // Uses up four arguments, whatever they look like, and i moves past them below. The
            // level is ordered by its id.
            if (i + 4 >= args.size()) return refuse("--level needs ID NAME SOURCE COVER");
            DemoLevel entry;
            if (!Whole(args[i + 1], entry.id)) return refuse("--level needs a whole number as its ID, not '" + args[i + 1] + "'");
            entry.name = args[i + 2];
            entry.source = args[i + 3];
            entry.cover = args[i + 4];
            entry.orderBy = entry.id;
            o.entry = entry;
            i += 4;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return refuse("unknown option '" + arg + "'");
        } else if (!o.midiPath.empty()) {
            return refuse("one MIDI file at a time: '" + o.midiPath + "' and '" + arg + "'");
        } else {
            o.midiPath = arg;
        }
    }
    // Comes before the check for a file, so --help works alone; an unknown option next to it is
    // still refused.
    if (o.help) return o;
    if (o.midiPath.empty()) return refuse("no MIDI file given");
    // Tests whether --offset was given, not its value, so --offset 0 clashes as well.
    if (o.trimLeadIn && o.offset) return refuse("--offset and --trim-lead-in both set where the song starts: use one");
    return o;
}

namespace {

constexpr double kLeadSeconds = 2.0; // where --trim-lead-in puts the first note
constexpr double kRowSeconds = 0.015; // notes this close to a row's first note join it: a strum is one row
constexpr int kRowSpan = 2; // the widest row the avatar catches at once, in lanes
constexpr int kContourRows = 8; // the melody's range is taken over this many rows each side

// The most notes a row may hold, and the least time in seconds between rows.
struct Density {
    int rowNotes;
    double gap;
};

Density DensityOf(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::Easy: return {1, 0.4};
    case Difficulty::Medium: return {2, 0.2};
    case Difficulty::Hard: return {3, 0.0};
    }
    return {3, 0.0};
}

// Kick in the middle, snare left of it, hats right, toms and cymbals on the edges.
std::optional<int> DrumLane(int key) {
    switch (key) {
    case 35:
    case 36: return 2;
    case 37:
    case 38:
    case 39:
    case 40: return 1;
    case 42:
    case 44:
    case 46: return 3;
    case 41:
    case 43:
    case 45:
    case 47:
    case 48:
    case 50: return 0;
    case 49:
    case 51:
    case 52:
    case 53:
    case 55:
    case 57:
    case 59: return 4;
    // Other percussion has no lane; MakeLevel leaves it out and counts it in the report.
    default: return std::nullopt;
    }
}

// Points into the MidiFile, which must stay alive and unchanged while the level is made. drumLane
// is empty for melodic notes.
struct Placed {
    const MidiNote* note;
    double seconds; // of the song
    std::optional<int> drumLane;
};

// `seconds` and `ticks` are those of the row's first note. While rows are being gathered, one
// without notes marks a place that was thinned out.
struct ChartRow {
    int ticks;
    double seconds;
    std::vector<Placed> notes;
};

struct RowLanes {
    std::vector<int> lanes;
    // A lane is taken when it is on the track, still free, and leaves the row no wider than
    // kRowSpan. With lane 1 taken, 3 fits (3 - 1 = 2); after that 0 does not, since 3 - 0 = 3.
    bool Takes(int lane, int most) const {
        if (lane < 0 || lane > 4 || static_cast<int>(lanes.size()) >= most) return false;
        int lo = lane, hi = lane;
        for (int l : lanes) {
            if (l == lane) return false;
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
        return hi - lo <= kRowSpan;
    }
};

// 0.625 is 60 seconds over 96 ticks a beat, so 2 s at 120 bpm are 240 / 0.625 = 384 ticks, four
// beats. It has to change along with kTicksPerBeat. The caller makes sure that the result fits an
// int.
int GridTicks(double seconds, int bpm) { return static_cast<int>(std::lround(seconds * bpm / 0.625)); }

// The melody's lane for each row that has a melodic note: its top note placed within the
// range of the rows around it, then held to the melody's direction, up going right.
std::vector<int> ContourLanes(const std::vector<int>& tops) {
    std::vector<int> lanes(tops.size(), 2);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const std::size_t from = i >= kContourRows ? i - kContourRows : 0;
        const std::size_t to = std::min(tops.size(), i + kContourRows + 1);
        const auto [lo, hi] = std::minmax_element(tops.begin() + static_cast<std::ptrdiff_t>(from),
                                                  tops.begin() + static_cast<std::ptrdiff_t>(to));
        // Spreads the local range over lanes 0 to 4: between 60 and 72, note 63 gives 4 * 3 / 12 =
        // 1. A range of one pitch has no width to divide by and gets the middle.
        int lane = *hi == *lo ? 2 : static_cast<int>(std::lround(4.0 * (tops[i] - *lo) / (*hi - *lo)));
        if (i > 0) {
            const int previous = lanes[i - 1];
            // Rounding can put different pitches in one lane, so a step up or down moves at least
            // one lane until the edge stops it. For 60, 61, 72 the 61 rounds to lane 0 like the 60
            // before it and is moved to 1. A repeated pitch keeps its lane, even when the range
            // around it has shifted.
            if (tops[i] > tops[i - 1] && lane <= previous) lane = std::min(4, previous + 1);
            else if (tops[i] < tops[i - 1] && lane >= previous) lane = std::max(0, previous - 1);
            else if (tops[i] == tops[i - 1]) lane = previous;
        }
        lanes[i] = lane;
    }
    return lanes;
}

bool IsBomb(const MidiNote& note, const Midi2LevelOptions& o) {
    switch (o.bombs) {
    case BombRule::None: return false;
    // The limit itself counts as a bomb. With velocity:0.5, 63 / 127 = 0.496 is a bomb and 64 /
    // 127 = 0.504 a cube.
    case BombRule::Velocity: return note.velocity / 127.0 <= o.bombVelocity;
    case BombRule::Pitch: return note.key == o.bombValue;
    case BombRule::Channel: return note.channel == o.bombValue;
    }
    return false;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// Works in order: choose the track and notes, settle the grid tempo and the song's start, time the
// notes, gather them into rows, then give out lanes. Rows are formed in seconds of the song and
// only then written in grid ticks, so tempo changes in the MIDI do not shift notes against the
// music.
std::optional<MadeLevel> MakeLevel(const MidiFile& file, const Midi2LevelOptions& o, std::string* error) {
    auto wanted = [&](const MidiNote& n) {
        return o.channels.empty() || std::find(o.channels.begin(), o.channels.end(), n.channel) != o.channels.end();
    };
    auto onChannels = [&] {
        std::string out;
        for (int c : o.channels) out += (out.empty() ? "" : ",") + std::to_string(c);
        return out.empty() ? out : (o.channels.size() == 1 ? " on channel " : " on channels ") + out;
    };
    MadeLevel made;
    if (o.track) {
        if (*o.track >= static_cast<int>(file.tracks.size())) {
            Fail(error, "the file has " + std::to_string(file.tracks.size()) + " tracks, no track " + std::to_string(*o.track));
            return std::nullopt;
        }
        made.track = *o.track;
    } else {
        made.track = -1;
        // Without --track the first track with a wanted note is used, so a track that only holds
        // tempos, or notes on other channels, is passed over.
        for (std::size_t i = 0; i < file.tracks.size() && made.track < 0; ++i)
            if (std::any_of(file.tracks[i].notes.begin(), file.tracks[i].notes.end(), wanted)) made.track = static_cast<int>(i);
        if (made.track < 0) {
            Fail(error, "no track has notes" + onChannels());
            return std::nullopt;
        }
    }
    const MidiTrack& track = file.tracks[static_cast<std::size_t>(made.track)];
    // Pointers into `file`, in the track's order by start; the front and back notes are used below
    // as the first and last.
    std::vector<const MidiNote*> chosen;
    for (const MidiNote& n : track.notes)
        if (wanted(n)) chosen.push_back(&n);
    const std::string trackName = "track " + std::to_string(made.track) + (track.name.empty() ? "" : " \"" + Printable(track.name) + "\"");
    if (chosen.empty()) {
        Fail(error, trackName + " has no notes" + onChannels());
        return std::nullopt;
    }
    made.report.push_back(trackName + ": " + Plural(chosen.size(), "note", "notes") + onChannels());

    const TempoMap tempo(file);
    int bpm = 0;
    if (o.bpm) {
        bpm = *o.bpm;
        made.report.push_back("grid: " + std::to_string(bpm) + " bpm, as asked");
    } else {
        double share = 1.0;
        // Measured from the first chosen note to the start of the last, so the tempo of an intro
        // before the melody does not count.
        bpm = tempo.LongestBpm(chosen.front()->tick, chosen.back()->tick, &share);
        // Kept for the report, since the loops may change bpm. A tempo event's three bytes hold at
        // most 16777215 microseconds, about 4 bpm, so bpm is above 0 and doubling reaches the
        // minimum. Halving rounds up: 401 becomes 201.
        const int heard = bpm;
        // the grid's tempo only sets the track's speed and the ticks' size: a beat twice as long or short fits as well
        while (bpm < LevelChart::kMinBpm) bpm *= 2;
        while (bpm > LevelChart::kMaxBpm) bpm = (bpm + 1) / 2;
        made.report.push_back("grid: " + std::to_string(bpm) + " bpm" + (bpm != heard ? " (from " + std::to_string(heard) + ")" : "") +
                              ", the tempo of " + Fixed(share * 100.0, 0) + "% of the chart's time; " +
                              std::to_string(tempo.Changes()) + " tempo changes, notes placed at their true times");
    }
    // The entry from --level brings the id, name, source, cover and order; without it these keep
    // their defaults.
    made.level = o.entry.value_or(DemoLevel{});
    made.level.bpm = bpm;

    const double firstSeconds = tempo.Seconds(chosen.front()->tick);
    made.songStart = o.offset.value_or(0.0);
    if (o.trimLeadIn) {
        // May be negative: a first note at 7.5 s gives 5.5 s to cut, one at 1.2 s gives -0.8 s,
        // reported as silence to add.
        made.songStart = firstSeconds - kLeadSeconds;
        made.report.push_back("lead-in trimmed: the first note, at " + Fixed(firstSeconds, 3) + " s of the MIDI, comes " +
                              Fixed(kLeadSeconds, 1) + " s into the level; " +
                              (made.songStart >= 0 ? "cut the song's first " + Fixed(made.songStart, 3) + " s to match"
                                                   : "put " + Fixed(-made.songStart, 3) + " s of silence before the song to match") +
                              " (and check the level against the song so made)");
    } else {
        made.report.push_back("the song starts at " + Fixed(made.songStart, 3) + " s of the MIDI");
    }

    std::vector<Placed> placed;
    std::size_t early = 0, noDrum = 0;
    for (const MidiNote* n : chosen) {
        // From here on times count from the song's start, not from the MIDI's.
        Placed p{n, tempo.Seconds(n->tick) - made.songStart, std::nullopt};
        if (n->channel == kDrumChannel) {
            p.drumLane = DrumLane(n->key);
            // Checked before the start time, so a drum without a lane is counted once, under that
            // reason, even if it also comes too early.
            if (!p.drumLane) {
                ++noDrum;
                continue;
            }
        }
        if (p.seconds < 0) {
            ++early;
            continue;
        }
        // Must stay ahead of GridTicks, whose cast to int needs a value that fits.
        if (p.seconds * bpm / 0.625 > static_cast<double>(INT32_MAX)) {
            Fail(error, "a note at " + Fixed(p.seconds, 1) + " s lies later than a level at " + std::to_string(bpm) + " bpm can hold");
            return std::nullopt;
        }
        placed.push_back(p);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.seconds < b.seconds; });

    const Density density = DensityOf(o.difficulty);
    // --min-gap can only widen the difficulty's gap, never narrow it.
    const double gap = std::max(o.minGap, density.gap);
    std::vector<ChartRow> rows;
    std::size_t thinned = 0;
    // Far enough in the past for the first note to pass the gap test.
    double lastKept = -1e300;
    for (const Placed& p : placed) {
        const int ticks = GridTicks(p.seconds, bpm);
        // Joins the last row when the note is within the strum time of the row's first note or
        // falls on the same grid tick. Two rows on one tick would be one moment to the player.
        if (!rows.empty() && (p.seconds - rows.back().seconds <= kRowSeconds || ticks <= rows.back().ticks)) {
            // The exact comparison is sound, because both values are copies of the same note's
            // time. Unequal means that the last row is a marker for a thinned one, so this note
            // goes with it.
            if (rows.back().seconds == lastKept) rows.back().notes.push_back(p);
            else ++thinned;
            continue;
        }
        // rows nearer than the gap to the last one kept are left out
        if (p.seconds - lastKept < gap - 1e-9) {
            ++thinned;
            // The empty row lets the rest of a strum be left out with its first note. With a gap
            // of 0.4 s and a row kept at 1.000, a strum at 1.390 and 1.402 is dropped whole;
            // without the marker its second note would pass the gap and become a row by itself.
            rows.push_back({ticks, p.seconds, {}});
            continue;
        }
        lastKept = p.seconds;
        rows.push_back({ticks, p.seconds, {p}});
    }
    // The markers have done their work. Each row left has at least one note, which the calls to
    // front() below need.
    std::erase_if(rows, [](const ChartRow& r) { return r.notes.empty(); });

    std::vector<int> tops;
    for (ChartRow& row : rows) {
        // melodic notes first, highest first; then drums, kick first
        std::stable_sort(row.notes.begin(), row.notes.end(), [](const Placed& a, const Placed& b) {
            if (a.drumLane.has_value() != b.drumLane.has_value()) return !a.drumLane;
            return a.drumLane ? a.note->key < b.note->key : a.note->key > b.note->key;
        });
        // Drums sort last, so a front note without a drum lane means that the row has a melody.
        // `tops` gets one entry for each such row, not for each row.
        if (!row.notes.front().drumLane) tops.push_back(row.notes.front().note->key);
    }
    const std::vector<int> melody = ContourLanes(tops);

    std::size_t melodic = 0, crowded = 0, bombs = 0;
    for (const ChartRow& row : rows) {
        RowLanes taken;
        int melodyLane = 2;
        // Steps through `melody` under the same test that filled `tops`, so the two stay in line.
        // Rows of drums alone take no entry.
        if (!row.notes.front().drumLane) melodyLane = melody[melodic++];
        for (std::size_t k = 0; k < row.notes.size(); ++k) {
            const Placed& p = row.notes[k];
            // Lanes in order of preference. Drums, fixed and pitch-class notes have just one, so a
            // second note for that lane in the same row is left out.
            std::vector<int> tries;
            if (p.drumLane) tries = {*p.drumLane};
            else if (o.lanes == LaneMode::Fixed) tries = {o.fixedLane};
            else if (o.lanes == LaneMode::PitchClass) tries = {(p.note->key % 12) * 5 / 12};
            else if (k == 0) tries = {melodyLane};
            else tries = {melodyLane - 1, melodyLane - 2, melodyLane + 1, melodyLane + 2}; // lower notes go left
            // Candidates may lie off the track: for a melody in lane 0, -1 and -2 are refused here
            // and the next note gets lane 1.
            const auto lane = std::find_if(tries.begin(), tries.end(), [&](int l) { return taken.Takes(l, density.rowNotes); });
            if (lane == tries.end()) {
                ++crowded;
                continue;
            }
            taken.lanes.push_back(*lane);
            DemoNote note;
            // The lane travels in `midi`, 0 to 4, as Lane reads it, while the name keeps the pitch
            // heard in the song.
            note.midi = *lane;
            note.name = MidiNoteName(p.note->key);
            note.ticks = row.ticks;
            const double endSeconds = tempo.Seconds(p.note->endTick) - made.songStart;
            // Counted from the row's tick and not the note's own start, so a strummed note still
            // ends when it does in the music.
            note.durationTicks = std::max(0, static_cast<int>(std::min<double>(INT32_MAX, std::lround(endSeconds * bpm / 0.625))) - row.ticks);
            // Decided after the lane, so a bomb uses up a lane and a place in the row just as a
            // cube does.
            const bool bomb = IsBomb(*p.note, o);
            bombs += bomb;
            // the game reads above 0.5 as a cube: the note's loudness is kept within its half
            note.velocity = (bomb ? 0.0f : 0.5f) + 0.5f * static_cast<float>(p.note->velocity) / 127.0f;
            made.level.notes.push_back(note);
        }
    }
    // Within a row, lanes were given out by preference; the finished chart is ordered by time and
    // then from left to right.
    std::stable_sort(made.level.notes.begin(), made.level.notes.end(), [](const DemoNote& a, const DemoNote& b) {
        return a.ticks != b.ticks ? a.ticks < b.ticks : a.midi < b.midi;
    });
    std::string dropped;
    // Skips reasons that count 0; the first one used opens the list. The text closes the report
    // line, or explains the error when nothing is left.
    auto drop = [&](std::size_t n, const std::string& why) {
        if (n) dropped += (dropped.empty() ? "; left out " : ", ") + std::to_string(n) + " " + why;
    };
    drop(early, "before the song's start");
    drop(noDrum, "drum notes with no lane");
    drop(thinned, "closer than " + Fixed(gap, 2) + " s to the row before");
    drop(crowded, "past what a row holds (" + std::to_string(density.rowNotes) + ")");
    if (made.level.notes.empty()) {
        Fail(error, "none of the " + Plural(chosen.size(), "note", "notes") + " is left" + dropped);
        return std::nullopt;
    }
    made.report.push_back("level: " + Plural(made.level.notes.size(), "note", "notes") + ", " +
                          Plural(bombs, "bomb", "bombs") + dropped);
    return made;
}

// Puts the notes into a blank level, has it written as an entry and cuts the array out, so the
// list looks just as it does in a catalogue.
std::string NotesJson(const std::vector<DemoNote>& notes) {
    DemoLevel level;
    level.notes = notes;
    const std::string entry = LevelEntryJson(level);
    const auto at = entry.find("\"notes\"");
    // Runs from the '[' after the key to the entry's last ']', which is right as long as no other
    // array follows the notes.
    return at == std::string::npos ? "[]" : entry.substr(entry.find('[', at), entry.rfind(']') - entry.find('[', at) + 1);
}

// Writes a catalogue of one level and keeps its object: from the first '{' after the list opens to
// the last '}' before it closes. Braces nested inside the entry therefore stay whole.
std::string LevelEntryJson(const DemoLevel& level) {
    const std::string catalogue = CatalogueJson({level});
    const auto open = catalogue.find('{', catalogue.find('['));
    const auto close = catalogue.rfind('}', catalogue.rfind(']'));
    return catalogue.substr(open, close - open + 1);
}

} // namespace demo
