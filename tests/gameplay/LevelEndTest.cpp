/*
 * Plays short levels frame by frame and checks what follows a bomb, a win, a revive or a pause, up
 * to the results panel and its suggested levels. BombRun and Load build the level, StartRun sets
 * it going, and Until steps the engine until a condition holds and returns the game seconds it
 * took, which the tests compare with the expected delays. Other tests call the panel, the gem
 * formula or the level suggestions directly, without a run. The ads flag, time scale, task queue,
 * gem counts and stored preferences are shared through globals, so a test must set what it relies
 * on before the step that reads it.
 */
#include "LevelFixture.h"

#include <algorithm>
#include <set>

#include "ads/SessionSettings.h"
#include "content/Prefs.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "widgets/Extensions.h"
#include "frontend/WinDataProvider.h"
#include "gameplay/LowPassFilter.h"
#include "gameplay/WinScreenManager.h"
#include "shop/Gems.h"
#include "tasks/TaskManager.h"

using namespace gameplaytest;
using engine::PlayerPrefs;
using Utils::Extensions;

namespace {

constexpr int kBeat = 96; // ticks; half a second at 120 bpm

class LevelEndTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        SessionSettings::SetAdsDisabled(false);
        WinScreenManager::GEMS = 0;
        // With the cached count dropped, a test can put its own wallet in the preferences first,
        // as the results test does with 10 gems.
        UI::Gems::ResetCache();
        TaskManager::TaskManager::GetInstance().Resume();
    }
    void TearDown() override {
        SessionSettings::SetAdsDisabled(false);
        // A test that stops while paused leaves the time scale at 0 or the task queue paused, and
        // the next level would then stand still.
        engine::Time::SetTimeScale(1.0f);
        TaskManager::TaskManager::GetInstance().Resume();
        LevelFixture::TearDown();
    }

    // Steps until `done` holds, at most `seconds` of game time; the game seconds it took.
    template <class F>
    float Until(F done, float seconds = 60.0f) {
        float t = 0.0f;
        // The condition is tested before the first step, so one that already holds gives 0. Time
        // is counted as one kFrame per step, even when the time scale is 0, so a paused game still
        // reaches the limit. Running out of time records a failure but does not end the test.
        while (!done() && t < seconds) {
            Steps(1);
            t += kFrame;
        }
        EXPECT_TRUE(done()) << "not within " << seconds << " s";
        return t;
    }
    // An empty reference counts as not shown, and so does an active object under an inactive
    // parent.
    static bool Shows(const engine::Ref<engine::GameObject>& object) { return object && object->activeInHierarchy(); }
    static float Cutoff(GameManager& gm) { return gm.DieFilter->cutoffFrequency(); }
    static ReviveScreenManager& ReviveOf(GameManager& gm) { return *gm.reviveScreen->GetComponent<ReviveScreenManager>(); }
    static WinScreenManager& PanelOf(GameManager& gm) { return *gm.buttonsPanel->GetComponent<WinScreenManager>(); }
    static engine::ui::Button& ButtonNamed(engine::GameObject& under, const std::string& name) {
        std::vector<engine::ui::Button*> buttons;
        under.GetComponentsInChildren(buttons, true);
        for (engine::ui::Button* button : buttons)
            if (button->gameObject().name() == name) return *button;
        ADD_FAILURE() << "no button " << name;
        // A reference must be returned even when the search fails; the static button outlives the
        // call, so the test can go on to its other checks after the recorded failure.
        static engine::ui::Button none;
        return none;
    }

    // A run into a bomb in the avatar's lane `bombBeat` beats in, a cube on the first beats.
    GameManager& BombRun(int bombBeat, float songSeconds = 30.0f) {
        std::vector<NoteData> notes;
        // The cubes fill the beats before the bomb in the avatar's own lane. BombRun(4) puts cubes
        // at 0.5, 1 and 1.5 s and the bomb at 2 s, and returns on the frame that sets gameEnd,
        // before the failure screen is up.
        for (int beat = 1; beat < bombBeat; ++beat) notes.push_back(Note(beat * kBeat, 2));
        notes.push_back(Note(bombBeat * kBeat, 2, 0.2f));
        GameManager& gm = Load(std::move(notes), 120, songSeconds);
        StartRun(gm);
        Until([&] { return gm.gameEnd; });
        return gm;
    }
};

