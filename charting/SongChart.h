#pragma once
// A level for any song on the device, charted from its audio: decoded, its onsets, tempo and
// beats found, and turned into notes on the beat grid at three difficulties.
//
//   auto made = charting::ChartSong(path, {onProgress, &cancel}); // on a worker thread
//   if (auto* charts = std::get_if<charting::SongCharts>(&made)) ...
//   else show std::get<charting::ChartError>(made).message on the song's card
#include <array>
#include <atomic>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "content/Records.h"

namespace charting {

// Raised whenever the charter charts the same song differently: charts kept from an older
// charter are made again.
inline constexpr int kChartsVersion = 2;

enum class ChartDifficulty {
    Easy,
    Medium,
    Hard
};

struct Chart {
    ChartDifficulty difficulty = ChartDifficulty::Medium;
    int complexity = 0; // as the catalogue's levels carry it, read by the cards as the label
    int bpm = 0;
    std::vector<NoteData> notes;
};

struct SongCharts {
    double seconds = 0.0;
    std::string title, author; // from the file's tags, empty when it has none
    std::array<Chart, 3> charts; // easy, medium, hard
};

enum class ChartFailure {
    NotAudio,
    Truncated,
    Silent,
    TooLong,
    NoBeat,
    Unreadable
};

struct ChartError {
    ChartFailure failure = ChartFailure::Unreadable;
    std::string message; // short, for a player: shown on the song's card
    std::string detail; // for the log: the path and the reason
};

struct ChartControl {
    std::function<void(float)> onProgress; // 0..1, called on the charting thread
    const std::atomic<bool>* cancel = nullptr; // set: the charting stops soon with "Cancelled"
};

// The most notes a chart may hold: twenty a second over the longest song the charter takes.
inline constexpr std::size_t kMostNotes = 20 * 20 * 60;

// Why `chart` can't be played as a level, empty when it can: a tempo the game refuses, no
// notes or more than kMostNotes, a note before the song's start or after `songSeconds`, fewer
// cubes than a level is worth, or what CheckChart finds. Every chart the charter makes passes
// it, and so must a chart read back from where it was kept. Any thread.
std::string WhyUnplayable(const Chart& chart, double songSeconds);

// Charts the song at `path` at the three difficulties, or says why not. Any thread.
std::variant<SongCharts, ChartError> ChartSong(const std::filesystem::path& path, const ChartControl& control = {});

// The same for a song's bytes in memory, named `name` in ChartError::detail; songs longer
// than `longestSeconds` (at most 20 minutes) are refused as TooLong.
std::variant<SongCharts, ChartError> ChartSongBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                                    const ChartControl& control = {}, double longestSeconds = 20.0 * 60.0);

} // namespace charting
