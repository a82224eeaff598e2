#pragma once
// How late the player hears the game, per output device: the figure a tap-along run measured
// (CalibrationController), kept in the preference store under a key of the device's name and
// put on the song clock (IAudioBackend::SetOutputCalibration), so that a level's song time is
// what the player hears.
//
// The fit: each tap's offset from the nearest click, folded into one beat around the taps'
// circular mean (a tap a whole beat off counts for the click it is nearest); the median and
// the median absolute deviation reject the taps that lie far from the rest; the figure is the
// mean of the taps kept. Too few taps kept, or kept taps spread too wide, ask for another run.
//
// Main thread only (the preference store, the audio backend).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class LatencyCalibration {
public:
    static constexpr const char* TAG = "LatencyCalibration";

    // The key of a device's figure (int, milliseconds): the prefix, then the name made safe.
    static constexpr std::string_view AUDIO_LATENCY_PREFIX = "AUDIO_LATENCY_";
    static constexpr int kMaxMs = 500;
    static constexpr int kMinGoodTaps = 8;
    static constexpr double kMaxSpreadSeconds = 0.060; // of the kept taps, as a standard deviation

    enum class Verdict {
        Ok,
        TooFewTaps,
        TooUnsteady
    };
    struct Fit {
        Verdict verdict = Verdict::TooFewTaps;
        double offsetSeconds = 0.0; // the kept taps' mean offset from their clicks
        int taps = 0;
        int kept = 0;
        double spreadSeconds = 0.0;
    };

    // Taps at `tapSeconds` on the click track's clock, clicks every `beatSeconds` from
    // `firstClickSeconds` on.
    static Fit FitTaps(std::span<const double> tapSeconds, double firstClickSeconds, double beatSeconds);

    // Upper-case letters, digits and '_'; a name that had to change keeps a hash of itself, so
    // two devices never share a key.
    static std::string KeyFor(std::string_view device);
    static int StoredMs(std::string_view device);
    static bool HasStored(std::string_view device);
    // Stores and saves `ms` (limited to 0 .. kMaxMs) for `device`.
    static void Store(std::string_view device, int ms);
    // Forgets the device's figure and saves.
    static void Forget(std::string_view device);

    // The output device now in use.
    static std::string CurrentDevice();
    // Puts the current device's stored figure on the song clock and has the backend ask for a
    // new device's figure when the output moves.
    static void ApplyStored();
};