TEST_F(LevelEndTest, ABombMuffles_ShowsTheFailureScreen_ThenOffersARevive_WithTheTasksStillPaused) {
    GameManager& gm = BombRun(6);
    EXPECT_TRUE(gm.failed());
    EXPECT_FLOAT_EQ(Cutoff(gm), 350.0f);
    EXPECT_TRUE(gm.MainSound->isPlaying()) << "the song plays on, muffled";
    EXPECT_EQ(gm.Ninja->GetComponentInChildren<engine::Animator>(true)->CurrentState(), "Fail");
    // The muffling and the avatar's fall are there on the frame of the hit; the sound and the
    // failure screen are checked one step later.
    Steps(1);
    EXPECT_TRUE(gm.FailSound->isPlaying());
    EXPECT_TRUE(Shows(gm.DieScreen));
    EXPECT_TRUE(gm.gamePaused);
    EXPECT_FALSE(Shows(gm.reviveScreen));

    const float wait = Until([&] { return Shows(gm.reviveScreen); });
    EXPECT_NEAR(wait, 1.0f, 2 * kFrame);
    // The offer itself has taken one of the three revives, so the count is 2 before the player
    // chooses; accepting takes no more.
    EXPECT_EQ(gm.reviveCount, 2);
    EXPECT_TRUE(TaskManager::TaskManager::GetInstance().isPaused()) << "decided before the queue resumes";
    EXPECT_FALSE(Shows(gm.buttonsPanel));

    // Declined: the overlay is up already, so the song stops and opens up and the results show.
    ReviveOf(gm).NoThxBtn->gameObject().SetActive(true);
    // Declining gives up the revives that were left, taking the count from 2 to 0. The results and
    // the resumed queue are there as soon as the click returns; the song and its filter are
    // checked after one more step.
    ReviveOf(gm).NoThxBtn->Click();
    EXPECT_TRUE(Shows(gm.gameOverScreen));
    EXPECT_FALSE(Shows(gm.reviveScreen));
    EXPECT_EQ(gm.reviveCount, 0);
    EXPECT_FALSE(TaskManager::TaskManager::GetInstance().isPaused());
    EXPECT_TRUE(Shows(gm.buttonsPanel));
    Steps(1);
    EXPECT_FALSE(gm.MainSound->isPlaying());
    EXPECT_FLOAT_EQ(Cutoff(gm), 22000.0f);
}

TEST_F(LevelEndTest, AWonLevelPlaysOnUntilTheSongStopsOrFiveSeconds) {
    struct Case {
        float songSeconds;
        float resultsAfterWin;
    };
    // The last note passes at 1 s: a 3 s song stops 2 s later, a long one is cut off at 5 s.
    for (const Case c : {Case{3.0f, 3.5f}, Case{30.0f, 6.5f}}) {
        // Both figures include 1.5 s between the end of the song and the panel: 2 + 1.5 gives 3.5
        // for the short song, and 5 + 1.5 gives 6.5 for the long one.
        SCOPED_TRACE(c.songSeconds);
        GameManager& gm = Load({Note(2 * kBeat, 2)}, 120, c.songSeconds);
        StartRun(gm);
        Until([&] { return gm.gameEnd; });
        EXPECT_FALSE(gm.failed());
        EXPECT_FALSE(Shows(gm.DieScreen));
        EXPECT_FALSE(TaskManager::TaskManager::GetInstance().isPaused());
        // The track moves towards negative z past the avatar, so a smaller z means the run goes
        // on.
        const float z = gm.trackZ();
        Steps(5);
        EXPECT_LT(gm.trackZ(), z) << "the avatar runs on down the track";
        // The five frames stepped above belong to the wait and are added back.
        const float after = 5 * kFrame + Until([&] { return Shows(gm.buttonsPanel); }, 10.0f);
        EXPECT_NEAR(after, c.resultsAfterWin, 3 * kFrame);
        EXPECT_FALSE(gm.MainSound->isPlaying());
        EXPECT_TRUE(Shows(gm.gameOverScreen));
        EXPECT_TRUE(gm.Ninja->run) << "ran away";
    }
}

