/*
 * Decodes a song in one pass of hop-sized mono blocks and gathers its onsets, beats, peak and
 * length, or ends with a ChartError. Each block goes through a phase vocoder for energy and
 * brightness, then through an onset detector and a tempo tracker that carry state between blocks,
 * so blocks must arrive in order and once each. Onsets are reported late, so a short history of
 * frames and a queue of pending onsets tie each one to the sound that follows it. The checks on
 * the whole song come after the last block.
 */
#include "charting/SongAnalysis.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "charting/Aubio.h"

namespace charting {
namespace {

// Onsets are told apart by the few frames after them: the attack itself is bright whatever
// the note, the tone that follows is not.
constexpr int kHeightFrames = 4;
constexpr float kSilentPeak = 0.001f; // -60 dB: nothing a player would hear as a song

// About 11.6 ms at 44.1 kHz, whatever the rate.
unsigned HopFor(int frequency) {
    // Rounding the exponent keeps the hop a power of two: 48000 Hz gives log2(558) = 9.12, so 9
    // and 512 samples, or 10.7 ms. The clamp holds the hop between 64 and 4096.
    const double ideal = std::log2(std::max(frequency, 1000) / 86.0);
    return 1u << static_cast<unsigned>(std::clamp<long>(std::lround(ideal), 6, 12));
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Frame {
    std::int64_t index;
    double energy; // the spectrum's magnitude summed
    double bin; // its centroid
};

// An onset whose height is still being heard: the frames from its start on.
struct PendingOnset {
    Onset onset;
    // The onset's own frame plus kHeightFrames; the height is worked out once this frame has been
    // heard.
    std::int64_t lastFrame = 0;
    double weightedBin = 0.0;
    double weight = 0.0;
    void Hear(const Frame& f) {
        // Louder frames count for more in the mean: bin 10 at energy 3 and bin 30 at energy 1 give
        // 15, not 20.
        weightedBin += f.bin * f.energy;
        weight += f.energy;
    }
};

constexpr std::size_t kRecentFrames = 16; // more than the onset detector's delay
// Far below anything heard: the tempo tracker keeps its beat through a song's digital silence.
constexpr float kDither = 1e-5f;

} // namespace

std::string FailureMessage(ChartFailure failure) {
    switch (failure) {
    case ChartFailure::NotAudio: return "Not a song the game can read";
    case ChartFailure::Truncated: return "The file is cut short";
    case ChartFailure::Silent: return "Nothing to play: the song is silent";
    case ChartFailure::TooLong: return "Too long: songs up to 20 minutes";
    case ChartFailure::NoBeat: return "No steady beat to play to";
    // Shares the last sentence with any value outside the enum; with no default label, compilers
    // can warn about a failure left out here.
    case ChartFailure::Unreadable: break;
    }
    return "The song can't be read";
}

ChartError Failed(ChartFailure failure, const std::string& where, const std::string& reason) {
    return {failure, FailureMessage(failure), "'" + where + "': " + reason};
}

std::variant<SongAnalysis, ChartError> AnalyseSong(SongAudio& audio, const std::string& where, const AnalysisOptions& options,
                                                   const ChartControl& control, float progressTo) {
    const AudioFacts& facts = audio.facts();
    // The options can shorten the limit but not raise it above kLongestSongSeconds.
    const double longest = std::min(options.longestSeconds, kLongestSongSeconds);
    if (facts.Seconds() > longest)
        return Failed(ChartFailure::TooLong, where,
                      "its header says " + Fixed(facts.Seconds() / 60.0, 1) + " minutes, over the " + Fixed(longest / 60.0, 1) + " a song may last");

    const unsigned hop = HopFor(facts.frequency);
    const auto rate = static_cast<unsigned>(facts.frequency);
    aubio::Vector block(new_fvec(hop));
    aubio::Vector fired(new_fvec(1));
    aubio::Vector beat(new_fvec(2));
    aubio::Vector centroid(new_fvec(1));
    aubio::Spectrum spectrum(new_cvec(4 * hop));
    aubio::Onset onsets(new_aubio_onset(options.onsetMethod.c_str(), 2 * hop, hop, rate));
    aubio::Tempo tempo(new_aubio_tempo("default", 2 * hop, hop, rate));
    aubio::PhaseVocoder vocoder(new_aubio_pvoc(4 * hop, hop));
    aubio::SpectralDescription brightness(new_aubio_specdesc("centroid", 4 * hop));
    if (!block || !fired || !beat || !centroid || !spectrum || !onsets || !tempo || !vocoder || !brightness)
        return Failed(ChartFailure::Unreadable, where, "the onset detector '" + options.onsetMethod + "' can't be set up");
    aubio_onset_set_threshold(onsets.get(), options.onsetThreshold);
    aubio_onset_set_minioi_ms(onsets.get(), options.onsetGapMs);
    // The dither peaks at 5e-6, about -106 dB, so even digital silence stays above this gate and
    // beats are not held back there.
    aubio_tempo_set_silence(tempo.get(), -125.0f);

    SongAnalysis heard;
    std::deque<PendingOnset> pending;
    const double binHz = static_cast<double>(facts.frequency) / (4.0 * hop);
    std::deque<Frame> recent;
    std::int64_t frame = 0;
    std::uint32_t dither = 1;
    auto settle = [&](PendingOnset& p) {
        // Mean bin to hertz to semitones: at 44.1 kHz with a hop of 512 a bin is 21.5 Hz, so a
        // mean bin of 40.9 is 880 Hz and height 81. The 20 Hz floor keeps log2 away from zero;
        // with no energy heard the height is 69.
        const double hz = p.weight > 0 ? std::max(20.0, p.weightedBin / p.weight * binHz) : 440.0;
        p.onset.height = static_cast<float>(69.0 + 12.0 * std::log2(hz / 440.0));
        heard.onsets.push_back(p.onset);
    };

    std::vector<float> beatConfidences; // the tracker's confidence as each beat was heard
    std::int64_t decoded = 0;
    // A header may give no length, so the decoded frames are counted against the limit as well.
    const auto limit = static_cast<std::int64_t>(longest * facts.frequency);
    std::string reason;
    float lastProgress = -1.0f;
    for (;;) {
        if (control.cancel && control.cancel->load(std::memory_order_relaxed))
            return ChartError{ChartFailure::Unreadable, "Cancelled", "'" + where + "': charting cancelled"};
        const long got = audio.ReadMono(block->data, static_cast<long>(hop), reason);
        if (got < 0) {
            // An error before the first sample means nothing decodes; a later one means the song
            // breaks off.
            if (decoded == 0) return Failed(ChartFailure::NotAudio, where, "no audio decodes: " + reason);
            return Failed(ChartFailure::Truncated, where, "the audio breaks off after " + Fixed(static_cast<double>(decoded) / facts.frequency, 1) + " s: " + reason);
        }
        if (got == 0) break;
        // A block may come up short at the end; the detectors read a whole hop, so samples left
        // from the block before must go.
        for (long i = got; i < static_cast<long>(hop); ++i) block->data[i] = 0.0f;
        decoded += got;
        if (decoded > limit)
            return Failed(ChartFailure::TooLong, where, "it plays on past " + Fixed(longest / 60.0, 1) + " minutes");
        // Measured before the dither is added and over the decoded samples alone, so the silence
        // check judges just the song.
        for (long i = 0; i < got; ++i) heard.peak = std::max(heard.peak, std::abs(block->data[i]));

        for (unsigned i = 0; i < hop; ++i) {
            // Unsigned overflow wraps, and the fixed seed repeats the same noise on each run, so
            // results do not vary with it. The upper 24 bits become 0..1, then -0.5..0.5.
            dither = dither * 1664525u + 1013904223u;
            block->data[i] += kDither * (static_cast<float>(dither >> 8) / 16777216.0f - 0.5f);
        }

        aubio_pvoc_do(vocoder.get(), block.get(), spectrum.get());
        aubio_specdesc_do(brightness.get(), spectrum.get(), centroid.get());
        Frame now{frame++, 0.0, centroid->data[0]};
        for (unsigned b = 0; b < spectrum->length; ++b) now.energy += spectrum->norm[b];
        recent.push_back(now);
        if (recent.size() > kRecentFrames) recent.pop_front();
        // Must run before a new onset joins the queue: that onset takes the current frame from
        // `recent` below and would otherwise count it twice.
        for (PendingOnset& p : pending) p.Hear(now);
        while (!pending.empty() && pending.front().lastFrame <= now.index) {
            settle(pending.front());
            pending.pop_front();
        }

        aubio_onset_do(onsets.get(), block.get(), fired.get());
        if (fired->data[0] != 0.0f) {
            PendingOnset p;
            p.onset.seconds = std::max(0.0, static_cast<double>(aubio_onset_get_last_s(onsets.get())));
            // the detector fires a few frames late: its strength and height are heard from the onset on
            const auto start = static_cast<std::int64_t>(p.onset.seconds * facts.frequency / hop);
            double loudest = 0.0;
            for (const Frame& f : recent)
                if (f.index >= start) {
                    loudest = std::max(loudest, f.energy);
                    if (f.index > start) p.Hear(f);
                }
            // Strength is the loudest summed magnitude since the onset, divided by the window
            // length; it is not the detector's own value.
            p.onset.strength = static_cast<float>(loudest / (4.0 * hop));
            p.lastFrame = start + kHeightFrames;
            // An onset reported four or more frames late already has its tone in `recent` and need
            // not wait.
            if (p.lastFrame <= now.index) settle(p);
            else pending.push_back(p);
        }
        aubio_tempo_do(tempo.get(), block.get(), beat.get());
        if (beat->data[0] != 0.0f) {
            heard.beats.push_back(aubio_tempo_get_last_s(tempo.get()));
            beatConfidences.push_back(aubio_tempo_get_confidence(tempo.get()));
        }

        if (control.onProgress && facts.frames > 0) {
            const float progress = progressTo * static_cast<float>(std::min<double>(1.0, static_cast<double>(decoded) / static_cast<double>(facts.frames)));
            // lastProgress starts at -1, so the first block reports; after that the figure must
            // grow by at least 0.01.
            if (progress - lastProgress >= 0.01f) {
                control.onProgress(progress);
                lastProgress = progress;
            }
        }
    }
    // Onsets too near the end to get all their frames settle with what they heard.
    for (PendingOnset& p : pending) settle(p);
    if (decoded == 0) return Failed(ChartFailure::NotAudio, where, "it holds no audio");
    heard.seconds = static_cast<double>(decoded) / facts.frequency;
    // a header's length is exact for these formats; a file that stops well short of it was cut
    const double missing = facts.Seconds() - heard.seconds;
    // The slack is one second or 2%, whichever is more: 4 s for a 200 s song, 1 s for a 30 s one.
    if (facts.frames > 0 && missing > std::max(1.0, 0.02 * facts.Seconds()))
        return Failed(ChartFailure::Truncated, where,
                      "the audio ends at " + Fixed(heard.seconds, 1) + " s of the " + Fixed(facts.Seconds(), 1) + " s its header says");
    if (heard.peak < kSilentPeak)
        return Failed(ChartFailure::Silent, where, "its loudest sample is " + Fixed(20.0 * std::log10(std::max(heard.peak, 1e-9f)), 0) + " dB");
    // Over the whole song, not as it ends: a song that fades out or closes on a held chord ends
    // with no beat to be sure of.
    if (!beatConfidences.empty()) {
        // With an even count this is the upper of the two middle values, the third of four.
        // nth_element reorders the list, so it no longer lines up with heard.beats.
        auto middle = beatConfidences.begin() + static_cast<std::ptrdiff_t>(beatConfidences.size() / 2);
        std::nth_element(beatConfidences.begin(), middle, beatConfidences.end());
        heard.tempoConfidence = *middle;
    }
    if (control.onProgress) control.onProgress(progressTo);
    return heard;
}

} // namespace charting
