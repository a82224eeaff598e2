// Charting songs written here: the tempo and beats of a click track, notes on each
// difficulty's grid, lanes that follow a melody and stay for a repeated hit, fair bombs, every
// chart passing the chart check, and each kind of bad song refused with its reason.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>

#include "charting/ChartCheck.h"
#include "charting/ChartMaker.h"
#include "charting/SongChart.h"
#include "charting/SongFixtures.h"
#include "common/TestFolder.h"

namespace {

using charting::ChartDifficulty;
using charting::ChartFailure;
using fixtures::SongFormat;
constexpr int kRate = 44100;

charting::SongCharts Charted(const std::variant<charting::SongCharts, charting::ChartError>& made) {
    if (const auto* failed = std::get_if<charting::ChartError>(&made)) ADD_FAILURE() << failed->detail;
    const auto* charts = std::get_if<charting::SongCharts>(&made);
    return charts ? *charts : charting::SongCharts{};
}

std::filesystem::path Write(const TestFolder& folder, const std::string& name, const std::vector<fixtures::Hit>& hits, double seconds,
                            SongFormat format = SongFormat::Wav, int rate = kRate, int channels = 2) {
    auto path = folder / name;
    EXPECT_EQ(fixtures::WriteSong(path, format, fixtures::Render(hits, seconds, rate), rate, channels), "");
    return path;
}

LevelData AsLevel(const charting::Chart& chart) {
    LevelData level;
    level.bpm = chart.bpm;
    level.notes = chart.notes;
    return level;
}

// Every chart plays: the check finds nothing fatal and nothing that would cost a cube.
void ExpectFair(const charting::SongCharts& charts) {
    for (const charting::Chart& chart : charts.charts) {
        SCOPED_TRACE("complexity " + std::to_string(chart.complexity));
        ASSERT_FALSE(chart.notes.empty());
        for (const ChartProblem& p : CheckLevel(AsLevel(chart), charts.seconds, 0)) {
            EXPECT_FALSE(p.fatal) << p.what;
            EXPECT_EQ(p.what.find("may miss"), std::string::npos) << p.what;
        }
        EXPECT_EQ(CheckChart(AsLevel(chart)), std::vector<std::string>{});
        // and at a hand's pace, not only the bot's: each cube row within reach of the one before
        int previousTicks = -1, previousLane = 2;
        for (const NoteData& n : chart.notes) {
            if (n.velocity <= 0.5f || n.ticks == previousTicks) continue;
            const double seconds = (n.ticks - std::max(previousTicks, 0)) * 60.0 / (96.0 * chart.bpm);
            EXPECT_LE(std::abs(n.midi - previousLane), SteerReach(seconds, charting::kHandLanesPerSecond)) << "tick " << n.ticks;
            previousTicks = n.ticks;
            previousLane = n.midi;
        }
    }
}

std::vector<int> CubeLanes(const charting::Chart& chart) {
    std::vector<int> lanes;
    for (const NoteData& n : chart.notes)
        if (n.velocity > 0.5f) lanes.push_back(n.midi);
    return lanes;
}

} // namespace

