/*
 * Plays levels built from short note lists, frame by frame, and checks how they are laid out,
 * caught, failed and won. Each test loads a chart, which places the targets along the track. Most
 * then start the run with a touch and step until a score, an index or the end flag is reached,
 * with a frame limit so that a stalled level fails instead of hanging. Others skip the run and
 * call the collision check or the pools directly. Preferences are written before the load, since
 * the track's speed and spacing are already settled when it returns.
 */
#include "LevelFixture.h"

#include <limits>

#include "engine/Time.h"
#include "gameplay/Pool.h"

using namespace gameplaytest;
using engine::Time;

namespace {

class LevelSessionTest : public LevelFixture {};

TEST_F(LevelSessionTest, NotesBecomeTargetsInTheirLanesAtTheirBeats) {
    // At speed 5 a unit of track is 24 / 5 = 4.8 ticks, so 96 ticks lie at 20 and 192 at 40. At 40
    // units a second, 96 ticks last half a second, one beat at 120 bpm.
    GameManager& gm = Load({Note(0, 2, 0.51f), Note(96, 0, 0.5f), Note(192, 4, 0.2f)}, 120);
    EXPECT_FLOAT_EQ(gm.gameSpeed, 40.0f) << "120 bpm at speed 5";
    const auto& targets = gm.targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].type, "Cube");
    EXPECT_EQ(targets[1].type, "Bomb") << "velocity exactly 0.5 is a bomb";
    EXPECT_EQ(targets[2].type, "Bomb");
    EXPECT_EQ(targets[1].position, glm::vec3(-2.0f, 0.66f, 20.0f)) << "96 ticks lie 20 units ahead";
    EXPECT_EQ(targets[2].position.x, 2.0f);
    // The level ends at its last note: 192 / 4.8 = 40.
    EXPECT_FLOAT_EQ(gm.levelEnd, 40.0f);
}

// Speed scales the spacing and the track's speed by the same factor. At 2.5 the note lies at 10
// instead of 20 and the track runs at 20 instead of 40, so it still arrives after 0.5 s, on the
// beat.
TEST_F(LevelSessionTest, SpeedPreferenceChangesSpacingButNotArrivalTime) {
    engine::PlayerPrefs::SetFloat(Prefs::LEVEL_SPEED_F, 2.5f);
    GameManager& gm = Load({Note(96, 2)}, 120);
    EXPECT_FLOAT_EQ(gm.gameSpeed, 20.0f);
    EXPECT_FLOAT_EQ(gm.targets()[0].position.z, 10.0f);
    EXPECT_FLOAT_EQ(gm.targets()[0].position.z / gm.gameSpeed, 0.5f);
}

// A stored speed is held between 0.5 and 7, and NaN, which no comparison could clamp, becomes the
// default 5. For 0.5 the track runs at 120 / 30 = 4 units a second, and the note at 3840 ticks
// lies at 3840 / 48 = 80.
TEST_F(LevelSessionTest, AStoredSpeedOutsideItsRangeOrNotANumberStillGivesATrackThatMoves) {
    const struct {
        float stored;
        float used;
    } cases[] = {{-50.0f, 0.5f}, {0.0f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 5.0f}, {1e30f, 7.0f}};
    for (const auto& c : cases) {
        engine::PlayerPrefs::SetFloat(Prefs::LEVEL_SPEED_F, c.stored);
        GameManager& gm = Load({Note(0, 2), Note(24, 2), Note(48, 2), Note(96 * 40, 2)}, 120);
        EXPECT_FLOAT_EQ(gm.gameSpeed, 120.0f / (15.0f / c.used)) << c.stored;
        EXPECT_FLOAT_EQ(gm.targets()[3].position.z, 96.0f * 40 / (24.0f / c.used)) << c.stored;
        StartRun(gm);
        const float z = gm.trackZ();
        Steps(30);
        EXPECT_LT(gm.trackZ(), z) << c.stored << ": the level moves";
    }
}

