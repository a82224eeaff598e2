// How well the charter hears a song, against the notes it was played from: each MIDI file
// given is rendered to audio with the General MIDI sound font, charted, and compared with the
// file's own note onsets (every track, onsets within 30 ms counted once).
//
//   chart_quality [--soundfont SF2] FILE.mid...
//
// For each file: the onset F-measure at +-50 ms of the charter's onsets, of the hard chart's
// onsets on its grid before thinning, and of aubio's default onset detector alone on the same
// audio; and whether the tempo found lies within 4 % of the MIDI's main tempo (or of its double
// or half). Then the means, the ratio of ours to aubio's, and the tempo count; the goals are a
// ratio of at least 1 and the tempo right on 9 files of 10.
#include <aubio/aubio.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "charting/ChartMaker.h"
#include "charting/SongAnalysis.h"
#include "tools/demo/Midi2Level.h"

namespace {
namespace fs = std::filesystem;

// Half-width in seconds of the match window: an onset counts as found when it lies at most 50 ms
// before or after a reference onset.
constexpr double kWindow = 0.05;
constexpr double kLongestRender = 300.0; // seconds of each file rendered, at most

// Plays the MIDI file through a synth into a WAV file and returns false if the font, the file or
// the renderer could not be set up. The settings are filled in before the synth and the renderer
// are made, because those read them when they are created.
bool Render(const fs::path& midi, const fs::path& soundFont, const fs::path& wav) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setstr(settings, "audio.file.name", wav.c_str());
    fluid_settings_setstr(settings, "audio.file.type", "wav");
    // Ties the player's clock to the samples rendered instead of the wall clock, so the song
    // renders as fast as the machine allows and note times stay exact.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    bool ok = fluid_synth_sfload(synth, soundFont.c_str(), 1) != FLUID_FAILED;
    fluid_player_t* player = new_fluid_player(synth);
    ok = ok && fluid_player_add(player, midi.c_str()) == FLUID_OK && fluid_player_play(player) == FLUID_OK;
    fluid_file_renderer_t* renderer = ok ? new_fluid_file_renderer(synth) : nullptr;
    int period = 64;
    fluid_settings_getint(settings, "audio.period-size", &period);
    // Turns the time limit into whole blocks: with a period of 64 samples, 300 * 44100 / 64 gives
    // 206718. The loop ends sooner when the player reaches the end of the song.
    const auto blocks = static_cast<long>(kLongestRender * 44100.0 / period);
    for (long b = 0; renderer && b < blocks && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING; ++b)
        if (fluid_file_renderer_process_block(renderer) != FLUID_OK) break;
    // Taken down in reverse order of creation, since the renderer and the player use the synth,
    // and the synth uses the settings.
    if (renderer) delete_fluid_file_renderer(renderer);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return ok && renderer;
}

// Sorts its own copy, then measures each time against the last one kept, not against its direct
// neighbour. So 0.00, 0.02, 0.04 gives 0.00 and 0.04: a long run of close notes is thinned, not
// swallowed whole.
std::vector<double> Merged(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::vector<double> out;
    for (double t : times)
        if (out.empty() || t - out.back() > 0.03) out.push_back(t);
    return out;
}

// Walks both lists once, so both must be in ascending order. Each reference onset can be matched
// only once: with reference 1.00, 2.00 and found 1.02, 1.04, 2.50, only 1.02 hits, so precision is
// 1/3, recall 1/2 and the result 0.4.
double FMeasure(const std::vector<double>& reference, const std::vector<double>& found) {
    std::size_t hits = 0, r = 0;
    for (double t : found) {
        while (r < reference.size() && reference[r] < t - kWindow) ++r;
        if (r < reference.size() && std::abs(reference[r] - t) <= kWindow) ++hits, ++r;
    }
    // Zero hits would make precision + recall zero and the last division 0/0; empty lists would
    // divide by zero even earlier.
    if (reference.empty() || found.empty() || hits == 0) return 0.0;
    const double precision = static_cast<double>(hits) / static_cast<double>(found.size());
    const double recall = static_cast<double>(hits) / static_cast<double>(reference.size());
    return 2 * precision * recall / (precision + recall);
}