// A click on every beat at three tempi, in each format: the tempo is found, the grid's beats
// fall on the clicks, and every note lies on its difficulty's step from the first beat.
TEST(SongChartTest, AClickTrackIsChartedOnItsBeat) {
    struct Case {
        double bpm;
        SongFormat format;
        int rate;
        int channels;
    };
    for (const Case& c : {Case{120, SongFormat::Wav, 44100, 2}, Case{97, SongFormat::Flac, 48000, 1}, Case{140, SongFormat::Ogg, 22050, 2}}) {
        SCOPED_TRACE(c.bpm);
        TestFolder folder;
        const auto path = Write(folder, "clicks", fixtures::Clicks(c.bpm, 30.0), 30.0, c.format, c.rate, c.channels);
        const auto charts = Charted(charting::ChartSong(path));
        EXPECT_NEAR(charts.seconds, 30.0, 0.05);
        for (const charting::Chart& chart : charts.charts) {
            SCOPED_TRACE(chart.complexity);
            EXPECT_EQ(chart.bpm, static_cast<int>(c.bpm));
            ASSERT_FALSE(chart.notes.empty());
            const int step = charting::StepTicks(chart.difficulty);
            // the first click, at 0.5 s, is the first beat's note (within a 1/32 of a beat)
            const double beatTicks = 0.5 * c.bpm * 96 / 60;
            const double offBeat = std::fmod(beatTicks, 96.0);
            std::size_t cubes = 0;
            for (const NoteData& n : chart.notes) {
                if (n.velocity <= 0.5f) continue; // the codec's faint echoes between clicks may be bombs
                ++cubes;
                // a tempo off a whole bpm places its notes at their true times, within a tick of the step
                EXPECT_LE(std::abs(std::remainder(n.ticks - chart.notes.front().ticks, step)), 1.0) << "tick " << n.ticks;
                const double fromBeat = std::remainder(n.ticks - offBeat, 96.0);
                EXPECT_LE(std::abs(fromBeat), 3.0) << "tick " << n.ticks << " is off the clicks";
            }
            // one note for each click
            EXPECT_NEAR(static_cast<double>(cubes), (30.0 - 0.7) * c.bpm / 60.0, 2.0);
        }
        EXPECT_EQ(charts.charts[0].difficulty, ChartDifficulty::Easy);
        EXPECT_EQ(charts.charts[1].complexity, 1);
        EXPECT_EQ(charts.charts[2].complexity, 2);
        ExpectFair(charts);
    }
}

// Soft clicks between loud ones: the hard and medium charts keep them, at their steps; the easy
// chart keeps only the beats.
TEST(SongChartTest, EachDifficultyPlacesNotesAtItsStep) {
    TestFolder folder;
    const auto path = Write(folder, "offbeats.wav", fixtures::Clicks(100, 30.0, 0.5, true), 30.0);
    const auto charts = Charted(charting::ChartSong(path));
    const auto [easy, medium, hard] = std::tuple{charts.charts[0], charts.charts[1], charts.charts[2]};
    auto gaps = [](const charting::Chart& chart) {
        std::set<int> seen;
        for (std::size_t i = 1; i < chart.notes.size(); ++i) seen.insert(chart.notes[i].ticks - chart.notes[i - 1].ticks);
        return seen;
    };
    EXPECT_EQ(*gaps(easy).begin(), 96);
    EXPECT_EQ(*gaps(medium).begin(), 48);
    EXPECT_EQ(*gaps(hard).begin(), 48); // the song has no sixteenths
    EXPECT_GT(medium.notes.size(), easy.notes.size() * 3 / 2);
    ExpectFair(charts);
}

// Lanes follow the tone: a climbing melody walks right across the track; one drum hit
// repeated stays in its lane.
TEST(SongChartTest, AMelodyMovesAcrossTheLanesAndARepeatedHitStays) {
    TestFolder folder;
    const auto climb = Charted(charting::ChartSong(Write(folder, "climb.wav", fixtures::Climb(110, 30.0, 12), 30.0)));
    for (const charting::Chart& chart : climb.charts) {
        const std::vector<int> lanes = CubeLanes(chart);
        ASSERT_GE(lanes.size(), 24u);
        const std::set<int> used(lanes.begin(), lanes.end());
        EXPECT_GE(used.size(), 4u) << "complexity " << chart.complexity;
        // within each climb of 12 beats the lanes never step left
        std::size_t rightward = 0, leftward = 0;
        for (std::size_t i = 1; i < lanes.size(); ++i) rightward += lanes[i] > lanes[i - 1], leftward += lanes[i] < lanes[i - 1];
        EXPECT_GT(rightward, 2 * leftward) << "complexity " << chart.complexity;
    }
    ExpectFair(climb);

    const auto drum = Charted(charting::ChartSong(Write(folder, "drum.wav", fixtures::Drum(128, 30.0), 30.0)));
    for (const charting::Chart& chart : drum.charts) {
        const std::vector<int> lanes = CubeLanes(chart);
        ASSERT_GE(lanes.size(), 24u);
        EXPECT_EQ(std::set<int>(lanes.begin(), lanes.end()).size(), 1u) << "complexity " << chart.complexity;
    }
    ExpectFair(drum);
}

