/*
 * Renders a chart to audio by adding short sine and noise voices into a double-precision stereo
 * bus, then limiting and fading that bus into interleaved floats. SynthesizeSong sizes the bus
 * from the song's length, lays the drum and bass bed beat by beat, then adds one voice per note;
 * the bus only sums, so voices may overlap freely. Bed and notes both turn seconds into frames
 * through the same rounding, which keeps them aligned. Snare, hats and bomb thuds draw from one
 * shared noise generator, so adding or reordering such a voice changes the noise in those after
 * it.
 */
#include "tools/demo/SongSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace demo {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Equal-power gains for a position from -1 (left) to 1 (right).
struct Pan {
    // The position becomes an angle from 0 to pi/2, so the squares of the two gains add up to 1
    // and loudness holds across the stage. Position 0 gives about 0.707 on both sides; lane 2, at
    // 0.7, gives about 0.23 left and 0.97 right.
    explicit Pan(double position)
        : left(std::cos((position + 1.0) * std::numbers::pi / 4.0)),
          right(std::sin((position + 1.0) * std::numbers::pi / 4.0)) {}
    double left, right;
};

// A stereo bus the voices are added into.
class Mix {
public:
    Mix(std::size_t frames, int frequency) : left_(frames, 0.0), right_(frames, 0.0), frequency_(frequency) {}
    std::size_t frames() const { return left_.size(); }
    int frequency() const { return frequency_; }
    // Frames outside the bus are dropped, so a voice that starts near the song's end can ring past
    // it without checking for itself.
    void Add(long long frame, double value, const Pan& pan) {
        if (frame < 0 || static_cast<std::size_t>(frame) >= left_.size()) return;
        left_[static_cast<std::size_t>(frame)] += value * pan.left;
        right_[static_cast<std::size_t>(frame)] += value * pan.right;
    }
    std::vector<double>& left() { return left_; }
    std::vector<double>& right() { return right_; }

private:
    std::vector<double> left_, right_;
    int frequency_;
};

// xorshift32 noise, seeded per song.
class Noise {
public:
    // A zero state would stay zero through each shift and xor, so a zero seed is replaced by 1.
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The state runs from 1 to 2^32 - 1, which maps to just above -1 up to just below 1.
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

long long Frames(double seconds, int frequency) { return std::llround(seconds * frequency); }

void Kick(Mix& mix, long long start) {
    const int f = mix.frequency();
    const Pan centre(0.0);
    double phase = 0.0;
    for (long long i = 0; i < Frames(0.28, f); ++i) {
        const double t = static_cast<double>(i) / f;
        // The pitch falls from 130 Hz towards 45 Hz, so the phase is summed step by step.
        // Computing it as frequency times t would bend the pitch wrongly while the frequency is
        // changing.
        phase += kTwoPi * (45.0 + 85.0 * std::exp(-t * 28.0)) / f;
        mix.Add(start + i, 0.55 * std::exp(-t * 11.0) * std::sin(phase), centre);
    }
}

void Snare(Mix& mix, long long start, Noise& noise) {
    const int f = mix.frequency();
    const Pan centre(0.0);
    for (long long i = 0; i < Frames(0.2, f); ++i) {
        const double t = static_cast<double>(i) / f;
        const double body = 0.12 * std::exp(-t * 30.0) * std::sin(kTwoPi * 185.0 * t);
        mix.Add(start + i, body + 0.16 * std::exp(-t * 18.0) * noise.Next(), centre);
    }
}

void Hat(Mix& mix, long long start, Noise& noise, const Pan& pan) {
    const int f = mix.frequency();
    double previous = 0.0;
    for (long long i = 0; i < Frames(0.05, f); ++i) {
        const double t = static_cast<double>(i) / f;
        const double n = noise.Next();
        mix.Add(start + i, 0.05 * std::exp(-t * 70.0) * (n - previous), pan); // first difference: bright
        previous = n;
    }
}

void Bass(Mix& mix, long long start, double seconds, double hz) {
    const int f = mix.frequency();
    const Pan centre(0.0);
    for (long long i = 0; i < Frames(seconds, f); ++i) {
        const double t = static_cast<double>(i) / f;
        const double p = kTwoPi * hz * t;
        const double tone = std::sin(p) + 0.4 * std::sin(2.0 * p) + 0.15 * std::sin(3.0 * p);
        // The attack climbs from zero to full in 5 ms, so the note starts without a jump in the
        // waveform.
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-t * 5.0);
        mix.Add(start + i, 0.13 * envelope * tone, centre);
    }
}

// Lanes -2..2 sound a minor pentatonic, low to high, panned across.
constexpr std::array<double, 5> kLanePitch{440.0, 523.25, 587.33, 659.26, 783.99};

void Pluck(Mix& mix, long long start, int lane, double velocity) {
    const int f = mix.frequency();
    // Lane -2 picks entry 0 and lane 2 entry 4; a lane beyond those takes the nearest end's pitch
    // instead of reading outside the table.
    const double hz = kLanePitch[static_cast<std::size_t>(std::clamp(lane + 2, 0, 4))];
    const Pan pan(lane * 0.35);
    for (long long i = 0; i < Frames(0.35, f); ++i) {
        const double t = static_cast<double>(i) / f;
        const double p = kTwoPi * hz * t;
        const double tone = std::sin(p) + 0.5 * std::sin(2.0 * p) + 0.2 * std::sin(3.0 * p);
        const double envelope = std::min(1.0, t * 500.0) * std::exp(-t * 9.0);
        mix.Add(start + i, 0.2 * velocity * envelope * tone, pan);
    }
}