TEST_F(LevelSessionTest, TrackRunsOnFrameTimeThenFollowsTheSongAndNeverGoesBack) {
    // The note lies 800 units ahead, 20 s away, so the level cannot end while the track is being
    // measured.
    GameManager& gm = Load({Note(96 * 40, 2)}, 120, 30.0f);
    StartRun(gm);
    while (!gm.MainSound->isPlaying()) Steps(1);
    // The first half second of song time: one frame's worth of track per frame.
    for (int i = 0; i < 60; ++i) {
        const float before = gm.trackZ();
        Steps(1);
        // The frame that crosses half a second already takes its place from the song, so its step
        // need not equal one frame's worth and is left out.
        if (gm.MainSound->time() > 0.5f) break;
        EXPECT_NEAR(before - gm.trackZ(), gm.gameSpeed * kFrame, 1e-3f);
    }
    ASSERT_GT(gm.MainSound->time(), 0.5f);
    // Then locked to the song.
    for (int i = 0; i < 30; ++i) {
        Steps(1);
        EXPECT_NEAR(gm.trackZ(), -gm.MainSound->time() * gm.gameSpeed, 1e-3f);
    }
    // Song held back: the track waits instead of moving back.
    gm.MainSound->SetTime(gm.MainSound->time() - 0.2f);
    // The song is now 0.2 s, or 8 units, behind the track. Three frames win back only 0.05 s, or 2
    // units, so the track must stand still throughout.
    const float z = gm.trackZ();
    Steps(3);
    EXPECT_FLOAT_EQ(gm.trackZ(), z);
}

TEST_F(LevelSessionTest, ALongStepCannotCarryACubeThroughTheAvatar) {
    // The third argument of isCollided is the distance covered in the step. A cube 5 units ahead
    // is passed within a step of 30 and must count, though neither the start nor the end of the
    // step touches it.
    GameManager& gm = Load({Note(0, 2)}, 120);
    auto& cube = engine::GameObject::Create("probe");
    cube.SetTag("Cube");
    cube.transform().SetLocalScale(glm::vec3(1.3f));
    cube.transform().SetPosition({0.0f, 0.66f, 5.0f});
    EXPECT_TRUE(gm.isCollided(gm.player->transform(), cube.transform(), 30.0f)) << "swept every distThr";
    cube.transform().SetPosition({0.0f, 0.66f, 31.0f});
    EXPECT_FALSE(gm.isCollided(gm.player->transform(), cube.transform(), 20.0f));
    cube.transform().SetPosition({1.6f, 0.66f, 5.0f});
    EXPECT_FALSE(gm.isCollided(gm.player->transform(), cube.transform(), 30.0f)) << "beyond the reach of 1.55";
}

// The reach is (avatar's reach for the kind + the target's width) / 2, across the track. With
// the default tuning and the scene's target width of 1.3 (the block scale): a cube is caught
// within (1.8 + 1.3) / 2 = 1.55, a bomb touches within (0.3 + 1.3) / 2 = 0.8.
TEST_F(LevelSessionTest, CubesAreCaughtFromFartherThanBombsTouch) {
    GameManager& gm = Load({Note(960, 2), Note(960, 4, 0.3f)}, 120);
    // Targets get their scene object only when spawned, so `element` is empty until some frames
    // have run.
    Steps(3); // both spawned, far down the track
    engine::Transform* cube = gm.targets()[0].element.Get();
    engine::Transform* bomb = gm.targets()[1].element.Get();
    ASSERT_TRUE(cube && bomb);
    ASSERT_EQ(cube->gameObject().tag(), "Cube");
    ASSERT_EQ(bomb->gameObject().tag(), "Bomb");
    ASSERT_FLOAT_EQ(cube->localScale().x, 1.3f) << "the width the scene gives its targets";
    const glm::vec3 avatar = gm.player->transform().position();
    struct Reach {
        engine::Transform* target;
        float across;
        bool touches;
    };
    // The pairs sit 0.05 on either side of each reach. A step length of 0 leaves the sweep out, so
    // only the distance across the track decides.
    for (const Reach& r : {Reach{cube, 1.5f, true}, Reach{cube, -1.5f, true}, Reach{cube, 1.6f, false},
                           Reach{bomb, 0.75f, true}, Reach{bomb, -0.75f, true}, Reach{bomb, 0.85f, false}}) {
        SCOPED_TRACE(r.target->gameObject().tag() + " at " + std::to_string(r.across));
        r.target->SetPosition(avatar + glm::vec3(r.across, 0.0f, 0.0f));
        EXPECT_EQ(gm.isCollided(gm.player->transform(), *r.target, 0.0f), r.touches);
    }
}