// The soft off-beat clicks become bombs where a bomb is fair: off the beat, two lanes from the
// cubes near it and out of the way between them, never the last note; loud beats stay cubes.
TEST(SongChartTest, BombsFallOnlyOnWeakOffBeatsAndOutOfTheWay) {
    TestFolder folder;
    const auto charts = Charted(charting::ChartSong(Write(folder, "offbeats.wav", fixtures::Clicks(100, 30.0, 0.5, true), 30.0)));
    std::size_t bombs = 0;
    for (const charting::Chart& chart : charts.charts) {
        const int beatTicks = static_cast<int>(std::lround(0.5 * 100 * 96 / 60.0));
        for (const NoteData& n : chart.notes) {
            if (&n == &chart.notes.back()) break; // the last note is a cube whatever it is
            const bool onBeat = std::abs(std::remainder(n.ticks - beatTicks, 96.0)) <= 3.0;
            if (n.velocity <= 0.5f) {
                ++bombs;
                EXPECT_FALSE(onBeat) << "bomb on the beat at tick " << n.ticks;
            } else if (!onBeat) {
                ADD_FAILURE() << "the soft click at tick " << n.ticks << " is a cube";
            }
        }
        EXPECT_GT(chart.notes.back().velocity, 0.5f);
    }
    EXPECT_GT(bombs, 20u);
    ExpectFair(charts); // CheckChart: no bomb next to a cube or in the way

    // under a melody that moves across the lanes, bombs find the lanes clear of it, or none
    std::vector<fixtures::Hit> melody = fixtures::Climb(100, 30.0, 5);
    for (std::size_t i = 0, n = melody.size(); i < n; ++i) melody.push_back({melody[i].seconds + 0.3, 1760.0, 0.2f});
    std::sort(melody.begin(), melody.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    const auto moving = Charted(charting::ChartSong(Write(folder, "moving.wav", melody, 30.0)));
    ExpectFair(moving);
    std::size_t movingBombs = 0;
    for (const NoteData& n : moving.charts[1].notes) movingBombs += n.velocity <= 0.5f;
    EXPECT_GT(movingBombs, 0u);
}

// Charting reports its progress, from the decoding to the end, and stops soon when cancelled.
TEST(SongChartTest, ProgressRisesToTheEndAndACancelStopsSoon) {
    TestFolder folder;
    const auto path = Write(folder, "clicks.flac", fixtures::Clicks(120, 60.0), 60.0, SongFormat::Flac);
    std::vector<float> seen;
    charting::ChartControl control{[&](float p) { seen.push_back(p); }, nullptr};
    Charted(charting::ChartSong(path, control));
    ASSERT_GE(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0f);

    std::atomic<bool> cancel{false};
    int afterCancel = 0;
    charting::ChartControl cancelling{[&](float p) {
                                          if (cancel) ++afterCancel;
                                          if (p > 0.2f) cancel = true;
                                      },
                                      &cancel};
    const auto made = charting::ChartSong(path, cancelling);
    const auto* failed = std::get_if<charting::ChartError>(&made);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->failure, ChartFailure::Unreadable);
    EXPECT_EQ(failed->message, "Cancelled");
    EXPECT_LE(afterCancel, 1);
}

// The file's title and artist tags come with the charts.
TEST(SongChartTest, TagsNameTheSong) {
    TestFolder folder;
    const auto path = folder / "tagged.flac";
    ASSERT_EQ(fixtures::WriteSong(path, SongFormat::Flac, fixtures::Render(fixtures::Clicks(120, 20.0), 20.0, kRate), kRate, 1,
                                  "Night Drive", "The Lanes"),
              "");
    const auto charts = Charted(charting::ChartSong(path));
    EXPECT_EQ(charts.title, "Night Drive");
    EXPECT_EQ(charts.author, "The Lanes");
}

