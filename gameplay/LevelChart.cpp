/*
 * Filters a level's notes into a chart the track can play, or explains why it can't. Read checks
 * the tempo first, then keeps each note or counts it as dropped, orders the kept ones and logs the
 * losses. A chart comes back in every case, so callers must test refusal before using the notes.
 */
#include "gameplay/LevelChart.h"

#include <algorithm>

#include "diagnostics/Log.h"
#include "widgets/Extensions.h"

namespace {
constexpr const char* TAG = "LevelChart";
}

LevelChart LevelChart::Read(const LevelData& level) {
    LevelChart chart;
    if (level.bpm < kMinBpm || level.bpm > kMaxBpm) {
        chart.refusal = Utils::Extensions::FormatWith("its tempo of {0} bpm is outside {1}..{2}", level.bpm, kMinBpm,
                                                      kMaxBpm);
        Log::Error(TAG, Utils::Extensions::FormatWith("Can't play level {0}: {1}", level.id, chart.refusal));
        return chart;
    }
    chart.notes.reserve(level.notes.size());
    for (const NoteData& note : level.notes) {
        // A note that is both too early and off the lanes counts once, as too early, so the two
        // counters add up to the notes dropped.
        if (note.ticks < 0) {
            ++chart.negativeTicks;
        } else if (note.midi < kFirstLaneMidi || note.midi > kLastLaneMidi) {
            ++chart.offTrack;
        } else {
            chart.notes.push_back(note);
        }
    }
    // Catalogues list notes in time order; one that does not must still end on its last beat.
    std::stable_sort(chart.notes.begin(), chart.notes.end(),
                     [](const NoteData& a, const NoteData& b) { return a.ticks < b.ticks; });
    if (chart.negativeTicks + chart.offTrack > 0) {
        Log::Error(TAG, Utils::Extensions::FormatWith(
                            "Can't use {0} of the {1} notes of level {2}: {3} before the song's start, {4} off the "
                            "track's lanes (midi {5}..{6})",
                            chart.negativeTicks + chart.offTrack, level.notes.size(), level.id, chart.negativeTicks,
                            chart.offTrack, kFirstLaneMidi, kLastLaneMidi));
    }
    // A level that lists no notes at all is not refused here: it returns with both notes and
    // refusal empty.
    if (chart.notes.empty() && !level.notes.empty()) {
        chart.refusal = Utils::Extensions::FormatWith("none of its {0} notes lies on the track", level.notes.size());
        Log::Error(TAG, Utils::Extensions::FormatWith("Can't play level {0}: {1}", level.id, chart.refusal));
    }
    return chart;
}