TEST_F(LevelEndTest, GemsAreTheTruncatedPercentPlusTheBladeBonus_NoneWithoutAStar) {
    struct Case {
        float progress;
        int bonus;
        int gems;
    };
    // The bonus is a percentage of the truncated progress, and is truncated too: 0.575 gives 57,
    // ten percent of that is 5, so the results are 62 and 52. 0.999 gives 99 plus 14, which is
    // 113. At 0.2 there is no star yet, so even a bonus of 50 gives nothing.
    for (const Case c : {Case{0.2f, 0, 0}, Case{0.2f, 50, 0}, Case{0.21f, 0, 21}, Case{0.575f, 10, 62},
                         Case{0.575f, -10, 52}, Case{0.999f, 15, 113}, Case{1.0f, 0, 100},
                         // a catalogue's outlandish bonus stays within a count of gems
                         Case{1.0f, 2147483647, 2147483647}, Case{1.0f, -2147483647 - 1, 0}}) {
        EXPECT_EQ(GameManager::GemsFor(c.progress, c.bonus), c.gems) << c.progress << " with " << c.bonus;
    }
}

TEST_F(LevelEndTest, TheResultsShowScoreAgainstTheBest_TheHighestStreak_TheStarsAndAddTheGems) {
    // The wallet starts at 10, so the 40 gems given further down must bring it to 50.
    PlayerPrefs::SetInt(Prefs::GEMS_COUNT_I, 10);
    GameManager& gm = Load({Note(kBeat, 2)}, 120);
    WinScreenManager& panel = PanelOf(gm);
    // No run is started: the panel is shown by hand and its setters are called one by one.
    gm.buttonsPanel->SetActive(true);
    const std::string best = Extensions::FormatWith(Prefs::LEVEL_SCORE_XI_I, 0);
    const std::string highest = Extensions::FormatWith(Prefs::LEVEL_COMBO_XI_I, 0);

    panel.SetLevelId(0);
    EXPECT_EQ(panel.LevelName->text, "Test");
    // The best score has to be stored before SetScore, which compares the run's score with it.
    PlayerPrefs::SetInt(best, 300);
    panel.SetScore(120);
    EXPECT_EQ(panel.Score->text, "120");
    EXPECT_EQ(panel.BestScore->text, "Best Score: 300");
    EXPECT_TRUE(panel.BestScore->gameObject().activeSelf());
    EXPECT_FALSE(panel.NewBest->activeSelf());
    panel.SetScore(300);
    EXPECT_FALSE(panel.BestScore->gameObject().activeSelf()) << "a tie is a new best";
    EXPECT_TRUE(panel.NewBest->activeSelf());

    panel.SetCombo(0);
    EXPECT_EQ(panel.MaxCombo->text, "Highest: 0") << "no streak stored";
    PlayerPrefs::SetInt(highest, 41);
    panel.SetCombo(12);
    EXPECT_EQ(panel.Combo->text, "12");
    EXPECT_EQ(panel.MaxCombo->text, "Highest: 41");

    // The unlit position and sprite are kept so that a star that must stay dark can be compared
    // with them afterwards.
    const glm::vec2 unlit = panel.Star2->GetComponent<engine::ui::RectTransform>()->anchoredPosition;
    const engine::ui::SpriteRef dim = panel.Star2->sprite;
    panel.SetLevelProgress(0.59f);
    EXPECT_EQ(panel.Star1->sprite, panel.HighlightedStar);
    EXPECT_EQ(panel.Star1->transform().localScale(), glm::vec3(1.74f, 1.4f, 1.0f));
    EXPECT_EQ(panel.Star2->sprite, dim) << "0.59 is one star";
    EXPECT_EQ(panel.Star2->GetComponent<engine::ui::RectTransform>()->anchoredPosition, unlit);
    const glm::vec2 before = panel.Star3->GetComponent<engine::ui::RectTransform>()->anchoredPosition;
    // 0.98 is enough for the third star. Lighting it swaps the sprite and also lowers it by 3.5,
    // measured from where it stood while still dark.
    panel.SetLevelProgress(0.98f);
    EXPECT_EQ(panel.Star3->sprite, panel.HighlightedStar);
    EXPECT_FLOAT_EQ(panel.Star3->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y, before.y - 3.5f);

    panel.SetGems(40);
    EXPECT_EQ(UI::Gems::Count(), 50) << "added at once";
    EXPECT_EQ(WinScreenManager::GEMS, 40);
    EXPECT_TRUE(panel.GemsRewardBtn->gameObject().activeSelf());
    // The label counts up over several frames, while the wallet above already holds the full sum.
    Until([&] { return panel.GemsLabel->text == "40"; }, 3.0f);
    panel.SetGems(0);
    EXPECT_EQ(panel.GemsLabel->text, "0");
    EXPECT_FALSE(panel.GemsRewardBtn->gameObject().activeSelf()) << "nothing to triple";
}