namespace {

void CutTo(const std::filesystem::path& path, double share) {
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(std::filesystem::file_size(path)) * share));
}

// Hits at no steady distance from each other.
std::vector<fixtures::Hit> Scattered(double seconds) {
    std::vector<fixtures::Hit> hits;
    std::uint32_t seed = 7;
    for (double t = 0.3; t < seconds - 0.5;) {
        hits.push_back({t, 300.0 + (seed >> 20), 0.9f});
        seed = seed * 1664525u + 1013904223u;
        t += 0.13 + static_cast<double>(seed >> 8) / (1u << 24) * 0.9;
    }
    return hits;
}

} // namespace

// Each kind of bad song gets its failure, a sentence for the player and the path in the detail.
TEST(SongChartTest, BadSongsAreRefusedWithTheirReason) {
    TestFolder folder;
    struct Case {
        const char* what;
        std::function<std::filesystem::path()> make;
        ChartFailure failure;
        const char* message;
    };
    const std::vector<Case> cases{
        {"text, not audio", [&] { std::ofstream(folder / "notes.mp3") << "not a song at all, only words\n"; return folder / "notes.mp3"; },
         ChartFailure::NotAudio, "Not a song the game can read"},
        {"an empty file", [&] { std::ofstream(folder / "empty.wav"); return folder / "empty.wav"; }, ChartFailure::NotAudio,
         "Not a song the game can read"},
        {"no such file", [&] { return folder / "missing.ogg"; }, ChartFailure::NotAudio, "Not a song the game can read"},
        {"a FLAC cut short", [&] { auto p = Write(folder, "cut.flac", fixtures::Clicks(120, 30.0), 30.0, SongFormat::Flac); CutTo(p, 0.5); return p; },
         ChartFailure::Truncated, "The file is cut short"},
        {"an Ogg cut short", [&] { auto p = Write(folder, "cut.ogg", fixtures::Clicks(120, 30.0), 30.0, SongFormat::Ogg); CutTo(p, 0.5); return p; },
         ChartFailure::Truncated, "The file is cut short"},
        {"a WAV cut short", [&] { auto p = Write(folder, "cut.wav", fixtures::Clicks(120, 30.0), 30.0); CutTo(p, 0.5); return p; },
         ChartFailure::Truncated, "The file is cut short"},
        {"silence", [&] { return Write(folder, "silence.wav", {}, 20.0); }, ChartFailure::Silent, "Nothing to play: the song is silent"},
        {"hits with no beat", [&] { return Write(folder, "scattered.wav", Scattered(30.0), 30.0); }, ChartFailure::NoBeat,
         "No steady beat to play to"},
        {"two hits", [&] { return Write(folder, "two.wav", {{1.0, 440.0, 1.0f}, {9.0, 440.0, 1.0f}}, 20.0); }, ChartFailure::NoBeat,
         "No steady beat to play to"},
        {"21 minutes", [&] {
             auto p = folder / "long.flac";
             EXPECT_EQ(fixtures::WriteSong(p, SongFormat::Flac, std::vector<float>(21 * 60 * 8000, 0.0f), 8000), "");
             return p;
         },
         ChartFailure::TooLong, "Too long: songs up to 20 minutes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = c.make();
        int progressed = 0;
        const auto made = charting::ChartSong(path, {[&](float) { ++progressed; }, nullptr});
        const auto* failed = std::get_if<charting::ChartError>(&made);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->failure, c.failure) << failed->detail;
        EXPECT_EQ(failed->message, c.message);
        EXPECT_NE(failed->detail.find(path.filename().string()), std::string::npos) << failed->detail;
        if (c.failure == ChartFailure::TooLong) {
            EXPECT_EQ(progressed, 0) << "refused only after decoding";
        }
    }
}