void Thud(Mix& mix, long long start, int lane, Noise& noise) {
    const int f = mix.frequency();
    const Pan pan(lane * 0.35);
    for (long long i = 0; i < Frames(0.25, f); ++i) {
        const double t = static_cast<double>(i) / f;
        const double p = kTwoPi * 98.0 * t;
        const double tone = std::sin(p) + 0.33 * std::sin(3.0 * p) + 0.2 * std::sin(5.0 * p);
        // Noise is drawn only in the first 10 ms, 441 values at 44100 Hz, so changing this length
        // also shifts the noise of later thuds.
        const double click = t < 0.01 ? 0.3 * noise.Next() : 0.0;
        mix.Add(start + i, std::exp(-t * 14.0) * (0.22 * tone + click), pan);
    }
}

// The loud phrases' held chord: its notes sit where the stage lights listen (around 750 Hz).
void Pad(Mix& mix, long long start, double seconds) {
    const int f = mix.frequency();
    const Pan centre(0.0);
    const double notes[] = {659.26, 739.99, 880.0};
    for (long long i = 0; i < Frames(seconds, f); ++i) {
        const double t = static_cast<double>(i) / f;
        double tone = 0.0;
        for (const double hz : notes) tone += std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2.0 * hz * t);
        // Both ends ramp over 25 ms, because a held chord has no decay of its own to bring it down
        // to silence.
        const double envelope = std::min(1.0, t * 40.0) * std::min(1.0, (seconds - t) * 40.0);
        mix.Add(start + i, 0.07 * envelope * tone, centre);
    }
}

// Root of each bar: i - VI - III - VII in A minor.
constexpr std::array<double, 4> kBassRoots{55.0, 43.65, 65.41, 49.0};

} // namespace

long long NoteOnsetFrame(int ticks, int bpm, int frequency) { return Frames(NoteSeconds(ticks, bpm), frequency); }

std::vector<float> SynthesizeSong(const DemoLevel& level, int frequency) {
    // The tempo must be positive, since each time in the bed is a multiple of this beat.
    const double beat = 60.0 / level.bpm;
    const auto frames = static_cast<std::size_t>(Frames(SongSeconds(level), frequency));
    Mix mix(frames, frequency);
    Noise noise(0xC0FFEEu + static_cast<std::uint32_t>(level.id));

    for (int b = 0; b < level.songBeats; ++b) {
        // Each beat is placed from the song's start, not from the previous beat, so rounding
        // errors can't add up over a long song.
        const long long at = Frames(b * beat, frequency);
        Kick(mix, at);
        if (b % 2 == 1) Snare(mix, at, noise);
        Hat(mix, Frames((b + 0.5) * beat, frequency), noise, Pan(b % 2 ? 0.3 : -0.3));
        // Each root lasts four beats and the cycle sixteen: beat 21 is in bar 5, and 5 % 4 picks
        // entry 1, 43.65 Hz.
        const double root = kBassRoots[static_cast<std::size_t>((b / 4) % 4)];
        Bass(mix, at, beat * 0.45, root);
        Bass(mix, Frames((b + 0.5) * beat, frequency), beat * 0.45, root * 2.0);
        // Every other four-bar phrase is a loud one: a held chord and hats on every sixteenth.
        if ((b / 16) % 2 == 1) {
            if (b % 4 == 0) Pad(mix, at, 4.0 * beat);
            for (int q = 1; q < 4; q += 2) Hat(mix, Frames((b + q * 0.25) * beat, frequency), noise, Pan(q == 1 ? -0.5 : 0.5));
        }
    }
    for (const DemoNote& note : level.notes) {
        const long long at = NoteOnsetFrame(note.ticks, level.bpm, frequency);
        if (IsCube(note)) Pluck(mix, at, Lane(note), note.velocity);
        else Thud(mix, at, Lane(note), noise);
    }

    // Fade over the last two beats, then a soft limiter keeps the peaks below full scale.
    const long long fadeFrames = Frames(2.0 * beat, frequency);
    std::vector<float> out(frames * 2);
    const double drive = 1.3;
    // Scales tanh so that a mix value of 1 comes out at 0.85. Even a much louder mix approaches
    // only about 0.986, which stays inside full scale.
    const double norm = 1.0 / std::tanh(drive);
    for (std::size_t i = 0; i < frames; ++i) {
        // At least 1 for each frame, so the last frame is very quiet but not zero, and the
        // division below runs only when fadeFrames is above 1.
        const long long left = static_cast<long long>(frames) - static_cast<long long>(i);
        const double fade = left < fadeFrames ? static_cast<double>(left) / static_cast<double>(fadeFrames) : 1.0;
        out[2 * i] = static_cast<float>(0.85 * norm * std::tanh(drive * mix.left()[i]) * fade);
        out[2 * i + 1] = static_cast<float>(0.85 * norm * std::tanh(drive * mix.right()[i]) * fade);
    }
    return out;
}

} // namespace demo
