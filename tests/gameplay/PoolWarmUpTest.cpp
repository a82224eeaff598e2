// The pools are warmed at the level's load to the chart's busiest stretch, and a level played
// from the first touch to its end then takes every target and fragment without copying one
// and allocates nothing.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/AllocationCounter.h"
#include "common/LogCapture.h"
#include "gameplay/AutoPlayer.h"
#include "gameplay/LevelFixture.h"
#include "gameplay/Pool.h"
#include "platform/audio/AudioClip.h"
#include "tools/demo/OggVorbisWriter.h"

namespace {

using gameplaytest::Note;

struct OutAtOnceCase {
    const char* name;
    std::vector<float> takenAt;
    float stay;
    int most;
};

TEST(PoolWarmUp, MostOutAtOnceIsTheBusiestStretch) {
    const OutAtOnceCase cases[] = {
        {"nothing taken", {}, 10.0f, 0},
        {"one", {3.0f}, 10.0f, 1},
        {"all within the stay", {0.0f, 1.0f, 2.0f, 9.0f}, 10.0f, 4},
        {"one taken just as the first goes back is still out with it", {0.0f, 10.0f}, 10.0f, 2},
        {"spread wider than the stay", {0.0f, 11.0f, 22.0f}, 10.0f, 1},
        {"a dense stretch after a sparse one", {0.0f, 50.0f, 100.0f, 101.0f, 101.0f, 102.0f, 200.0f}, 5.0f, 4},
        {"a dense stretch before a sparse one", {0.0f, 0.5f, 1.0f, 40.0f, 80.0f}, 5.0f, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(MostOutAtOnce(c.takenAt, c.stay), c.most) << c.name;
    // A stay below zero (a track speed below zero) must not read past the times: what lies
    // beyond them here would stop such a read with a wrong count.
    const std::array<float, 8> times{0.0f, 1.0f, 1.0f, 2.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f};
    EXPECT_EQ(MostOutAtOnce(std::span(times).first(4), -50.0f), 1) << "the one just taken is out";
}

class PoolWarmUpLevel : public gameplaytest::LevelFixture {
protected:
    void PlayFromTheFirstTouchCountingAllocations(bool streamedSong);

    static std::map<std::string, int> PoolSizes() {
        std::map<std::string, int> sizes;
        for (const PoolPart& part : PoolManager::pools)
            sizes[part.name] = part.ferula ? static_cast<int>(part.ferula->objects.size()) : 0;
        return sizes;
    }

    // Sparse cubes far apart, then a dense stretch: rows of two cubes every quarter beat (5 units
    // at the default speed, 50 rows within the 500-unit render depth), bombs in the lane between
    // them every other row, then sparse cubes again.
    static std::vector<NoteData> DenseStretchChart(int& denseCubes, int& denseBombs) {
        std::vector<NoteData> notes;
        int ticks = 96;
        for (int i = 0; i < 4; ++i, ticks += 24 * 240) notes.push_back(Note(ticks, 2));
        denseCubes = denseBombs = 0;
        for (int row = 0; row < 60; ++row, ticks += 24) {
            notes.push_back(Note(ticks, 0));
            notes.push_back(Note(ticks, 4));
            denseCubes += 2;
            if (row % 2 == 0) {
                notes.push_back(Note(ticks + 12, 2, 0.2f));
                ++denseBombs;
            }
        }
        for (int i = 0; i < 4; ++i, ticks += 24 * 240) notes.push_back(Note(ticks + 24 * 240, 2));
        return notes;
    }
};

TEST_F(PoolWarmUpLevel, ADenseStretchIsInThePoolsBeforePlayAndNoPoolGrowsDuringIt) {
    int denseCubes = 0, denseBombs = 0;
    const std::vector<NoteData> chart = DenseStretchChart(denseCubes, denseBombs);
    GameManager& gm = Load(chart, 120, 120.0f);
    const std::map<std::string, int> warmed = PoolSizes();
    // 50 of the 60 rows fit in the render depth; every cube of the stretch is caught within
    // a fragment's lifetime (10 s at 40 units a second), plus the slicer's four warm-up cuts.
    EXPECT_GE(warmed.at("Cube"), 100);
    EXPECT_LT(warmed.at("Cube"), denseCubes + 8) << "sparse cubes far apart share copies";
    EXPECT_GE(warmed.at("Bomb"), 25);
    EXPECT_LT(warmed.at("Bomb"), denseBombs + 1);
    EXPECT_GE(warmed.at("LowerHull"), denseCubes + 4);
    EXPECT_GE(warmed.at("UpperHull"), denseCubes + 4);

    LogCapture::Take();
    AutoPlayer bot;
    for (int i = 0; i < 20000 && !gm.gameEnd; ++i) {
        bot.Feed(gm);
        engine.Step(kFrame);
    }
    ASSERT_TRUE(gm.gameEnd);
    EXPECT_FALSE(gm.failed()) << "the bot keeps clear of the bombs";
    EXPECT_GT(gm.score, denseCubes * gm.scoreScale / 2) << "most of the stretch is caught and sliced";
    EXPECT_EQ(PoolSizes(), warmed);
    for (const std::string& line : LogCapture::Take()) EXPECT_EQ(line.find("ran dry"), std::string::npos) << line;
}

TEST_F(PoolWarmUpLevel, APoolThatRunsDryStillGivesAnObjectAndSaysSo) {
    Load({Note(96, 2)}, 120);
    std::vector<engine::GameObject*> taken;
    const int size = static_cast<int>(PoolManager::Find("Bomb")->ferula->objects.size());
    LogCapture::Take();
    for (int i = 0; i <= size; ++i) taken.push_back(PoolManager::GetObject("Bomb", {0, 0, 0}, glm::quat(1, 0, 0, 0)));
    for (auto* o : taken) ASSERT_NE(o, nullptr);
    const std::vector<std::string> lines = LogCapture::Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Bomb ran dry"), std::string::npos) << lines[0];
    EXPECT_FALSE(PoolManager::Warm("NoSuchPool", 10));
}

// From the first touch (the camera blend, the track's first frame) to the level's end, with
// catches, misses, sliced cubes, fragments going back and the combo shown, nothing allocates:
// not the first dense stretch, where every path runs for the first time (the song's start, a
// voice's first hit sound, an animator's first trigger and state, the first combo-hide timer,
// the first spectrum reading), nor the second; with the song decoded or streamed from its file.
TEST_F(PoolWarmUpLevel, ALevelPlayedFromTheFirstTouchToTheResultsAllocatesNothing) {
    if (!AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under a sanitizer";
    PlayFromTheFirstTouchCountingAllocations(false);
}

TEST_F(PoolWarmUpLevel, ALevelWithAStreamedSongAllocatesNothingFromTheFirstTouch) {
    if (!AllocationCounter::Available()) GTEST_SKIP() << "allocations are not counted under a sanitizer";
    PlayFromTheFirstTouchCountingAllocations(true);
}

void PoolWarmUpLevel::PlayFromTheFirstTouchCountingAllocations(bool streamedSong) {
    int denseCubes = 0, denseBombs = 0;
    std::vector<NoteData> chart = DenseStretchChart(denseCubes, denseBombs);
    const int secondStretch = chart.back().ticks + 24 * 60;
    for (NoteData note : DenseStretchChart(denseCubes, denseBombs)) {
        note.ticks += secondStretch;
        chart.push_back(note);
    }
    chart.push_back(Note(chart.back().ticks + 24, -2)); // out of reach: a miss
    GameManager& gm = Load(chart, 120, 240.0f);
    if (streamedSong) {
        // Silence at a low rate encodes in a moment; streamed whatever its length.
        const std::filesystem::path song = std::filesystem::temp_directory_path() / ("plexa-stream-" + std::to_string(::getpid()) + ".ogg");
        demo::OggVorbisSettings settings;
        settings.channels = 1;
        settings.frequency = 8000;
        ASSERT_TRUE(demo::WriteOggVorbis(song.string(), std::vector<float>(8000 * 240, 0.0f), settings));
        std::shared_ptr<platform::AudioClip> clip = platform::LoadAudioClip(song.string(), platform::ClipLoading::Streamed);
        ASSERT_TRUE(clip && clip->streamed());
        gm.MainSound->SetClip(std::move(clip)); // opens its decoder, which keeps the file open
        std::filesystem::remove(song);
    }
    const float secondStretchZ = gm.targets()[chart.size() / 2].position.z;
    LogCapture::Take();
    LogCapture::Mute(true); // the capture keeps each debug line in a string of its own
    AutoPlayer bot;
    long firstStretch = 0, later = 0;
    int frames = 0;
    for (; frames < 40000 && !gm.gameEnd; ++frames) {
        bot.Feed(gm);
        const long before = AllocationCounter::Total();
        engine.Step(kFrame);
        if (gm.gameEnd) break; // the level end's own frame is counted below
        (-gm.trackZ() < secondStretchZ - gm.initDistance ? firstStretch : later) += AllocationCounter::Total() - before;
    }
    LogCapture::Mute(false);
    ASSERT_TRUE(gm.gameEnd);
    std::printf("allocations over %d frames of play: %ld in the first stretch, %ld after\n", frames, firstStretch, later);
    EXPECT_FALSE(gm.failed());
    EXPECT_GT(gm.maxCombo, 50);
    EXPECT_EQ(firstStretch, 0) << "from the first touch over the first stretch";
    EXPECT_EQ(later, 0) << "from the second stretch's spawn to the level end, " << frames << " frames in all";

    // The level end saves the records and shows the results once; the frames between allocate nothing.
    int allocatingFrames = 1;
    for (int i = 0; i < 600 && !gm.resultsShowing(); ++i) {
        const long before = AllocationCounter::Total();
        engine.Step(kFrame);
        if (AllocationCounter::Total() != before) ++allocatingFrames;
    }
    EXPECT_TRUE(gm.resultsShowing());
    EXPECT_LE(allocatingFrames, 3);
}

} // namespace