TEST_F(LevelEndTest, TheLayoutLeavesRoomForTheBannerAndTheRewardButton) {
    GameManager& gm = Load({Note(kBeat, 2)}, 120);
    WinScreenManager& panel = PanelOf(gm);
    gm.buttonsPanel->SetActive(true);
    auto& row = *panel.WinScreenButtonsContainer->GetComponent<engine::ui::RectTransform>();
    auto& list = *panel.WinScreenListContainer->GetComponent<engine::ui::RectTransform>();
    // With ads on, the row already stands 70 higher to clear the banner; taking that off gives its
    // place without ads.
    const float rowY = row.anchoredPosition.y - 70.0f; // as laid out; ads are on
    struct Case {
        bool ads;
        int gems;
        float rowY, listBottom;
    };
    // The list's bottom is 215 plus 55 for the banner and 75 for the reward button: 270 with the
    // banner alone, 290 with the button alone, 345 with both. The first two cases share one row
    // height, so a repeated call must not lift the row a second time.
    for (const Case c : {Case{true, 0, rowY + 70.0f, 270.0f}, Case{true, 5, rowY + 70.0f, 345.0f},
                         Case{false, 5, rowY, 290.0f}, Case{false, 0, rowY, 215.0f}}) {
        SessionSettings::SetAdsDisabled(!c.ads);
        panel.SetGems(c.gems);
        EXPECT_FLOAT_EQ(row.anchoredPosition.y, c.rowY) << c.ads << "/" << c.gems;
        EXPECT_FLOAT_EQ(list.offsetMin().y, c.listBottom) << c.ads << "/" << c.gems;
    }
}

TEST_F(LevelEndTest, TheSuggestedLevelsAreUnfinishedOnesFirstThenFinishedOnesAtRandom) {
    Levels levels;
    for (int id = 0; id < 14; ++id) {
        LevelData level;
        level.id = id;
        level.name = "L" + std::to_string(id);
        levels.levels.push_back(level);
    }
    JsonHandler::GetInstance().SetData(std::move(levels));
    // 0 was just played; 3, 7 and 11 are unfinished (below three stars), the other ten done.
    for (int id = 1; id < 14; ++id)
        PlayerPrefs::SetFloat(Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, id), id % 4 == 3 ? 0.97f : 0.98f);
    std::set<int> seen;
    for (int round = 0; round < 20; ++round) {
        // Level 0 has no stored progress and would count as unfinished; it is missing from the
        // list because it is the level just played.
        const auto data = WinDataProvider(0).GetData();
        ASSERT_EQ(data.size(), 5u);
        EXPECT_EQ(data[0]->id, 3);
        EXPECT_EQ(data[1]->id, 7);
        EXPECT_EQ(data[2]->id, 11);
        EXPECT_NE(data[3]->id, data[4]->id);
        // The last two places are filled from the finished levels, so neither an unfinished id nor
        // 0 may turn up there.
        for (std::size_t i : {3u, 4u}) {
            EXPECT_EQ(data[i]->id % 4 == 3 || data[i]->id == 0, false) << data[i]->id;
            seen.insert(data[i]->id);
        }
    }
    // Forty picks from ten finished levels would almost surely give more than four different ids,
    // while a fixed choice would give only two.
    EXPECT_GT(seen.size(), 4u) << "drawn at random";

    // Seven unfinished: the first five in catalogue order, none of the finished.
    for (int id = 1; id < 8; ++id) PlayerPrefs::SetFloat(Extensions::FormatWith(Prefs::LEVEL_PROGRESS_XI_F, id), 0.5f);
    std::vector<int> ids;
    // Now 2 is the level just played and is left out, while 0 is back among the unfinished. The
    // list stops at five, before 6, 7 and 11 get a place.
    for (const auto& level : WinDataProvider(2).GetData()) ids.push_back(level->id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(WinDataProvider(2).EventPrefix(), "completion");

    JsonHandler::GetInstance().SetData(Levels{});
    EXPECT_TRUE(WinDataProvider(0).GetData().empty()) << "no levels";
}

