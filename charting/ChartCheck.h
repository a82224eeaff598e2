#pragma once
// What keeps a level's chart from playing well, for whoever makes charts: the MIDI tools, the
// demo content and the charts made from a song's audio. No logging; any thread.
//
//   for (const ChartProblem& p : CheckLevel(level, songSeconds, renderDepth)) ...
//   if (CheckChart(level).empty()) the bot catches every cube
#include <optional>
#include <string>
#include <vector>

#include "content/Records.h"

// The avatar follows the finger at once; the bot that plays levels in the tests drags it at 30
// units (lanes) a second, so a row further than that from the one before is out of its reach.
inline constexpr double kSteerLanesPerSecond = 30.0;

// The most lanes the avatar moves between cube rows `seconds` apart: one, plus the lanes
// steered in that time.
int SteerReach(double seconds, double lanesPerSecond = kSteerLanesPerSecond);

// Everything in a chart that would keep a bot steering to the next cube row from catching
// every cube: lanes off the track, notes out of order, rows too wide to catch at once, rows
// too far from the row before to steer to in time, bombs closer than two lanes to a cube
// within two beats or lying across the way between two cube rows, a bomb as the last note.
// Empty when the chart is fair.
std::vector<std::string> CheckChart(const LevelData& level);

// How many lanes `lane` lies outside the way the avatar takes between a row of cubes in the
// lanes `before` and the next in the lanes `after`: 0 when on it. A bomb is fair at 2 or more.
int LanesFromTheWay(int lane, const std::vector<int>& before, const std::vector<int>& after);

struct ChartProblem {
    bool fatal; // the level would not play, or not with this song
    std::string what;
};

// What keeps `level` from playing well: a tempo the game refuses, nothing on the lanes,
// notes after the song ends (when `songSeconds` is known), a song much longer than the
// chart, rests longer than the track shows at `renderDepth` units (the game's default when
// 0), and what would keep the bot from catching every cube.
std::vector<ChartProblem> CheckLevel(const LevelData& level, std::optional<double> songSeconds, double renderDepth);
