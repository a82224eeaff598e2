#pragma once
// A level's notes as the track uses them. Catalogue values come from a server: a level is
// either played as a sensible chart or refused, never half-played.
//
//   LevelChart chart = LevelChart::Read(level);
//   if (!chart.refusal.empty()) refuse the level with chart.refusal;
//   for (const NoteData& note : chart.notes) ... // ordered by ticks
#include <string>
#include <vector>

#include "charting/ChartLimits.h"
#include "content/Records.h"

struct LevelChart {
    static constexpr int kMinBpm = charting::kMinBpm;
    static constexpr int kMaxBpm = charting::kMaxBpm;
    static constexpr int kFirstLaneMidi = charting::kFirstLaneMidi;
    static constexpr int kLastLaneMidi = charting::kLastLaneMidi;

    std::vector<NoteData> notes; // the playable notes, ordered by ticks (notes of a row keep their order)
    int negativeTicks = 0; // dropped: before the song's start
    int offTrack = 0; // dropped: in a lane the avatar can't reach
    std::string refusal; // why the level can't be played; empty when it can

    // Checks the tempo and every note of `level`; logs one line for the notes it drops and
    // one for a refusal.
    static LevelChart Read(const LevelData& level);
};
