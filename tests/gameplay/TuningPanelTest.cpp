// The tuning panel as a player meets it: open "Settings", read the rows, move and reset them,
// go back to the level.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "content/Defaults.h"
#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "gameplay/PhxController.h"
#include "gameplay/SettingController.h"
#include "scenes/GameScene.h"
#include "scenes/SettingsScene.h"

namespace {

using engine::PlayerPrefs;

// Drives the settings scene through a real engine with a fixed frame step and an in-memory
// preference store, then compares what the rows show with what the store holds. A test first puts
// any starting preferences in the store, then calls Open; Row and Entries go through panel and
// need Open to have succeeded. Slider moves, resets and pointer input act on the live rows, and
// the checks read back title, weight and stored value. Engine and panel are new for each test,
// while preferences, input, screen size and captured log are reached through static calls, so
// SetUp puts those back to a known state.
class TuningPanelTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        // The result is dropped on purpose: messages logged before the test must not turn up in
        // its own TakeFailures.
        LogCapture::Take();
    }

    // Opens the panel and runs its first frames: the panel adds its rows, the rows read the store.
    void Open() {
        scenes::RegisterSettingsScene();
        engine::SceneManager::LoadScene(scenes::kSettingsScene);
        Steps(2);
        // The pointer does not own the panel, which lives in the settings scene; once that scene
        // is unloaded it must not be followed.
        panel = engine::FindObjectOfType<PhxController>();
        // A fatal assertion needs a function returning void, so the panel is handed over through
        // the member and not as a return value.
        ASSERT_NE(panel, nullptr);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    // The rows and headings in the list, in order.
    std::vector<engine::GameObject*> Entries() const {
        std::vector<engine::GameObject*> entries;
        // Reads the children afresh on each call, so rows added later by AddSettings are found
        // too.
        for (engine::Transform* child : panel->Parent->transform().children()) entries.push_back(&child->gameObject());
        return entries;
    }
    // Finds a row by its preference key; headings carry no SettingController and are passed over.
    // With no match the test is marked failed but runs on, since ADD_FAILURE does not return, and
    // the caller gets the panel's row template so that the reference is still valid.
    SettingController& Row(std::string_view key) const {
        for (engine::GameObject* entry : Entries())
            if (auto* row = entry->GetComponent<SettingController>(); row && row->mParamName == key) return *row;
        ADD_FAILURE() << "no row " << key;
        return *panel->SettingElement;
    }

    engine::Engine engine;
    PhxController* panel = nullptr;
};

