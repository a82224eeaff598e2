/*
 * Plays short levels built from a few notes, frame by frame, and checks score, streak, miss label,
 * stars and stored records on GameManager and in its trace. A test calls Load with its notes, then
 * StartRun, and steps until enough targets are resolved or the level ends. The star and progress
 * bar tests skip the run and place the track by hand. Since the avatar stays in its lane during a
 * run, the lane of a note decides whether it is caught or missed.
 */
#include "LevelFixture.h"

#include <filesystem>
#include <regex>

#include "common/TestFiles.h"
#include "common/TestFolder.h"

using namespace gameplaytest;

namespace {

class ScoringTest : public LevelFixture {
protected:
    // Steps until the given number of targets are resolved.
    void UntilResolved(GameManager& gm, int count) {
        // The limit of 1200 frames is twenty seconds at sixty frames a second, so a level that
        // stalls fails instead of hanging.
        for (int i = 0; i < 1200; ++i) {
            int resolved = 0;
            // Missed cubes carry this flag too, so a note out of reach still counts as resolved.
            for (const auto& t : gm.targets()) resolved += t.cacthed ? 1 : 0;
            if (resolved >= count) return;
            Steps(1);
        }
        // FAIL returns from this helper only; the calling test goes on with its next line.
        FAIL() << "targets were not resolved";
    }
};

TEST_F(ScoringTest, TheCounterShowsTheStreakBeforeEachCatchAndRestartsAfterAMiss) {
    // The avatar stays at x = 0: lane 0 is caught, lane +2 (x = 2) is out of reach.
    GameManager& gm = Load({Note(96, 2), Note(192, 2), Note(288, 4), Note(384, 2), Note(480, 2), Note(576, 2)});
    StartRun(gm);
    std::vector<std::string> shown;
    for (int n = 1; n <= 6; ++n) {
        UntilResolved(gm, n);
        // The miss label is looked at only while the counter is hidden. A first catch has no
        // streak before it, so neither is up and the entry is "-".
        shown.push_back(gm.comboSection->activeSelf() ? gm.comboValue->text : (gm.missLabel->activeSelf() ? "miss" : "-"));
    }
    EXPECT_THAT(shown, ::testing::ElementsAre("-", "X1", "miss", "-", "X1", "X2"));
    EXPECT_EQ(gm.maxCombo, 3) << "one more than the highest counter shown";
    // The miss at the third note reset the streak, and the three catches after it make 3.
    EXPECT_EQ(gm.combo, 3);
}

// Tools and the headless checks read the trace: each field is the run's own value.
TEST_F(ScoringTest, TheTraceGivesEachCatchItsRowScoreAndStreak) {
    const TestFolder folder;
    const std::filesystem::path file = folder / "trace.jsonl";
    ASSERT_TRUE(GameTrace::Open(file.string()));
    // Rows 20 and 40 units ahead are caught, the cube at 60 lies out of reach (x = 2), 80 is caught.
    GameManager& gm = Load({Note(96, 2), Note(192, 2), Note(288, 4), Note(384, 2)});
    StartRun(gm);
    std::vector<std::string> seen; // the score and streak after each catch, as the game holds them
    for (int i = 0; i < 60 * 20 && !gm.gameEnd; ++i) {
        const int before = gm.score;
        Steps(1);
        // A miss leaves the score alone, so a changed score marks a catch. Each one adds 10
        // whatever the streak.
        if (gm.score != before) seen.push_back(std::to_string(gm.score) + "/" + std::to_string(gm.combo));
    }
    GameTrace::Close();
    ASSERT_TRUE(gm.gameEnd);
    EXPECT_THAT(seen, ::testing::ElementsAre("10/1", "20/2", "30/1"));

    std::vector<std::string> events;
    const std::regex stamp(R"re(^\{"frame":[0-9]+,"t":[0-9.]+,("event":"(catch|miss|game_end)".*)\}$)re");
    for (const std::string& line : testfiles::ReadLines(file))
        if (std::smatch m; std::regex_match(line, m, stamp)) events.push_back(m[1]);
    // A row is traced at ten times its distance, 20 units giving 200. The miss carries the streak
    // it broke, 2, and the next catch starts again at 1.
    EXPECT_THAT(events, ::testing::ElementsAre(R"("event":"catch","row":200,"score":10,"combo":1)",
                                               R"("event":"catch","row":400,"score":20,"combo":2)",
                                               R"("event":"miss","combo":2)",
                                               R"("event":"catch","row":800,"score":30,"combo":1)",
                                               R"("event":"game_end","failed":false,"score":30,"maxCombo":2)"));
}

TEST_F(ScoringTest, ACaughtRowIsNotMissedWhenItsOtherCubePasses) {
    GameManager& gm = Load({Note(96, 1), Note(96, 4), Note(192, 1)});
    // At x = -1 the avatar catches lane 1, while the cube in lane 4 of the same row passes by. Two
    // rows therefore make a streak of 2 without a miss.
    gm.MovePlayer(-1.0f);
    StartRun(gm);
    UntilResolved(gm, 3);
    EXPECT_FALSE(gm.missLabel->activeSelf());
    EXPECT_EQ(gm.combo, 2);
}

TEST_F(ScoringTest, TheDisplayHidesThreeAndAHalfSecondsAfterTheLastCatchAndPausesWithTheGame) {
    // The third note is far away, so neither another catch nor the level's end can touch the
    // display during the wait.
    GameManager& gm = Load({Note(96, 2), Note(192, 2), Note(96 * 200, 2)});
    StartRun(gm);
    UntilResolved(gm, 2);
    ASSERT_TRUE(gm.comboSection->activeSelf());
    engine::Time::SetTimeScale(0.0f);
    Steps(600);
    EXPECT_TRUE(gm.comboSection->activeSelf()) << "game time stands still";
    engine::Time::SetTimeScale(1.0f);
    // These 220 frames are about 3.67 seconds, just past the limit.
    Steps(3 * 60 + 40);
    EXPECT_FALSE(gm.comboSection->activeSelf());
}

TEST_F(ScoringTest, StarsLightByProgressAndCanSkipOne) {
    GameManager& gm = Load({Note(96 * 10, 2)});
    const float end = gm.levelEnd;
    auto at = [&](float share) {
        // The track moves towards negative z, so a share of 0.7 stands for 70 percent of the level
        // behind the player.
        gm.poolObject->transform().SetPosition({0.0f, 0.0f, -share * end});
        gm.UpdateProgress();
    };
    at(0.1f);
    EXPECT_NE(gm.Star1->sprite, gm.StarHighlighted);
    at(0.7f);
    EXPECT_NE(gm.Star1->sprite, gm.StarHighlighted) << "jumped straight to two stars";
    EXPECT_EQ(gm.Star2->sprite, gm.StarHighlighted);
    EXPECT_EQ(gm.Star2->transform().localScale(), glm::vec3(1.74f, 1.41f, 1.0f));
    at(0.99f);
    EXPECT_EQ(gm.Star3->sprite, gm.StarHighlighted);
}

TEST_F(ScoringTest, ALevelEndingAtZeroNeverMovesTheProgressBar) {
    // With its one note at tick 0 the level has no length to take a share of, so the bar must stay
    // at 0 although the track has moved 30 units.
    GameManager& gm = Load({Note(0, 2)});
    gm.poolObject->transform().SetPosition({0.0f, 0.0f, -30.0f});
    gm.UpdateProgress();
    EXPECT_FLOAT_EQ(gm.LevelProgress->value(), 0.0f);
}

TEST_F(ScoringTest, RecordsOnlyGrow) {
    // The run catches one note and misses the other, which scores far less than 500, so the old
    // record stays. No combo record exists yet, so 1 is stored.
    engine::PlayerPrefs::SetInt("LEVEL_SCORE_0", 500);
    GameManager& gm = Load({Note(96, 2), Note(192, 4, 0.3f)});
    StartRun(gm);
    for (int i = 0; i < 300 && !gm.gameEnd; ++i) Steps(1);
    ASSERT_TRUE(gm.gameEnd);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL_SCORE_0", 0), 500);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL_COMBO_0", 0), 1);
}

} // namespace