TEST_F(LevelSessionTest, TwoCubesOfARowScoreTwiceButSwingOnce) {
    GameManager& gm = Load({Note(96, 2), Note(96, 3)}, 120);
    gm.MovePlayer(0.5f);
    StartRun(gm);
    // The row is 20 units away, half a second at speed 40. The limit of 120 frames leaves ample
    // room.
    for (int i = 0; i < 120 && gm.score < 20; ++i) Steps(1);
    EXPECT_EQ(gm.score, 20);
    EXPECT_EQ(gm.combo, 2);
    EXPECT_EQ(gm.catches().size(), 1u);
    EXPECT_EQ(platform::Haptics::lightCount(), 2);
    int sounds = 0;
    // The count is summed over the pool, as it does not matter which voice played the hit.
    for (auto& pool : gm._soundPool) sounds += pool->playCount();
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(gm.Ninja->inverseAttack, true) << "one swing";
}

// The player's settings may switch vibration off: the level then sends nothing to the device.
TEST_F(LevelSessionTest, VibrationFollowsThePlayersSetting) {
    // The unset case must come first: the preference store lasts for the whole test, so a value
    // written in one pass is still there in the next. Putting 0 after 1 also shows that a later
    // load turns vibration off again.
    for (const int stored : {-1, 1, 0}) { // -1: never set, on by default
        SCOPED_TRACE(stored);
        if (stored >= 0) engine::PlayerPrefs::SetInt(Prefs::VIBRATION_I, stored);
        Load({Note(96, 2)}, 120);
        EXPECT_EQ(platform::Haptics::initialized(), stored != 0);
    }
}

TEST_F(LevelSessionTest, ACubeBeforeABombInOneStepIsCaughtAndNothingAfterTheBomb) {
    GameManager& gm = Load({Note(0, 2), Note(10, 2, 0.3f), Note(12, 2)}, 120);
    Steps(5); // all three spawned
    // The notes lie at 0, 10 / 4.8 = 2.08 and 12 / 4.8 = 2.5 along the track. Shifted by 1, the
    // last is at 3.5, so a single step of 4 covers all three and only their order decides what is
    // caught.
    gm.poolObject->transform().SetPosition({0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(gm.CheckCollisions(4.0f));
    EXPECT_EQ(gm.score, 10);
    EXPECT_TRUE(gm.gameEnd);
    EXPECT_TRUE(gm.failed());
    EXPECT_FALSE(gm.targets()[2].cacthed);
    EXPECT_TRUE(gm.targets()[1].element) << "the bomb stays where it was";
    EXPECT_EQ(platform::Haptics::heavyCount(), 1);
}

// With one spawn a frame and a render depth of 10 units, the front needs 10 / 40 = 0.25 s, about
// 15 frames, to reach the wall. Most of its 60 bombs are then still waiting and must be skipped,
// not spawned behind the avatar.
TEST_F(LevelSessionTest, TargetsTheFrontReachesBeforeTheyWereSpawnedAreSteppedOverForGood) {
    engine::PlayerPrefs::SetFloat(Prefs::LEVEL_RENDER_DEPTH_F, 10.0f);
    std::vector<NoteData> notes;
    for (int i = 0; i < 60; ++i) notes.push_back(Note(960, 2, 0.3f)); // a wall of bombs, far from the avatar
    // Lane 4 lies at x = 2, outside a bomb's reach of 0.8 from the middle, so the wall passes
    // without ending the run.
    for (auto& n : notes) n.midi = 4;
    // A last note at 400 units, twice as far as the wall, keeps the level going while the skipped
    // targets are checked.
    notes.push_back(Note(96 * 20, 0));
    GameManager& gm = Load(notes, 120);
    StartRun(gm);
    for (int i = 0; i < 600 && gm._head < 60; ++i) Steps(1);
    ASSERT_GE(gm._head, 60);
    int neverSpawned = 0;
    // A bomb that was spawned and then passed is marked `cacthed`, so an unmarked one behind the
    // head never had an object.
    for (int i = 0; i < 60; ++i)
        if (!gm.targets()[static_cast<std::size_t>(i)].cacthed) ++neverSpawned;
    EXPECT_GT(neverSpawned, 0) << "spawning one per frame lagged behind the wall";
    // Half a second more gives a late spawn the chance to show itself.
    Steps(30);
    for (int i = 0; i < 60; ++i) EXPECT_FALSE(gm.targets()[static_cast<std::size_t>(i)].element);
    EXPECT_FALSE(gm.gameEnd);
}

TEST_F(LevelSessionTest, NotesAfterARestLongerThanTheRenderDepthStillCome) {
    // 24 s of rest at 120 bpm lies far beyond the default render depth's 12.5 s.
    GameManager& gm = Load({Note(96 * 48, 2), Note(96 * 49, 2), Note(96 * 50, 2)}, 120, 40.0f);
    StartRun(gm);
    // The last note comes at 25 s, well within the 40 s allowed. Until the first is in range there
    // is nothing to spawn, and that must not be taken for the end of the chart.
    for (int i = 0; i < 60 * 40 && !gm.gameEnd; ++i) Steps(1);
    ASSERT_TRUE(gm.gameEnd);
    EXPECT_EQ(gm.score, 30);
    EXPECT_EQ(gm.maxCombo, 3);
}

TEST_F(LevelSessionTest, AChartLongerThanItsSongEndsOnFrameTimeWithoutReplayingTheSong) {
    // The last note comes 20 s in, the song lasts 2 s.
    GameManager& gm = Load({Note(96, 2), Note(96 * 40, 2)}, 120, 2.0f);
    StartRun(gm);
    bool songPlayed = false;
    int framesAfterTheSong = 0;
    for (int i = 0; i < 60 * 30 && !gm.gameEnd; ++i) {
        Steps(1);
        if (gm.MainSound->isPlaying()) {
            songPlayed = true;
            // The counter leaves 0 at the first silent frame after the song, so hearing the song
            // once it has moved means a replay.
            EXPECT_EQ(framesAfterTheSong, 0) << "the song started again";
        } else if (songPlayed) {
            ++framesAfterTheSong;
        }
    }
    EXPECT_TRUE(songPlayed);
    ASSERT_TRUE(gm.gameEnd);
    EXPECT_FALSE(gm.failed());
    // About 18 s of track after the song at `gameSpeed`, give or take the run-up.
    EXPECT_NEAR(framesAfterTheSong, 60 * 18, 60);
}

// The last note, not the song, decides the end: it lies at 40 units, 1 s into a song of 30 s. The
// records are then already stored under keys that end in the level's id, 0.
TEST_F(LevelSessionTest, WonAfterTheLastNoteWhileTheSongStillPlays) {
    GameManager& gm = Load({Note(96, 2), Note(192, 2)}, 120, 30.0f);
    StartRun(gm);
    for (int i = 0; i < 300 && !gm.gameEnd; ++i) Steps(1);
    EXPECT_TRUE(gm.gameEnd);
    EXPECT_FALSE(gm.failed());
    EXPECT_TRUE(gm.MainSound->isPlaying());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL_SCORE_0", 0), 20);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL_COMBO_0", 0), 2);
    EXPECT_GT(engine::PlayerPrefs::GetFloat("LEVEL_PROGRESS_0", 0.0f), 0.9f);
}