// aubio's onset detector as it comes: "default", 1024-sample window, 512 hop.
std::vector<double> AubioDefaultOnsets(const fs::path& wav) {
    std::string reason;
    auto audio = charting::SongAudio::Open(wav, reason);
    std::vector<double> onsets;
    if (!audio) return onsets;
    const auto rate = static_cast<uint_t>(audio->facts().frequency);
    aubio_onset_t* onset = new_aubio_onset("default", 1024, 512, rate);
    fvec_t* in = new_fvec(512);
    fvec_t* out = new_fvec(1);
    for (;;) {
        // Reads one hop at a time; the detector itself keeps the older samples that fill its
        // 1024-sample window. Zero or a negative count ends the loop.
        const long got = audio->ReadMono(in->data, 512, reason);
        if (got <= 0) break;
        // The last read may be short, so the rest of the buffer is zeroed; otherwise samples of
        // the previous hop would be heard again.
        for (long i = got; i < 512; ++i) in->data[i] = 0.0f;
        aubio_onset_do(onset, in, out);
        if (out->data[0] != 0.0f) onsets.push_back(aubio_onset_get_last_s(onset));
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_onset(onset);
    return onsets;
}

// The tolerance scales with each candidate: for a truth of 120 it accepts 115.2 to 124.8, 230.4 to
// 249.6 and 57.6 to 62.4.
bool TempoRight(double found, double truth) {
    for (double t : {truth, truth * 2, truth / 2})
        if (std::abs(found - t) <= 0.04 * t) return true;
    return false;
}

} // namespace

// A tool that can't go on aborts with the library's own message.
int main(int argc, char** argv) { // NOLINT(bugprone-exception-escape)
    fs::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--soundfont" && i + 1 < argc) soundFont = argv[++i];
        else files.emplace_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: chart_quality [--soundfont SF2] FILE.mid...\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("chart_quality-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    double oursSum = 0, gridSum = 0, aubioSum = 0;
    int measured = 0, tempoRight = 0;
    std::printf("%-32s %6s %6s %6s %6s  %7s %7s %s\n", "file", "notes", "ours", "grid", "aubio", "midi", "found", "tempo");
    for (const fs::path& midi : files) {
        std::ifstream in(midi, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        const auto file = demo::ReadMidiFile(bytes, &error);
        if (!file) {
            std::fprintf(stderr, "Can't read '%s': %s\n", midi.c_str(), error.c_str());
            continue;
        }
        const demo::TempoMap tempo(*file);
        std::vector<double> noteOns;
        std::uint64_t last = 0;
        for (const demo::MidiTrack& track : file->tracks)
            for (const demo::MidiNote& n : track.notes) {
                const double t = tempo.Seconds(n.tick);
                if (t <= kLongestRender) noteOns.push_back(t);
                last = std::max(last, n.tick);
            }
        const std::vector<double> reference = Merged(noteOns);
        const double midiBpm = tempo.LongestBpm(0, last);

        const fs::path wav = folder / (midi.stem().string() + ".wav");
        if (!Render(midi, soundFont, wav)) {
            std::fprintf(stderr, "Can't render '%s' with '%s'\n", midi.c_str(), soundFont.c_str());
            continue;
        }
        std::string reason;
        auto audio = charting::SongAudio::Open(wav, reason);
        auto heard = audio ? charting::AnalyseSong(*audio, wav.string(), {}, {})
                           : std::variant<charting::SongAnalysis, charting::ChartError>(charting::ChartError{});
        if (const auto* failed = std::get_if<charting::ChartError>(&heard)) {
            std::fprintf(stderr, "Can't hear '%s': %s\n", wav.c_str(), failed->detail.c_str());
            continue;
        }
        const auto& song = std::get<charting::SongAnalysis>(heard);
        std::vector<double> ours, grid;
        for (const charting::Onset& o : song.onsets) ours.push_back(o.seconds);
        const auto beatGrid = charting::FindBeatGrid(song);
        double found = 0.0;
        if (beatGrid) {
            for (const charting::GridOnset& g : charting::PlaceOnGrid(song, *beatGrid, charting::ChartDifficulty::Hard)) grid.push_back(g.seconds);
            found = 60.0 / beatGrid->beatSeconds;
        }
        const double fOurs = FMeasure(reference, ours), fGrid = FMeasure(reference, grid);
        const double fAubio = FMeasure(reference, AubioDefaultOnsets(wav));
        const bool right = beatGrid && TempoRight(found, midiBpm);
        std::printf("%-32s %6zu %6.3f %6.3f %6.3f  %7.1f %7.1f %s\n", midi.filename().c_str(), reference.size(), fOurs, fGrid, fAubio,
                    midiBpm, found, right ? "right" : "wrong");
        std::fflush(stdout);
        oursSum += fOurs, gridSum += fGrid, aubioSum += fAubio;
        ++measured;
        tempoRight += right;
        fs::remove(wav);
    }
    fs::remove_all(folder);
    if (measured == 0) return 1;
    std::printf("mean F-measure: ours %.3f, hard grid before thinning %.3f, aubio default %.3f; ours / aubio = %.3f, grid / aubio = %.3f "
                "(goal >= 1)\ntempo right on %d of %d files (goal 9 of 10)\n",
                oursSum / measured, gridSum / measured, aubioSum / measured, aubioSum > 0 ? oursSum / aubioSum : 0.0,
                aubioSum > 0 ? gridSum / aubioSum : 0.0, tempoRight, measured);
    return 0;
}