// Compares the list position by position, so a missing, extra or reordered entry fails as well as
// a wrong text. The 15 rows and 4 headings make 19 entries.
TEST_F(TuningPanelTest, ListsTheFifteenPreferencesUnderTheirHeadingsAtTheirDefaults) {
    Open();
    // What the player reads, heading by heading: the title with its default, the range's ends.
    struct Shown {
        std::string key; // "#" for a heading, then its text in `title`
        std::string title;
        // The zero defaults let a heading be written with just its mark and its text.
        float min = 0.0f, max = 0.0f, value = 0.0f;
        std::string minText, maxText;
    };
    const std::vector<Shown> expected = {
        {"#", "Настройки блока"},
        {"BLOCK_SCALE", "Масштаб блока: 1.3", 0.5f, 1.5f, 1.3f, "0.5", "1.5"},
        {"SLICE_X_MIN", "Min. разброс по горизонтали: 0.36", 0.1f, 3.0f, 0.36f, "0.1", "3"},
        {"SLICE_X_MAX", "Max. разброс по горизонтали: 0.43", 0.1f, 3.0f, 0.43f, "0.1", "3"},
        {"SLICE_Y_MIN", "Min. разброс по вертикали: 0.49", 0.1f, 3.0f, 0.49f, "0.1", "3"},
        {"SLICE_Y_MAX", "Max. разброс по вертикали: 0.54", 0.1f, 3.0f, 0.54f, "0.1", "3"},
        {"SLICE_VEL_MIN", "Min. ускорение: 35.5", 10.0f, 50.0f, 35.5f, "10", "50"},
        {"SLICE_VEL_MAX", "Max. ускорение: 45", 10.0f, 50.0f, 45.0f, "10", "50"},
        {"#", "Настройки аватара"},
        {"PLAYER_SCALE", "Масштаб аватара: 1", 0.5f, 1.5f, 1.0f, "0.5", "1.5"},
        {"PLAYER_BOMB", "Тушка аватара: 0.3", 0.1f, 1.5f, 0.3f, "0.1", "1.5"},
        {"PLAYER_CUBE", "Длина оружия: 1.8", 0.1f, 2.0f, 1.8f, "0.1", "2"},
        {"#", "Настройки уровня"},
        {"LEVEL_SPEED", "Скорость уровня: 5", 0.5f, 7.0f, 5.0f, "0.5", "7"},
        {"LEVEL_RENDER_DEPTH", "Глубина отрисовки: 500", 10.0f, 500.0f, 500.0f, "10", "500"},
        {"LEVEL_SWIPE_VELOSITY", "Чувствительность управления: 1.6", 0.5f, 3.0f, 1.6f, "0.5", "3"},
        {"#", "Настройки звука"},
        {"LEVEL_SOUND_MAIN", "Громкость главного трека: 1", 0.0f, 1.0f, 1.0f, "0", "1"},
        {"LEVEL_SOUND_BEAT", "Громкость ударов: 0.45", 0.0f, 1.0f, 0.45f, "0", "1"},
    };
    const std::vector<engine::GameObject*> entries = Entries();
    // Must be fatal: the loop indexes expected by the position in entries, and unequal sizes could
    // read past its end.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Shown& want = expected[i];
        SCOPED_TRACE(want.key + " " + want.title);
        auto* row = entries[i]->GetComponent<SettingController>();
        if (want.key == "#") {
            // The absence of a SettingController is what tells a heading from a row here; the loop
            // then skips the row checks, which would follow a null pointer.
            ASSERT_EQ(row, nullptr);
            EXPECT_EQ(entries[i]->GetComponentInChildren<engine::ui::Text>()->text, want.title);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->mParamName, want.key);
        EXPECT_EQ(row->mType, ValueType::Float);
        EXPECT_FLOAT_EQ(row->mSlider->minValue, want.min);
        EXPECT_FLOAT_EQ(row->mSlider->maxValue, want.max);
        EXPECT_FALSE(row->mSlider->wholeNumbers);
        EXPECT_FLOAT_EQ(row->mSlider->value(), want.value);
        EXPECT_EQ(row->TitleText->text, want.title);
        EXPECT_EQ(row->MinValueText->text, want.minText);
        EXPECT_EQ(row->MaxValueText->text, want.maxText);
        EXPECT_FALSE(row->TitleText->bold) << "a default shows in normal weight";
        EXPECT_FALSE(row->mToggle->gameObject().activeSelf());
        // activeInHierarchy also covers the parents, so a slider inside a hidden row would fail,
        // which activeSelf alone would miss.
        EXPECT_TRUE(row->mSlider->gameObject().activeInHierarchy());
    }
    EXPECT_EQ(Row(Prefs::SLICE_VEL_MAX_F).DescriptionText->text, "Максимальный ускорение осколков");
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

// Covers both ends and the middle: 800 is above the maximum of 500, 0.05 is below the minimum of
// 0.1, and 1.25 lies inside 0.5 to 1.5 and must stay as it is.
TEST_F(TuningPanelTest, OpeningShowsStoredValuesAndWritesBackOnesOutsideTheRange) {
    PlayerPrefs::SetFloat(Prefs::LEVEL_RENDER_DEPTH_F, 800.0f);
    PlayerPrefs::SetFloat(Prefs::SLICE_X_MIN_F, 0.05f);
    PlayerPrefs::SetFloat(Prefs::PLAYER_SCALE_F, 1.25f);
    // Flushes the setup's own writes, so that the later check for pending changes speaks of the
    // panel's corrections alone.
    PlayerPrefs::Save();
    Open();

    SettingController& depth = Row(Prefs::LEVEL_RENDER_DEPTH_F);
    EXPECT_EQ(depth.mSlider->value(), 500.0f);
    // The fallback of 0 lies outside the row's range, so a key that had gone missing could not
    // pass for the corrected value.
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::LEVEL_RENDER_DEPTH_F, 0.0f), 500.0f);
    EXPECT_FALSE(depth.TitleText->bold); // clamped onto the default
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::SLICE_X_MIN_F, 0.0f), 0.1f);
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());

    SettingController& scale = Row(Prefs::PLAYER_SCALE_F);
    EXPECT_EQ(scale.TitleText->text, "Масштаб аватара: 1.25");
    EXPECT_TRUE(scale.TitleText->bold);
}