// With no last note to wait for, the end must be reached at once instead of the empty list being
// read.
TEST_F(LevelSessionTest, ALevelWithoutNotesIsWonAtTheFirstStep) {
    GameManager& gm = Load({}, 120);
    StartRun(gm);
    Steps(1);
    EXPECT_TRUE(gm.gameEnd);
    EXPECT_FALSE(gm.failed());
}

TEST_F(LevelSessionTest, PoolsGrowWhenTheyRunDryAndObjectsAreRecycled) {
    GameManager& gm = Load({Note(0, 2)}, 120);
    (void)gm;
    std::vector<engine::GameObject*> taken;
    for (int i = 0; i < 45; ++i) taken.push_back(PoolManager::GetObject("Cube", {0, 0, 0}, glm::quat(1, 0, 0, 0)));
    for (auto* o : taken) ASSERT_NE(o, nullptr);
    EXPECT_EQ(PoolManager::GetObject("NoSuchPool", {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    // Switching an object off is all it takes to give it back, and the next request gets that same
    // object rather than a new copy.
    taken[3]->SetActive(false);
    EXPECT_EQ(PoolManager::GetObject("Cube", {0, 0, 0}, glm::quat(1, 0, 0, 0)), taken[3]);
    // The scale matters for play because the reach is worked out from it: a copy left at 1 would
    // be caught within (1.8 + 1) / 2 = 1.4 instead of 1.55.
    EXPECT_FLOAT_EQ(taken[44]->transform().localScale().x, 1.3f) << "copies take the block scale";
    EXPECT_EQ(taken[44]->tag(), "Cube");
}

} // namespace
