// Catalogue values that would break a run: a level always plays a sensible chart or is refused.
#include <climits>

#include "LevelFixture.h"
#include "gameplay/LevelChart.h"

namespace gameplaytest {
namespace {

LevelData LevelOf(int bpm, std::vector<NoteData> notes) {
    LevelData level;
    level.id = 7;
    level.bpm = bpm;
    level.notes = std::move(notes);
    return level;
}

struct TempoCase {
    const char* name;
    int bpm;
    bool plays;
};
// GoogleTest finds this overload through the argument's type and prints the case's name in failure
// messages, in place of the raw bytes of the struct.
void PrintTo(const TempoCase& c, std::ostream* os) { *os << c.name; }
// The name becomes the suffix of the test's name, so each case needs a different one made of
// letters, digits or underscores.
std::string TempoName(const ::testing::TestParamInfo<TempoCase>& info) { return info.param.name; }

class TempoTest : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoTest, OnlyATempoOfTwentyToFourHundredPlays) {
    // The single note is valid, on the first tick and on the track, so only the tempo can cause a
    // refusal.
    const LevelChart chart = LevelChart::Read(LevelOf(GetParam().bpm, {Note(0, 2)}));
    EXPECT_EQ(chart.refusal.empty(), GetParam().plays) << chart.refusal;
}

// The pairs 19 and 20, and 400 and 401, pin both ends of the range, which are themselves allowed.
INSTANTIATE_TEST_SUITE_P(Bpm, TempoTest,
                         ::testing::Values(TempoCase{"zero", 0, false}, TempoCase{"negative", -120, false},
                                           TempoCase{"lowest", INT_MIN, false}, TempoCase{"below", 19, false},
                                           TempoCase{"slowest", 20, true}, TempoCase{"fastest", 400, true},
                                           TempoCase{"above", 401, false}),
                         TempoName);

TEST(LevelChart, NotesOffTheTrackOrBeforeTheStartAreDroppedAndTheRestOrdered) {
    // The note at -96 counts as negative; lanes INT_MIN, 5 and -1 are off the track. That leaves
    // (192, 1), (0, 4) and (192, 0), which sort to tick 0 first, then lanes 1 and 0 as listed.
    const LevelChart chart = LevelChart::Read(LevelOf(
        120, {Note(192, 1), Note(-96, 2), Note(96, INT_MIN), Note(0, 4), Note(96, 5), Note(96, -1), Note(192, 0)}));
    EXPECT_TRUE(chart.refusal.empty());
    EXPECT_EQ(chart.negativeTicks, 1);
    EXPECT_EQ(chart.offTrack, 3);
    ASSERT_EQ(chart.notes.size(), 3u);
    EXPECT_EQ(chart.notes[0].ticks, 0);
    // A row keeps the order it was listed in.
    EXPECT_EQ(chart.notes[1].midi, 1);
    EXPECT_EQ(chart.notes[2].midi, 0);
}

TEST(LevelChart, ALevelWhoseEveryNoteIsDroppedIsRefusedButAnEmptyOnePlays) {
    // Lane 60 is off the track and tick -1 is before the start, so nothing is left of a chart that
    // did list notes.
    EXPECT_FALSE(LevelChart::Read(LevelOf(120, {Note(0, 60), Note(-1, 2)})).refusal.empty());
    EXPECT_TRUE(LevelChart::Read(LevelOf(120, {})).refusal.empty());
}

class LevelChartRun : public LevelFixture {};

TEST_F(LevelChartRun, NotesOutOfOrderEndTheLevelAfterTheLatestBeat) {
    // Listed last-but-late first: the level ends after tick 960, not after tick 96.
    GameManager& gm = Load({Note(960, 2), Note(96, 2)});
    // One unit of track is 4.8 ticks, so tick 960 lies 200 units ahead of the player; tick 96
    // would give only 20.
    EXPECT_FLOAT_EQ(gm.levelEnd, gm.player->transform().position().z + 960.0f / (24.0f / 5.0f));
    ASSERT_EQ(gm.targets().size(), 2u);
    EXPECT_LT(gm.targets()[0].position.z, gm.targets()[1].position.z);
}

TEST_F(LevelChartRun, AnAbsurdTempoRefusesTheLevelWithItsMessage) {
    GameManager& gm = Load({Note(0, 2)}, 0);
    EXPECT_TRUE(gm.refused());
    EXPECT_TRUE(gm.messagePanel->activeSelf());
    EXPECT_FALSE(gm.tutorialPanel->activeSelf());
    // In the game's look: a rounded box and a rounded OK on it, not bare rectangles.
    const engine::ui::Image* box = gm.messageText->transform().parent()->gameObject().GetComponent<engine::ui::Image>();
    ASSERT_TRUE(box && box->sprite && gm.messageButton->GetComponent<engine::ui::Image>()->sprite);
    EXPECT_EQ(box->sprite->name, "rounded");
    EXPECT_EQ(gm.messageButton->GetComponent<engine::ui::Image>()->sprite->name, "rounded");
    // A touch is what normally starts a run, so the track staying at its start offset shows that a
    // refused level ignores it.
    Press(0.5f, 0.3f);
    Steps(120);
    EXPECT_FALSE(gm.gameEnd); // never "won"
    EXPECT_FLOAT_EQ(gm.trackZ(), scenes::kTrackStartOffset);
}

} // namespace
} // namespace gameplaytest
