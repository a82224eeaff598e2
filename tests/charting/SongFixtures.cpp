/*
 * Builds synthetic songs in stages: Clicks, Climb and Drum turn a tempo into timed hits, Render
 * mixes such a list into mono float samples, and WriteSong encodes the samples through libsndfile.
 * Hits are timed in seconds, so the sample rate first matters in Render; WriteSong needs that same
 * rate, or the tempo in the file shifts. There is no clock or random device involved, so equal
 * arguments give equal samples.
 */
#include "charting/SongFixtures.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace fixtures {

std::vector<float> Render(const std::vector<Hit>& hits, double seconds, int rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    // The fixed seed makes a render repeatable. The state runs on from one noise hit to the next,
    // so two drum hits in a song don't share their samples.
    std::uint32_t noise = 12345;
    for (const Hit& hit : hits) {
        const auto start = static_cast<std::size_t>(hit.seconds * rate);
        const auto length = static_cast<std::size_t>(0.18 * rate);
        // A hit that runs past the end is cut there, and one that starts after the end adds
        // nothing.
        for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            double value;
            if (hit.hz > 0) {
                value = 0.0;
                // Harmonics weigh 1, 1/2 and 1/3, at most about 1.83 together; halved here and
                // scaled by 0.8 below, a lone tone stays under 0.74. Overlapping hits add up
                // without a clamp.
                for (int h = 1; h <= 3; ++h) value += std::sin(2.0 * std::numbers::pi * hit.hz * h * t) / h;
                value *= std::exp(-t * 18.0) * 0.5;
            } else {
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits give 0 up to just under 1, which is stretched to -1..1.
                value = (static_cast<double>(noise >> 8) / (1u << 24) * 2.0 - 1.0) * std::exp(-t * 40.0);
            }
            out[start + i] += static_cast<float>(value * hit.loudness * 0.8);
        }
    }
    return out;
}

std::vector<Hit> Clicks(double bpm, double seconds, double firstBeat, bool offBeats) {
    std::vector<Hit> hits;
    const double beat = 60.0 / bpm;
    // The 0.2 s margin leaves room for a whole 0.18 s hit. At 120 bpm and 2 seconds, starting at
    // 0.5, the beats are 0.5, 1.0 and 1.5.
    for (double t = firstBeat; t < seconds - 0.2; t += beat) {
        hits.push_back({t, 1760.0, 1.0f});
        if (offBeats && t + beat / 2 < seconds - 0.2) hits.push_back({t + beat / 2, 1760.0, 0.2f});
    }
    return hits;
}

std::vector<Hit> Climb(double bpm, double seconds, int steps) {
    std::vector<Hit> hits;
    const double beat = 60.0 / bpm;
    int step = 0;
    // With 24 steps the pitch goes from 220 Hz to about 831 Hz (step 23), then back to 220.
    // `steps` must not be 0, as it is the divisor.
    for (double t = 0.5; t < seconds - 0.2; t += beat, step = (step + 1) % steps)
        hits.push_back({t, 220.0 * std::pow(2.0, step / 12.0), 0.9f});
    return hits;
}

std::vector<Hit> Drum(double bpm, double seconds) {
    std::vector<Hit> hits;
    // A pitch of 0 picks the noise branch in Render.
    for (double t = 0.5; t < seconds - 0.2; t += 60.0 / bpm) hits.push_back({t, 0.0, 0.9f});
    return hits;
}

std::string WriteSong(const std::filesystem::path& path, SongFormat format, const std::vector<float>& samples, int rate,
                      int channels, const std::string& title, const std::string& artist) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (format) {
    case SongFormat::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case SongFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case SongFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the reason is asked for with null.
    if (!file) return sf_strerror(nullptr);
    if (!title.empty()) sf_set_string(file, SF_STR_TITLE, title.c_str());
    if (!artist.empty()) sf_set_string(file, SF_STR_ARTIST, artist.c_str());
    std::vector<float> frames;
    frames.reserve(samples.size() * static_cast<std::size_t>(channels));
    // Interleaves the channels: samples a, b in stereo become a, a, b, b. The write below counts
    // frames, not floats.
    for (float s : samples)
        for (int c = 0; c < channels; ++c) frames.push_back(s);
    const sf_count_t wrote = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(samples.size()));
    // Empty text means success. The reason has to be read before sf_close frees the handle.
    std::string reason = wrote == static_cast<sf_count_t>(samples.size()) ? "" : sf_strerror(file);
    sf_close(file);
    return reason;
}

} // namespace fixtures
