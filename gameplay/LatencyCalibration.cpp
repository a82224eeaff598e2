/*
 * Estimates the output delay from taps along a click track and keeps one figure per output device
 * in the preferences. FitTaps is pure arithmetic and stores nothing, so its caller has to pass an
 * accepted result on to Store, in milliseconds. Storing, reading and forgetting all build their
 * key with KeyFor, so one device name leads to the same entry in each. Store does not touch the
 * audio backend; ApplyStored hands it the figure, converted to seconds.
 */
#include "gameplay/LatencyCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "engine/PlayerPrefs.h"
#include "platform/audio/AudioSystem.h"

namespace {
constexpr double kMadToSigma = 1.4826; // the MAD of a normal spread times this is its deviation
constexpr double kCutSigmas = 3.0;
constexpr double kMinCutSeconds = 0.015; // steady taps keep their small differences
constexpr std::size_t kMaxNameChars = 48;

// Takes a copy because it sorts. The list must not be empty; FitTaps ensures that by returning
// early on too few taps.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// FNV-1a, 32 bits. The result becomes part of stored keys, so changing it would orphan saved
// figures. The unsigned cast keeps bytes above 127 from being sign-extended where char is signed.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}
} // namespace

LatencyCalibration::Fit LatencyCalibration::FitTaps(std::span<const double> tapSeconds, double firstClickSeconds,
                                                    double beatSeconds) {
    Fit fit;
    fit.taps = static_cast<int>(tapSeconds.size());
    // Written as a negation so that a NaN beat is turned away too. The verdict stays at its
    // default, TooFewTaps.
    if (fit.taps < kMinGoodTaps || !(beatSeconds > 0.0)) return fit;

    // Phases in beats; their circular mean is where the taps gather, whichever beat each hit.
    std::vector<double> phases;
    phases.reserve(tapSeconds.size());
    double c = 0.0;
    double s = 0.0;
    for (const double t : tapSeconds) {
        const double phase = (t - firstClickSeconds) / beatSeconds;
        phases.push_back(phase);
        c += std::cos(2.0 * std::numbers::pi * phase);
        s += std::sin(2.0 * std::numbers::pi * phase);
    }
    // Averaging directions copes with the wrap at a beat's edge: phases 0.95 and 0.05 centre on 0,
    // where a plain mean would give 0.5.
    const double centre = std::atan2(s, c) / (2.0 * std::numbers::pi); // -0.5 .. 0.5 of a beat
    std::vector<double> offsets;
    offsets.reserve(phases.size());
    for (const double phase : phases) {
        const double d = phase - centre;
        // Removes whole beats relative to the centre, so a cluster near half a beat isn't split
        // between two clicks. With a 0.5 s beat and centre 0.2, phase 3.25 gives d 3.05, folds to
        // 0.25 and ends as 0.125 s.
        offsets.push_back((d - std::round(d) + centre) * beatSeconds);
    }

    const double median = Median(offsets);
    std::vector<double> deviations;
    deviations.reserve(offsets.size());
    for (const double o : offsets) deviations.push_back(std::abs(o - median));
    // A median deviation of 4 ms cuts at about 17.8 ms; one of 1 ms would cut at 4.4 ms, so the 15
    // ms floor applies.
    const double cut = std::max(kCutSigmas * kMadToSigma * Median(deviations), kMinCutSeconds);

    double sum = 0.0;
    double squares = 0.0;
    for (const double o : offsets) {
        if (std::abs(o - median) > cut) continue;
        ++fit.kept;
        sum += o;
        squares += o * o;
    }
    if (fit.kept < kMinGoodTaps) return fit;
    fit.offsetSeconds = sum / fit.kept;
    // Mean of squares minus squared mean; rounding can push that slightly below zero, and the max
    // keeps the root from becoming NaN.
    fit.spreadSeconds = std::sqrt(std::max(0.0, squares / fit.kept - fit.offsetSeconds * fit.offsetSeconds));
    fit.verdict = fit.spreadSeconds > kMaxSpreadSeconds ? Verdict::TooUnsteady : Verdict::Ok;
    return fit;
}

// "HDMI" is kept as it is and gets no hash, while "Hdmi 1" becomes HDMI_1 plus a hash. The hash
// covers the full original name, so it also tells apart long names whose first 48 characters
// agree.
std::string LatencyCalibration::KeyFor(std::string_view device) {
    if (device.empty()) device = platform::IAudioBackend::kDefaultDevice;
    std::string key(AUDIO_LATENCY_PREFIX);
    bool changed = device.size() > kMaxNameChars;
    for (const char ch : device.substr(0, kMaxNameChars)) {
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        const char safe = letter ? ch : (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A')
                                                                 : '_';
        changed = changed || safe != ch;
        key += safe;
    }
    if (changed) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "_%08X", static_cast<unsigned>(NameHash(device)));
        key += hash;
    }
    return key;
}

int LatencyCalibration::StoredMs(std::string_view device) {
    // Clamped on reading as well, so an out-of-range entry can't reach the song clock. No entry
    // reads as 0, just like a stored 0; HasStored tells them apart.
    return std::clamp(engine::PlayerPrefs::GetInt(KeyFor(device), 0), 0, kMaxMs);
}

bool LatencyCalibration::HasStored(std::string_view device) { return engine::PlayerPrefs::HasKey(KeyFor(device)); }

void LatencyCalibration::Store(std::string_view device, int ms) {
    engine::PlayerPrefs::SetInt(KeyFor(device), std::clamp(ms, 0, kMaxMs));
    engine::PlayerPrefs::Save();
}

void LatencyCalibration::Forget(std::string_view device) {
    engine::PlayerPrefs::DeleteKey(KeyFor(device));
    engine::PlayerPrefs::Save();
}

std::string LatencyCalibration::CurrentDevice() {
    return platform::AudioSystem::Instance().backend().outputDevice();
}

void LatencyCalibration::ApplyStored() {
    platform::IAudioBackend& backend = platform::AudioSystem::Instance().backend();
    backend.SetCalibrationLookup([](const std::string& device) { return StoredMs(device) / 1000.0; });
    backend.SetOutputCalibration(StoredMs(backend.outputDevice()) / 1000.0);
}
