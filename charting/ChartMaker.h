#pragma once
// From what was heard to a level's notes: the beat grid that the song's beats lie on, the
// onsets placed on it at a difficulty's step, thinned to what a player catches, given lanes
// that follow the tone's height and bombs where only a weak onset falls.
//
//   auto grid = FindBeatGrid(heard);             // none: no steady beat
//   Chart chart = MakeChart(heard, *grid, ChartDifficulty::Hard);
#include <optional>
#include <string>
#include <vector>

#include "charting/SongAnalysis.h"

namespace charting {

struct BeatGrid {
    double firstBeat = 0.0; // seconds: the song's first beat, the grid's start
    double beatSeconds = 0.5; // one beat of the grid
    int bpm = 120; // the level's tempo: sets the track's speed and the ticks' size
    std::size_t beatsFitted = 0;
};

// The grid that the tracked beats fit best, folded to 60..200 beats a minute; none when too
// few beats were tracked or too few of them keep one tempo (`why` says which).
[[nodiscard]] std::optional<BeatGrid> FindBeatGrid(const SongAnalysis& heard, std::string* why = nullptr);

// The complexity that the level cards read as EASY, MEDIUM and HARD.
int ComplexityOf(ChartDifficulty difficulty);
// The grid's step at a difficulty, in ticks: a quarter note, an eighth or a sixteenth.
int StepTicks(ChartDifficulty difficulty);

struct GridOnset {
    int slot = 0; // steps from the grid's start
    int ticks = 0; // in the level's ticks
    double seconds = 0.0; // the slot's time in the song
    float strength = 0.0f;
    float height = 0.0f;
};

// The onsets on the grid at `difficulty`'s step, one per slot (the strongest), before thinning.
std::vector<GridOnset> PlaceOnGrid(const SongAnalysis& heard, const BeatGrid& grid, ChartDifficulty difficulty);

// The whole chart; every chart passes CheckLevel with no fatal problem and CheckChart clean.
Chart MakeChart(const SongAnalysis& heard, const BeatGrid& grid, ChartDifficulty difficulty);

// A player's hand crosses the track slower than the bot: a chart made here asks for one lane
// between two rows, plus this many for each second between them.
inline constexpr double kHandLanesPerSecond = 8.0;

// Fewer cubes than this in the easy chart: not a level worth playing.
inline constexpr std::size_t kFewestCubes = 12;

} // namespace charting