// NaN compares false with both ends of a range, so a plain clamp can let it through. It is also
// unequal to itself, so the equality checks below fail if it survives in the slider or in the
// store.
TEST_F(TuningPanelTest, AStoredSpeedThatIsNotANumberOpensAtItsDefaultAndIsStoredBackAsIt) {
    PlayerPrefs::SetFloat(Prefs::LEVEL_SPEED_F, std::numeric_limits<float>::quiet_NaN());
    PlayerPrefs::Save();
    Open();
    SettingController& speed = Row(Prefs::LEVEL_SPEED_F);
    EXPECT_EQ(speed.mSlider->value(), Defaults::LEVEL_SPEED);
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::LEVEL_SPEED_F, 0.0f), Defaults::LEVEL_SPEED);
    EXPECT_FALSE(speed.TitleText->bold);
}

TEST_F(TuningPanelTest, MovingASliderStoresAtOnceAndResetRestoresTheDefault) {
    // Inside the range of 10 to 50 and away from the default of 45, so opening keeps it and the
    // reset has something to change.
    PlayerPrefs::SetFloat(Prefs::SLICE_VEL_MAX_F, 20.0f);
    Open();

    SettingController& speed = Row(Prefs::LEVEL_SPEED_F);
    speed.mSlider->SetValue(5.3f);
    EXPECT_EQ(speed.TitleText->text, "Скорость уровня: 5.3");
    EXPECT_TRUE(speed.TitleText->bold);
    // Exact equality holds because the slider's own float is stored, not a number read back from
    // the rounded title.
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::LEVEL_SPEED_F, 0.0f), 5.3f);
    // Moving the slider must flush the store as well as write to it; this fails if the value is
    // set without a save.
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());

    SettingController& velocity = Row(Prefs::SLICE_VEL_MAX_F);
    EXPECT_EQ(velocity.TitleText->text, "Max. ускорение: 20");
    EXPECT_TRUE(velocity.TitleText->bold);
    velocity.mResetButton->Click();
    EXPECT_EQ(velocity.mSlider->value(), 45.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::SLICE_VEL_MAX_F, 0.0f), 45.0f);
    EXPECT_EQ(velocity.TitleText->text, "Max. ускорение: 45");
    EXPECT_FALSE(velocity.TitleText->bold);
}

TEST_F(TuningPanelTest, DraggingASliderOnScreenChangesItsPreference) {
    Open();
    SettingController& block = Row(Prefs::BLOCK_SCALE_F); // the first row, on screen
    // Layout has to be up to date before screenRect is read, or the pointer would aim at stale
    // coordinates.
    engine::ui::Canvas::ForceUpdateCanvases();
    const engine::ui::Rect track = block.mSlider->GetComponent<engine::ui::RectTransform>()->screenRect();
    // The press lands where the default sits: 1.3 in a range of 0.5 to 1.5 is (1.3 - 0.5) / 1.0 =
    // 0.8 of the width.
    const glm::vec2 start{track.x + track.width * 0.8f, track.y + track.height * 0.5f};
    engine::Input::PointerDown(start);
    // Press, move and release each get a frame of their own, so the interface sees a drag and not
    // three events at once.
    Steps(1);
    engine::Input::PointerMove(start - glm::vec2(track.width * 0.6f, 0.0f));
    Steps(1);
    engine::Input::PointerUp(start - glm::vec2(track.width * 0.6f, 0.0f));
    Steps(1);
    // The pointer ends at 0.8 - 0.6 = 0.2 of the width, which gives 0.5 + 0.2 * 1.0 = 0.7; the
    // tolerance is 2% of the track.
    EXPECT_NEAR(block.mSlider->value(), 0.7f, 0.02f);
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::BLOCK_SCALE_F, 0.0f), block.mSlider->value());
    EXPECT_TRUE(block.TitleText->bold);
}