TEST_F(LevelEndTest, TheReviveCountDownRunsThreeSecondsWithAdsAndNoneWithout) {
    for (const bool ads : {true, false}) {
        SCOPED_TRACE(ads);
        SessionSettings::SetAdsDisabled(!ads);
        GameManager& gm = BombRun(4);
        Until([&] { return Shows(gm.reviveScreen); });
        ReviveScreenManager& revive = ReviveOf(gm);
        if (ads) {
            EXPECT_TRUE(revive.Progress->activeSelf());
            EXPECT_EQ(revive.ProgressText->text, "3");
            EXPECT_FALSE(revive.NoThxBtn->gameObject().activeSelf()) << "no decline during the count-down";
            EXPECT_TRUE(revive.AdsButton->activeSelf()) << "the video icon";
            // The figure turns to 2 after one second, with the song still muffled; the two seconds
            // measured next complete the three.
            Until([&] { return revive.ProgressText->text == "2"; }, 1.1f);
            EXPECT_FLOAT_EQ(Cutoff(gm), 350.0f);
            const float rest = Until([&] { return revive.NoThxBtn->gameObject().activeSelf(); }, 3.0f);
            EXPECT_NEAR(rest, 2.0f, 2 * kFrame);
        } else {
            // Without ads there is nothing to count down, so a single step brings the decline
            // button and opens the filter.
            Steps(1);
            EXPECT_FALSE(revive.AdsButton->activeSelf());
        }
        EXPECT_TRUE(revive.NoThxBtn->gameObject().activeSelf());
        EXPECT_FALSE(revive.Progress->activeSelf());
        EXPECT_EQ(revive.ProgressText->text, "0");
        EXPECT_FLOAT_EQ(Cutoff(gm), 22000.0f) << "the song opens up when the count-down ends";
    }
}

TEST_F(LevelEndTest, AFreeReviveGoesOneSecondBack_ClearsWhatPassed_AndWaitsForATouch) {
    // With ads disabled the revive needs no video, so the click below takes effect at once.
    SessionSettings::SetAdsDisabled(true);
    GameManager& gm = BombRun(4); // the bomb at 2 s, three cubes before it
    const int score = gm.score;
    Until([&] { return Shows(gm.reviveScreen); });
    const float z = gm.trackZ();
    // The avatar is moved off centre so that the check further down can show the revive putting it
    // back at x = 0.
    gm.player->transform().SetPosition({0.7f, 0.0f, 0.0f});
    ReviveOf(gm).ReviveBtn->Click();

    // The track runs towards negative z, so going back one second adds one gameSpeed. From the
    // bomb at 2 s this leads to 1 s, and the song's position must match the track's.
    EXPECT_NEAR(gm.trackZ(), z + gm.gameSpeed, 1e-3f);
    EXPECT_NEAR(gm.MainSound->time(), std::abs(gm.trackZ()) / gm.gameSpeed, 1e-3f);
    EXPECT_NEAR(gm.MainSound->time(), 1.0f, 0.05f);
    EXPECT_FALSE(gm.MainSound->isPlaying()) << "the track starts it";
    const auto& targets = gm.targets();
    // The cube at 1.5 s lies ahead again once the track is back at 1 s, so it must be cleared with
    // the others or it would be met twice. The bomb is kept and has to be dodged this time.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(targets[i].cacthed && !targets[i].element) << i;
    EXPECT_FALSE(targets[3].cacthed) << "the bomb stays";
    EXPECT_EQ(gm._head, 0);
    EXPECT_TRUE(gm.tutorialMode && gm.revived && gm.gamePaused);
    EXPECT_FALSE(gm.gameEnd || gm.tutorialEnd);
    EXPECT_FLOAT_EQ(gm.player->transform().position().x, 0.0f);
    EXPECT_FALSE(Shows(gm.reviveScreen) || Shows(gm.DieScreen));
    EXPECT_TRUE(gm.tutorialPanel->activeSelf());
    EXPECT_EQ(gm.MainCamera->transform().position(), gm.cameraTutorialMode);
    EXPECT_EQ(gm.score, score);
    EXPECT_EQ(gm.reviveCount, 2);
    EXPECT_FLOAT_EQ(Cutoff(gm), 22000.0f);

    Steps(30);
    EXPECT_NEAR(gm.trackZ(), z + gm.gameSpeed, 1e-3f) << "waits for the touch";
    // The new touch sets the track moving, and the track in turn starts the song; after that the
    // two must agree to within half a unit.
    StartRun(gm);
    Until([&] { return gm.MainSound->isPlaying(); }, 1.0f);
    Steps(40);
    EXPECT_NEAR(gm.trackZ(), -gm.MainSound->time() * gm.gameSpeed, 0.5f) << "the song from about 1 s";
}

