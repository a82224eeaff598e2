// Charting time against the song's length: a generated 4-minute song (a drum on the beat and a
// melody on the off-beats, stereo 44.1 kHz, written as FLAC) charted at the three difficulties,
// the best of three runs. Prints chart-time / song-length; the goal is at most 1/20 (0.05).
#include <sndfile.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <variant>
#include <vector>

#include "charting/SongChart.h"

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kSeconds = 240.0;

// Mixes the song in mono, then writes it as 16-bit stereo. The noise starts from a fixed seed, so
// every run charts the same audio.
bool WriteSong(const fs::path& path) {
    std::vector<float> mono(static_cast<std::size_t>(kSeconds * kRate), 0.0f);
    const double beat = 60.0 / 124.0;
    std::uint32_t noise = 1;
    int step = 0;
    // Stopping a second before the end leaves room for the 0.25 s drum, which is why mono[at + i]
    // needs no bounds check.
    for (double t = 0.5; t < kSeconds - 1.0; t += beat, ++step) {
        const auto at = static_cast<std::size_t>(t * kRate);
        // Steps through 17 pitches from 0 to 16 semitones above 220 Hz before repeating: 0, 5, 10,
        // 15, 3 and so on.
        const double hz = 220.0 * std::pow(2.0, (step * 5 % 17) / 12.0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.25 * kRate); ++i) {
            const double s = static_cast<double>(i) / kRate;
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits of the generator become a value from -0.5 up to 0.5, which then
            // fades out quickly.
            const double drum = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * std::exp(-s * 30.0);
            mono[at + i] += static_cast<float>(0.6 * drum);
            const std::size_t off = at + static_cast<std::size_t>(beat / 2 * kRate) + i;
            // Added, not assigned, because the tone starts about 0.242 s after the beat, while the
            // drum's tail still sounds.
            if (off < mono.size()) mono[off] += static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * hz * s) * std::exp(-s * 6.0));
        }
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> frames;
    frames.reserve(mono.size() * 2);
    for (float s : mono) frames.push_back(s), frames.push_back(s);
    // The count is in frames, not floats, so it is mono.size() although frames holds twice as many
    // values.
    const bool wrote = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(mono.size())) == static_cast<sf_count_t>(mono.size());
    sf_close(file);
    return wrote;
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("chart_speed_bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path song = folder / "four_minutes.flac";
    if (!WriteSong(song)) {
        std::fprintf(stderr, "Can't write the bench song '%s'\n", song.c_str());
        return 1;
    }
    double best = 1e9;
    std::size_t notes = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Only the path is passed in, so reading and decoding the FLAC file is part of the time
        // measured.
        const auto made = charting::ChartSong(song);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (const auto* failed = std::get_if<charting::ChartError>(&made)) {
            std::fprintf(stderr, "Can't chart '%s': %s\n", song.c_str(), failed->detail.c_str());
            fs::remove_all(folder);
            return 1;
        }
        notes = std::get<charting::SongCharts>(made).charts[2].notes.size();
        // The fastest run is the one least disturbed by other work on the machine.
        best = std::min(best, seconds);
    }
    fs::remove_all(folder);
    // For 240 s of song the goal of 0.05 allows 12 s. A missed goal is only printed; the exit code
    // stays 0.
    const double ratio = best / kSeconds;
    std::printf("charting a %.0f s song: %.2f s (hard chart %zu notes); chart-time / song-length = %.4f (goal <= 0.05: %s)\n", kSeconds, best,
                notes, ratio, ratio <= 0.05 ? "met" : "missed");
    return 0;
}