TEST_F(TuningPanelTest, WholeNumberAndOnOffRowsUseTheirOwnControls) {
    Open();
    // Stored before the row is added, so the row must open at 7 and not at its default of 3.
    PlayerPrefs::SetInt("TEST_COUNT", 7);
    SettingController* count = panel->AddSettings("TEST_COUNT", "Счётчик", "Целое", 3.0f, 0.0f, 10.0f, ValueType::Int);
    SettingController* sound = panel->AddSettings("TEST_SOUND", "Звук", "Вкл/выкл", 1.0f, 0.0f, 1.0f, ValueType::Bool);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(sound, nullptr);
    // The new rows need a frame to read the store before their controls can be checked.
    Steps(1);

    EXPECT_TRUE(count->mSlider->wholeNumbers);
    EXPECT_EQ(count->mSlider->value(), 7.0f);
    EXPECT_EQ(count->TitleText->text, "Счётчик: 7");
    EXPECT_TRUE(count->TitleText->bold);
    EXPECT_EQ(count->MaxValueText->text, "10");
    count->mResetButton->Click();
    EXPECT_EQ(PlayerPrefs::GetInt("TEST_COUNT", 0), 3);
    EXPECT_FALSE(count->TitleText->bold);

    // Nothing stored and a default of 1: on, in normal weight; the slider parts are hidden.
    EXPECT_TRUE(sound->mToggle->gameObject().activeSelf());
    EXPECT_FALSE(sound->mSlider->gameObject().activeSelf());
    EXPECT_FALSE(sound->TitleText->gameObject().activeSelf());
    EXPECT_FALSE(sound->MinValueText->gameObject().activeSelf());
    EXPECT_TRUE(sound->mToggle->isOn());
    EXPECT_EQ(sound->mToggle->label->text, "Звук (Вкл)");
    EXPECT_FALSE(sound->mToggle->label->bold);
    sound->mToggle->SetIsOn(false);
    // An on/off row is stored as the integer 0 or 1. The fallback of -1 tells a stored "off" from
    // a key that was not written.
    EXPECT_EQ(PlayerPrefs::GetInt("TEST_SOUND", -1), 0);
    EXPECT_EQ(sound->mToggle->label->text, "Звук (Выкл)");
    EXPECT_TRUE(sound->mToggle->label->bold);
    sound->mResetButton->Click();
    EXPECT_EQ(PlayerPrefs::GetInt("TEST_SOUND", -1), 1);
}

TEST_F(TuningPanelTest, BackReturnsToTheLevelScene) {
    // Puts a scene with a single marker object under the game scene's name, so going back needs no
    // level content.
    engine::SceneManager::Register(scenes::kGameScene,
                                   [](engine::Scene&) { engine::GameObject::Create("LevelMarker"); });
    Open();
    engine::ui::Canvas::ForceUpdateCanvases();
    engine::ui::Button* back = nullptr;
    for (auto* button : engine::FindObjectsOfType<engine::ui::Button>())
        if (button->gameObject().name() == scenes::kSettingsBackName) back = button;
    ASSERT_NE(back, nullptr);
    // Taken before the click, while the button still exists; the scene change destroys it.
    const glm::vec2 at = back->GetComponent<engine::ui::RectTransform>()->screenRect().center();
    engine::Input::PointerDown(at);
    Steps(1);
    engine::Input::PointerUp(at);
    Steps(2);

    EXPECT_TRUE(engine::SceneManager::IsLoaded(scenes::kGameScene));
    EXPECT_FALSE(engine::SceneManager::IsLoaded(scenes::kSettingsScene));
    // Searches by type because panel still holds the address of the destroyed object.
    EXPECT_EQ(engine::FindObjectOfType<PhxController>(), nullptr);
}

// Builds the objects directly instead of calling Open, so the fixture's panel stays null and Row
// and Entries cannot be used here.
TEST_F(TuningPanelTest, MissingTemplatesAreReportedNotFollowed) {
    engine::GameObject& object = engine.CreateObject("Panel");
    auto& bare = object.AddComponent<PhxController>();
    EXPECT_EQ(bare.AddHeader("Настройки блока"), nullptr);
    EXPECT_EQ(bare.AddSettings("BLOCK_SCALE", "t", "d", 1.3f, 0.5f, 1.5f, ValueType::Float), nullptr);
    Steps(1); // its first frame lists nothing and keeps running

    auto& loneRow = engine.CreateObject("Row").AddComponent<SettingController>();
    Steps(1);
    // Called by hand on a row with no controls attached: it must log a failure and leave the store
    // untouched.
    loneRow.OnValueChanged();
    EXPECT_FALSE(PlayerPrefs::HasKey("TEST_VALUE"));
    const std::vector<std::string> failures = LogCapture::TakeFailures();
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(failures.empty());
    // The last failure belongs to the lone row, as the panel's calls came earlier; it must name
    // the row's key, which this test does not set itself.
    EXPECT_NE(failures.back().find("TEST_VALUE"), std::string::npos);
}

} // namespace
