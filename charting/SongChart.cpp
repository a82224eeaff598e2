/*
 * Turns a song into three charts, one for each difficulty, or into a ChartError that says why it
 * could not. Both entry points look at the first bytes and have Ogg data checked, then open a
 * SongAudio and hand it to ChartAudio. That analyses the audio, finds the beat grid, and makes the
 * charts one by one, holding each to WhyUnplayable before it is kept. The first failure ends the
 * run and no partial set is returned. Standard exceptions thrown on the way come back as
 * Unreadable.
 */
#include "charting/SongChart.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>

#include "charting/ChartCheck.h"
#include "charting/ChartLimits.h"
#include "charting/ChartMaker.h"
#include "charting/SongAnalysis.h"
#include "platform/audio/SongFile.h"

namespace charting {
namespace {

// At 120 bpm a tick lasts 60 / (96 * 120) s, about 5.2 ms, so tick 192 falls at 1 s.
constexpr double kTicksPerBeat = 96.0;
constexpr float kHeardShare = 0.95f; // of the progress: the rest is charting
constexpr float kSteadyConfidence = 0.1f; // aubio's tempo confidence below which no beat is steady

std::variant<SongCharts, ChartError> ChartAudio(SongAudio& audio, const std::string& where, const ChartControl& control,
                                                const AnalysisOptions& options) {
    auto heard = AnalyseSong(audio, where, options, control, kHeardShare);
    if (auto* failed = std::get_if<ChartError>(&heard)) return std::move(*failed);
    const SongAnalysis& song = std::get<SongAnalysis>(heard);
    char confidence[32];
    std::snprintf(confidence, sizeof confidence, "%.2f", song.tempoConfidence);
    // A confidence equal to the threshold passes. The text is rounded to two places, so a refused
    // 0.097 reads as 0.10 in the detail.
    if (song.tempoConfidence < kSteadyConfidence)
        return Failed(ChartFailure::NoBeat, where, std::string("the tempo's confidence is ") + confidence);
    std::string why;
    const auto grid = FindBeatGrid(song, &why);
    if (!grid) return Failed(ChartFailure::NoBeat, where, why);

    SongCharts made;
    made.seconds = song.seconds;
    made.title = audio.facts().title;
    made.author = audio.facts().author;
    for (ChartDifficulty difficulty : {ChartDifficulty::Easy, ChartDifficulty::Medium, ChartDifficulty::Hard}) {
        Chart chart = MakeChart(song, *grid, difficulty);
        std::size_t cubes = 0;
        // The comparison adds 1 for a note whose velocity is above 0.5 and 0 for the others, which
        // do not count as cubes.
        for (const NoteData& note : chart.notes) cubes += note.velocity > 0.5f;
        // One difficulty with too few cubes refuses the whole song, even if the other two would
        // have enough.
        if (cubes < kFewestCubes)
            return Failed(ChartFailure::NoBeat, where,
                          std::to_string(cubes) + " cubes at the " + std::to_string(StepTicks(difficulty)) + "-tick step, from " +
                              std::to_string(song.onsets.size()) + " onsets");
        if (const std::string unfair = WhyUnplayable(chart, song.seconds); !unfair.empty())
            return Failed(ChartFailure::Unreadable, where, "the chart made is unfair: " + unfair);
        // The enum's value is the index: Easy 0, Medium 1, Hard 2. Reordering ChartDifficulty
        // would put charts in the wrong slots.
        made.charts[static_cast<std::size_t>(difficulty)] = std::move(chart);
    }
    // Reached when all three charts have passed, so a refused song does not get this final 1.0.
    if (control.onProgress) control.onProgress(1.0f);
    return made;
}

// Ogg songs are checked page by page before libsndfile opens them: a stream cut at a page's
// end decodes cleanly to where it stops and says no length of its own, and libsndfile's Ogg
// reader leaks what it set up for a stream whose headers it refuses.
bool IsOgg(std::span<const std::uint8_t> start) { return start.size() >= 4 && std::memcmp(start.data(), "OggS", 4) == 0; }

// A file that can't be opened or holds fewer than four bytes answers false here and is left for
// SongAudio::Open to refuse.
bool IsOggFile(const std::filesystem::path& path) {
    std::uint8_t start[4] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(reinterpret_cast<char*>(start), sizeof start) && IsOgg(start);
}

// The kind of failure is read from the checker's wording: text containing "cut short" gives
// Truncated, other text gives NotAudio. Rewording that message would change the kind.
ChartError OggRefused(const std::string& where, const std::string& bad) {
    return Failed(bad.find("cut short") != std::string::npos ? ChartFailure::Truncated : ChartFailure::NotAudio, where, bad);
}

} // namespace

// Returns the first rule broken, not a list. The tempo comes first because it is the divisor when
// ticks are turned into seconds below.
std::string WhyUnplayable(const Chart& chart, double songSeconds) {
    if (chart.bpm < kMinBpm || chart.bpm > kMaxBpm)
        return "its tempo of " + std::to_string(chart.bpm) + " bpm is outside " + std::to_string(kMinBpm) + ".." +
               std::to_string(kMaxBpm);
    if (chart.notes.empty()) return "no notes";
    if (chart.notes.size() > kMostNotes)
        return std::to_string(chart.notes.size()) + " notes, over the " + std::to_string(kMostNotes) + " a song may have";
    std::size_t cubes = 0;
    for (const NoteData& note : chart.notes) {
        if (note.ticks < 0) return "a note at tick " + std::to_string(note.ticks) + " comes before the song's start";
        // in doubles: a tick near the int's end must not wrap
        const double seconds = static_cast<double>(note.ticks) * 60.0 / (kTicksPerBeat * static_cast<double>(chart.bpm));
        // At 120 bpm, tick 5760 lies at 5760 * 60 / (96 * 120) = 30 s: it passes in a song of 30 s
        // and fails in one of 29.9 s.
        if (seconds > songSeconds)
            return "a note at tick " + std::to_string(note.ticks) + " comes after the song's end at " +
                   std::to_string(static_cast<int>(songSeconds)) + " s";
        cubes += note.velocity > 0.5f;
    }
    if (cubes < kFewestCubes) return std::to_string(cubes) + " cubes, fewer than a level is worth";
    // CheckChart takes a whole level, so the chart's tempo and notes are put in one and its other
    // fields keep their defaults.
    LevelData level;
    level.bpm = chart.bpm;
    level.notes = chart.notes;
    const std::vector<std::string> unfair = CheckChart(level);
    return unfair.empty() ? std::string() : unfair.front();
}

std::variant<SongCharts, ChartError> ChartSong(const std::filesystem::path& path, const ChartControl& control) {
    const std::string where = path.string();
    try {
        if (IsOggFile(path))
            if (const std::string bad = platform::CheckSong(where); !bad.empty()) return OggRefused(where, bad);
        std::string reason;
        auto audio = SongAudio::Open(path, reason);
        if (!audio) return Failed(ChartFailure::NotAudio, where, reason);
        return ChartAudio(*audio, where, control, {});
    } catch (const std::exception& e) {
        return Failed(ChartFailure::Unreadable, where, e.what());
    }
}

std::variant<SongCharts, ChartError> ChartSongBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                                    const ChartControl& control, double longestSeconds) {
    try {
        if (IsOgg(bytes))
            if (const std::string bad = platform::CheckSong(bytes); !bad.empty()) return OggRefused(name, bad);
        std::string reason;
        auto audio = SongAudio::Open(bytes, reason);
        if (!audio) return Failed(ChartFailure::NotAudio, name, reason);
        AnalysisOptions options;
        // The limit is passed on to the analysis; nothing here compares it with the song's length.
        options.longestSeconds = longestSeconds;
        // The reader views `bytes` without owning them and is gone when this returns, so the
        // caller's buffer has to last just for the call.
        return ChartAudio(*audio, name, control, options);
    } catch (const std::exception& e) {
        return Failed(ChartFailure::Unreadable, name, e.what());
    }
}

} // namespace charting
