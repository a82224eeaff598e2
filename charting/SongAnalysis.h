#pragma once
// What the charter hears in a song: its onsets with their strength and tone height, and the
// beats of its tempo, found in one pass over the audio in blocks.
//
//   auto heard = AnalyseSong(*audio, path, {}, control); // SongAnalysis or ChartError
#include <string>
#include <variant>
#include <vector>

#include "charting/SongAudio.h"
#include "charting/SongChart.h"

namespace charting {

inline constexpr double kLongestSongSeconds = 20.0 * 60.0;

struct Onset {
    double seconds = 0.0;
    float strength = 0.0f; // the onset detector's value where it fired; louder attacks are higher
    float height = 0.0f; // the sound's brightness just after it, in semitones (69 = 440 Hz)
};

struct SongAnalysis {
    double seconds = 0.0; // decoded
    std::vector<Onset> onsets;
    std::vector<double> beats; // seconds
    float tempoConfidence = 0.0f; // the beat tracker's, the middle of its figures at the beats heard
    float peak = 0.0f; // the loudest sample, 0..1
};

struct AnalysisOptions {
    std::string onsetMethod = "specflux";
    float onsetThreshold = 0.25f;
    float onsetGapMs = 40.0f; // the closest two onsets may lie
    double longestSeconds = kLongestSongSeconds;
};

// Reads `audio` to its end. `where` names the song in ChartError::detail. Fails with
// Truncated, TooLong, Silent, Unreadable ("Cancelled" when `control.cancel` was set) or
// NotAudio (nothing decodes); progress runs 0..`progressTo`.
std::variant<SongAnalysis, ChartError> AnalyseSong(SongAudio& audio, const std::string& where, const AnalysisOptions& options,
                                                   const ChartControl& control, float progressTo = 1.0f);

// The short sentences a player reads for each failure.
std::string FailureMessage(ChartFailure failure);
ChartError Failed(ChartFailure failure, const std::string& where, const std::string& reason);

} // namespace charting