TEST_F(LevelEndTest, AReviveAfterTheSongEndedStillPlaysOnToAWin) {
    struct Case {
        float songSeconds;
        bool songAgain;
    };
    // The bomb is the last row, at 4 s; the revive winds back to 3 s.
    for (const Case c : {Case{3.5f, true}, Case{2.0f, false}}) {
        // The revive leads back to 3 s: a song of 3.5 s still has half a second to play, but one
        // of 2 s has nothing left, and the track must then move without it.
        SCOPED_TRACE(c.songSeconds);
        SessionSettings::SetAdsDisabled(true);
        GameManager& gm = BombRun(8, c.songSeconds);
        ASSERT_FALSE(gm.MainSound->isPlaying()) << "the song had ended";
        Until([&] { return Shows(gm.reviveScreen); });
        ReviveOf(gm).ReviveBtn->Click();
        StartRun(gm);
        gm.player->transform().SetPosition({-1.8f, 0.0f, 0.0f}); // out of the bomb's lane
        Steps(10);
        EXPECT_EQ(gm.MainSound->isPlaying(), c.songAgain);
        if (c.songAgain) {
            EXPECT_NEAR(gm.MainSound->time(), 3.0f + 10 * kFrame, 0.1f);
        }
        const float z = gm.trackZ();
        Steps(5);
        EXPECT_LT(gm.trackZ(), z) << "the track moves";
        // The bomb is one second ahead after the revive, so three seconds are enough to pass it
        // and reach the end.
        Until([&] { return gm.gameEnd; }, 3.0f);
        EXPECT_FALSE(gm.failed()) << "won";
    }
}

// A cube in another lane that the avatar had just passed when the bomb hit goes with the run:
// after the revive it does not come round again to be missed.
TEST_F(LevelEndTest, AReviveClearsACubeTheAvatarHadJustPassedInAnotherLane) {
    SessionSettings::SetAdsDisabled(true);
    std::vector<NoteData> notes;
    for (int beat = 1; beat < 4; ++beat) notes.push_back(Note(beat * kBeat, 2));
    // Eight ticks are about 42 ms at 120 bpm, close enough that the avatar has passed this cube
    // but the level has not yet retired it when the bomb hits.
    notes.push_back(Note(4 * kBeat - 8, 0)); // far left, a little before the bomb
    notes.push_back(Note(4 * kBeat, 2, 0.2f));
    GameManager& gm = Load(std::move(notes), 120, 30.0f);
    StartRun(gm);
    Until([&] { return gm.gameEnd; });
    // Targets are ordered by tick, so this cube comes fourth, after the three in the avatar's lane
    // and just before the bomb.
    const auto& passed = gm.targets()[3];
    ASSERT_TRUE(passed.element && !passed.cacthed) << "behind the avatar and not retired yet";
    ASSERT_LT(passed.element->position().z, gm.player->transform().position().z);
    // The object is taken now because the revive empties the target's element, and the cube could
    // no longer be reached through it.
    engine::GameObject& cube = passed.element->gameObject();
    Until([&] { return Shows(gm.reviveScreen); });
    ReviveOf(gm).ReviveBtn->Click();
    EXPECT_TRUE(passed.cacthed);
    EXPECT_FALSE(passed.element);
    EXPECT_FALSE(cube.activeSelf());

    // The combo is read after the revive, so a change by the end of the run could only come from
    // the second attempt.
    const int combo = gm.combo;
    StartRun(gm);
    gm.player->transform().SetPosition({1.8f, 0.0f, 0.0f}); // out of the bomb's lane and the cube's
    Until([&] { return gm.gameEnd; }, 3.0f);
    EXPECT_FALSE(gm.failed()) << "won";
    EXPECT_EQ(gm.combo, combo) << "no miss of the cleared cube";
}

