#pragma once
// Songs written for the charter's tests: clicks at a known tempo, a climbing melody, one drum
// hit repeated, with soft hits between the beats where asked; as WAV, FLAC or Ogg Vorbis.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

enum class SongFormat {
    Wav,
    Flac,
    Ogg
};

struct Hit {
    double seconds;
    double hz; // the tone's pitch; 0 for a noise hit (a drum)
    float loudness; // 0..1
};

// `hits` rendered as decaying tones (with a few harmonics) or noise bursts, `seconds` long.
std::vector<float> Render(const std::vector<Hit>& hits, double seconds, int rate);

// Beats at `bpm` from `firstBeat` to `seconds`; with `offBeats`, a soft hit between each two.
std::vector<Hit> Clicks(double bpm, double seconds, double firstBeat = 0.5, bool offBeats = false);
// A tone a semitone higher on each beat, climbing `steps` semitones then starting again.
std::vector<Hit> Climb(double bpm, double seconds, int steps = 24);
// One noise hit on each beat.
std::vector<Hit> Drum(double bpm, double seconds);

// Writes mono `samples` (copied to each channel), or says why not in the returned text.
std::string WriteSong(const std::filesystem::path& path, SongFormat format, const std::vector<float>& samples, int rate,
                      int channels = 1, const std::string& title = "", const std::string& artist = "");

} // namespace fixtures