// The tracker's beats come late by a good part of a sixteenth and a little slow: the grid lies
// on the song's sharper onsets all the same, to its end.
TEST(BeatGridTest, TheGridFollowsTheSongsOnsetsWhenTheTrackedBeatsAreLateAndSlow) {
    const double beat = 60.0 / 104.0;
    charting::SongAnalysis heard;
    heard.seconds = 200.0;
    for (int n = 0; n * beat < heard.seconds; ++n) {
        for (int s = 0; s < 4; s += 2) heard.onsets.push_back({0.2 + n * beat + s * beat / 4, 0.8f, 60.0f});
        // tracked 35 ms late with a wobble and a little slow, and lost for four beats of every 40
        if (n % 40 >= 36) continue;
        heard.beats.push_back(0.2 + n * beat * 1.004 + 0.035 + 0.01 * std::sin(n * 0.7));
    }
    const std::optional<charting::BeatGrid> grid = charting::FindBeatGrid(heard);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->bpm, 104);
    // at the song's end the grid still lies on the onsets, within a few milliseconds
    const double lastOnset = heard.onsets.back().seconds;
    const double step = grid->beatSeconds / 4;
    const double off = lastOnset - (grid->firstBeat + std::round((lastOnset - grid->firstBeat) / step) * step);
    EXPECT_LT(std::abs(off), 0.01) << "the grid is " << off * 1000 << " ms off the last onset";
}

// The hard chart's places are the sixteenths and the eighth triplets: a triplet line and a
// straight one each keep to their notes; the medium chart keeps to its eighths.
TEST(BeatGridTest, TheHardChartPlacesTripletsAndSixteenthsOnTheirNotes) {
    charting::BeatGrid grid;
    grid.bpm = 100;
    grid.beatSeconds = 0.6;
    grid.firstBeat = 0.5;
    charting::SongAnalysis heard;
    heard.seconds = 30.0;
    std::vector<double> notes;
    for (int beat = 0; beat < 8; ++beat) {
        const double at = grid.firstBeat + beat * grid.beatSeconds;
        for (int i = 0; i < 3; ++i) notes.push_back(at + i * grid.beatSeconds / 3); // a bar of triplets,
        for (int i = 0; i < 4; ++i) notes.push_back(at + 4.8 + i * grid.beatSeconds / 4); // then of sixteenths
    }
    std::sort(notes.begin(), notes.end());
    for (double t : notes) heard.onsets.push_back({t + 0.006, 0.8f, 60.0f}); // heard a little late
    const auto hard = charting::PlaceOnGrid(heard, grid, ChartDifficulty::Hard);
    ASSERT_EQ(hard.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(hard[i].seconds, notes[i], 1e-6) << "note " << i;
        EXPECT_NEAR(hard[i].ticks, static_cast<double>(std::lround(notes[i] * grid.bpm * 96 / 60.0)), 1) << "note " << i;
    }
    for (const charting::GridOnset& g : charting::PlaceOnGrid(heard, grid, ChartDifficulty::Medium))
        EXPECT_NEAR(std::remainder(g.seconds - grid.firstBeat, grid.beatSeconds / 2), 0.0, 1e-6);
}

// A tracker locked onto a pulse a little slower than the song's (nine beats to its ten): the
// onsets, which fall on the song's sixteenths, put the grid back on the song's tempo.
TEST(BeatGridTest, ATrackerLockedOntoAnotherPulseIsOverruledByTheOnsets) {
    const double beat = 0.5; // 120 bpm
    charting::SongAnalysis heard;
    heard.seconds = 120.0;
    for (int n = 0; n * beat < heard.seconds; ++n)
        for (int s = 0; s < 4; ++s)
            if (s != 3 || n % 2 == 0) heard.onsets.push_back({0.3 + n * beat + s * beat / 4, s == 0 ? 0.9f : 0.5f, 60.0f});
    for (int n = 0; n * beat * 10 / 9 < heard.seconds; ++n) heard.beats.push_back(0.3 + n * beat * 10 / 9);
    const std::optional<charting::BeatGrid> grid = charting::FindBeatGrid(heard);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->bpm, 120);
}