TEST_F(LevelEndTest, TheFourthBombGoesStraightToTheResults) {
    GameManager& gm = Load({Note(2 * kBeat, 2, 0.2f)}, 120, 30.0f);
    gm.reviveCount = 0; // three revives used
    StartRun(gm);
    Until([&] { return gm.gameEnd; });
    Until([&] { return Shows(gm.buttonsPanel); }, 3.0f);
    EXPECT_FALSE(Shows(gm.reviveScreen));
}

TEST_F(LevelEndTest, PauseStopsTheTrackUntilContinueAndTheNextTouch_AndIsRefusedOverTheEndScreens) {
    GameManager& gm = Load({Note(40 * kBeat, 2)}, 120, 30.0f);
    StartRun(gm);
    Until([&] { return gm.MainSound->time() > 1.0f; });
    gm.OnApplicationFocus(false);
    EXPECT_TRUE(Shows(gm.pauseScreen));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    // The song's time and the track's place are kept to show that both hold still through the
    // pause, and also after Continue, until the screen is touched.
    const float songTime = gm.MainSound->time();
    const float z = gm.trackZ();
    Steps(20);
    EXPECT_FALSE(gm.MainSound->isPlaying());
    EXPECT_FLOAT_EQ(gm.trackZ(), z);
    gm.OnApplicationFocus(true);
    EXPECT_TRUE(Shows(gm.pauseScreen)) << "regaining focus does nothing";

    // Continue brings the time scale back to 1 but does not restart the run; that takes the touch
    // below.
    ButtonNamed(*gm.pauseScreen, "ContinueButton").Click();
    EXPECT_FALSE(Shows(gm.pauseScreen));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    Steps(20);
    EXPECT_FLOAT_EQ(gm.trackZ(), z) << "waits for a touch";
    EXPECT_FLOAT_EQ(gm.MainSound->time(), songTime);
    Press(0.5f, 0.3f);
    Steps(5);
    EXPECT_TRUE(gm.MainSound->isPlaying());
    EXPECT_GT(gm.MainSound->time(), songTime);
    EXPECT_LT(gm.trackZ(), z);

    // The pause button, then refused while the revive screen or the results show.
    Release();
    gm.SetPauseDelegate();
    EXPECT_TRUE(Shows(gm.pauseScreen));
    // The pause is lifted first, so that the time scale of 1 checked in the loop shows a refused
    // pause and not one left over.
    gm.RemovePause();
    for (auto* screen : {&gm.reviveScreen, &gm.buttonsPanel}) {
        (*screen)->SetActive(true);
        // Here the request comes from the application being suspended, where the earlier ones came
        // from lost focus and the pause button.
        gm.OnApplicationPause(true);
        EXPECT_FALSE(Shows(gm.pauseScreen));
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
        (*screen)->SetActive(false);
    }
}

TEST_F(LevelEndTest, TheBladeShopButtonWaitsForItsScene) {
    GameManager& gm = Load({Note(kBeat, 2)}, 120);
    // With no scene to open, the button must leave the stored target at its default of 0 and the
    // running level in place as the current instance.
    gm.BladeShopDelegate();
    EXPECT_EQ(PlayerPrefs::GetInt(Prefs::BLADE_SHOP_TARGET_I, 0), 0) << "no scene, nothing done";
    EXPECT_EQ(GameManager::Instance, &gm);
}

} // namespace
