/*
 * Turns the words after the program's name into one options value, or into a reason why they are
 * refused. The parser walks the words once, left to right: an option that needs a value takes the
 * next word and moves the walk past it, and a word that is no option becomes the MIDI path.
 * Numbers are checked where they are read; conflicts between options are judged after the walk. A
 * refusal drops the whole result, so a half-filled one never gets out. An option given twice keeps
 * its last value, while channels add up.
 */
#include "tools/demo/Midi2LevelCommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "gameplay/LevelChart.h"
#include "tools/demo/Midi2LevelText.h"

namespace demo {
namespace {

// Succeeds only when from_chars stops exactly at the end of the text, so spaces, a leading plus
// sign and trailing letters all fail. With trailing letters `out` has already been written, so
// callers must not use it after false.
template <class T>
bool Whole(const std::string& text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "inf" and "nan". They must stop here, because a NaN would slip through
// range tests such as `minGap < 0`, which are false for it.
bool Real(const std::string& text, double& out) {
    return Whole(text, out) && std::isfinite(out);
}

} // namespace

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

std::optional<Midi2LevelOptions> ParseMidi2LevelArgs(const std::vector<std::string>& args, std::string* error) {
    Midi2LevelOptions o;
    auto refuse = [&](const std::string& reason) {
        Fail(error, reason);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word whatever it looks like, so "--offset -1.5" reads a negative number
        // and not an unknown option. Moving `i` here keeps the loop from reading the value again.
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
                // For "1,10" the first pass reads "1" and moves to index 2; the second finds no
                // comma, so the count is huge and substr cuts it to the rest, "10". An empty
                // piece, as in "1,,2" or "1,", is refused by Whole.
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
                // rfind from position 0 is a prefix test. The lane is written before its range is
                // checked, which does no harm because a refusal discards `o`.
                o.lanes = LaneMode::PitchClass;
            } else if (v.rfind("fixed:", 0) == 0 && Whole(v.substr(6), o.fixedLane) && o.fixedLane >= 0 && o.fixedLane <= 4) {
                o.lanes = LaneMode::Fixed;
            } else {
                return refuse("--lanes needs contour, pitch-class or fixed:0..4, not '" + v + "'");
            }
        } else if (arg == "--bombs") {
            if (!value(v)) return refuse("--bombs needs none, velocity:X, pitch:N or channel:N");
            // The text after the colon: "36" for "pitch:36". With no colon, npos + 1 wraps to 0
            // and this is the whole text, which the prefix tests below then turn away.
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
            // Zero is refused because a depth of 0 in the options means that none was given.
            if (!value(v) || !Real(v, o.renderDepth) || o.renderDepth <= 0) return refuse("--render-depth needs units above 0");
        } else if (arg == "--level") {
            // Four words must follow: with --level at index 0 there have to be at least five
            // words. They are taken as they stand, even when one starts with a dash.
            if (i + 4 >= args.size()) return refuse("--level needs ID NAME SOURCE COVER");
            DemoLevel entry;
            if (!Whole(args[i + 1], entry.id)) return refuse("--level needs a whole number as its ID, not '" + args[i + 1] + "'");
            entry.name = args[i + 2];
            entry.source = args[i + 3];
            entry.cover = args[i + 4];
            entry.orderBy = entry.id;
            o.entry = entry;
            // Steps over the four values; the loop's own ++i then moves on to the next option.
            i += 4;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is one character long, so it passes this test and is taken as the file's
            // path.
            return refuse("unknown option '" + arg + "'");
        } else if (!o.midiPath.empty()) {
            return refuse("one MIDI file at a time: '" + o.midiPath + "' and '" + arg + "'");
        } else {
            o.midiPath = arg;
        }
    }
    // Help comes before the check for a file, so --help works alone. A bad option anywhere on the
    // line is still refused first, as the loop has to finish.
    if (o.help) return o;
    if (o.midiPath.empty()) return refuse("no MIDI file given");
    // `offset` is an optional, so even an explicit "--offset 0" counts as given and clashes with
    // trimming.
    if (o.trimLeadIn && o.offset) return refuse("--offset and --trim-lead-in both set where the song starts: use one");
    return o;
}

} // namespace demo
