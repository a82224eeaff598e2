// The tuning panel as a player meets it: open "Settings", read the rows, move and reset them,
// go back to the level.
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

class TuningPanelTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        PlayerPrefs::Install(engine::MakeMemoryPrefStore());
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        LogCapture::Take();
    }

    // Opens the panel and runs its first frames: the panel adds its rows, the rows read the store.
    void Open() {
        scenes::RegisterSettingsScene();
        engine::SceneManager::LoadScene(scenes::kSettingsScene);
        Steps(2);
        panel = engine::FindObjectOfType<PhxController>();
        ASSERT_NE(panel, nullptr);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    // The rows and headings in the list, in order.
    std::vector<engine::GameObject*> Entries() const {
        std::vector<engine::GameObject*> entries;
        for (engine::Transform* child : panel->Parent->transform().children()) entries.push_back(&child->gameObject());
        return entries;
    }
    SettingController& Row(std::string_view key) const {
        for (engine::GameObject* entry : Entries())
            if (auto* row = entry->GetComponent<SettingController>(); row && row->mParamName == key) return *row;
        ADD_FAILURE() << "no row " << key;
        return *panel->SettingElement;
    }

    engine::Engine engine;
    PhxController* panel = nullptr;
};

TEST_F(TuningPanelTest, ListsTheFifteenPreferencesUnderTheirHeadingsAtTheirDefaults) {
    Open();
    const std::vector<engine::GameObject*> entries = Entries();
    ASSERT_EQ(entries.size(), 19u);

    std::vector<std::string> headings;
    std::vector<std::string> keys;
    for (engine::GameObject* entry : entries) {
        if (auto* row = entry->GetComponent<SettingController>()) {
            keys.push_back(row->mParamName);
        } else {
            headings.push_back(entry->GetComponentInChildren<engine::ui::Text>()->text);
            keys.push_back("#");
        }
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Настройки блока", "Настройки аватара", "Настройки уровня",
                                                  "Настройки звука"}));
    std::vector<std::string> expectedKeys;
    for (std::size_t i = 0; i < Defaults::Tuning.size(); ++i) {
        if (i == 0 || i == 7 || i == 10 || i == 13) expectedKeys.push_back("#");
        expectedKeys.emplace_back(Defaults::Tuning[i].key);
    }
    EXPECT_EQ(keys, expectedKeys);

    // Every row shows its range, its default in normal weight, and stores nothing yet.
    for (const Defaults::TuningValue& tuning : Defaults::Tuning) {
        SCOPED_TRACE(std::string(tuning.key));
        SettingController& row = Row(tuning.key);
        EXPECT_EQ(row.mType, ValueType::Float);
        EXPECT_EQ(row.mSlider->minValue, tuning.min);
        EXPECT_EQ(row.mSlider->maxValue, tuning.max);
        EXPECT_FALSE(row.mSlider->wholeNumbers);
        EXPECT_EQ(row.mSlider->value(), tuning.defaultValue);
        EXPECT_EQ(row.MinValueText->text, SettingController::FormatValue(tuning.min));
        EXPECT_EQ(row.MaxValueText->text, SettingController::FormatValue(tuning.max));
        EXPECT_EQ(row.TitleText->text, row.mTitle + ": " + SettingController::FormatValue(tuning.defaultValue));
        EXPECT_FALSE(row.TitleText->bold);
        EXPECT_FALSE(row.mToggle->gameObject().activeSelf());
        EXPECT_TRUE(row.mSlider->gameObject().activeInHierarchy());
    }

    SettingController& beat = Row(Prefs::LEVEL_SOUND_BEAT_F);
    EXPECT_EQ(beat.TitleText->text, "Громкость ударов: 0.45");
    EXPECT_EQ(beat.MinValueText->text, "0");
    EXPECT_EQ(beat.MaxValueText->text, "1");
    EXPECT_EQ(Row(Prefs::SLICE_VEL_MAX_F).DescriptionText->text, "Максимальный ускорение осколков");
    EXPECT_EQ(Row(Prefs::LEVEL_RENDER_DEPTH_F).TitleText->text, "Глубина отрисовки: 500");
    EXPECT_TRUE(LogCapture::TakeFailures().empty());
}

TEST_F(TuningPanelTest, OpeningShowsStoredValuesAndWritesBackOnesOutsideTheRange) {
    PlayerPrefs::SetFloat(Prefs::LEVEL_RENDER_DEPTH_F, 800.0f);
    PlayerPrefs::SetFloat(Prefs::SLICE_X_MIN_F, 0.05f);
    PlayerPrefs::SetFloat(Prefs::PLAYER_SCALE_F, 1.25f);
    PlayerPrefs::Save();
    Open();

    SettingController& depth = Row(Prefs::LEVEL_RENDER_DEPTH_F);
    EXPECT_EQ(depth.mSlider->value(), 500.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::LEVEL_RENDER_DEPTH_F, 0.0f), 500.0f);
    EXPECT_FALSE(depth.TitleText->bold);  // clamped onto the default
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::SLICE_X_MIN_F, 0.0f), 0.1f);
    EXPECT_FALSE(PlayerPrefs::Store().HasPendingChanges());

    SettingController& scale = Row(Prefs::PLAYER_SCALE_F);
    EXPECT_EQ(scale.TitleText->text, "Масштаб аватара: 1.25");
    EXPECT_TRUE(scale.TitleText->bold);
}

TEST_F(TuningPanelTest, MovingASliderStoresAtOnceAndResetRestoresTheDefault) {
    PlayerPrefs::SetFloat(Prefs::SLICE_VEL_MAX_F, 20.0f);
    Open();

    SettingController& speed = Row(Prefs::LEVEL_SPEED_F);
    speed.mSlider->SetValue(5.3f);
    EXPECT_EQ(speed.TitleText->text, "Скорость уровня: 5.3");
    EXPECT_TRUE(speed.TitleText->bold);
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::LEVEL_SPEED_F, 0.0f), 5.3f);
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
    SettingController& block = Row(Prefs::BLOCK_SCALE_F);  // the first row, on screen
    engine::ui::Canvas::ForceUpdateCanvases();
    const engine::ui::Rect track = block.mSlider->GetComponent<engine::ui::RectTransform>()->screenRect();
    const glm::vec2 start{track.x + track.width * 0.8f, track.y + track.height * 0.5f};
    engine::Input::PointerDown(start);
    Steps(1);
    engine::Input::PointerMove(start - glm::vec2(track.width * 0.6f, 0.0f));
    Steps(1);
    engine::Input::PointerUp(start - glm::vec2(track.width * 0.6f, 0.0f));
    Steps(1);
    EXPECT_NEAR(block.mSlider->value(), 0.7f, 0.02f);
    EXPECT_EQ(PlayerPrefs::GetFloat(Prefs::BLOCK_SCALE_F, 0.0f), block.mSlider->value());
    EXPECT_TRUE(block.TitleText->bold);
}

TEST_F(TuningPanelTest, WholeNumberAndOnOffRowsUseTheirOwnControls) {
    Open();
    PlayerPrefs::SetInt("TEST_COUNT", 7);
    SettingController* count = panel->AddSettings("TEST_COUNT", "Счётчик", "Целое", 3.0f, 0.0f, 10.0f, ValueType::Int);
    SettingController* sound = panel->AddSettings("TEST_SOUND", "Звук", "Вкл/выкл", 1.0f, 0.0f, 1.0f, ValueType::Bool);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(sound, nullptr);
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
    EXPECT_EQ(PlayerPrefs::GetInt("TEST_SOUND", -1), 0);
    EXPECT_EQ(sound->mToggle->label->text, "Звук (Выкл)");
    EXPECT_TRUE(sound->mToggle->label->bold);
    sound->mResetButton->Click();
    EXPECT_EQ(PlayerPrefs::GetInt("TEST_SOUND", -1), 1);
}

TEST_F(TuningPanelTest, BackReturnsToTheLevelScene) {
    engine::SceneManager::Register(scenes::kGameScene,
                                   [](engine::Scene&) { engine::GameObject::Create("LevelMarker"); });
    Open();
    engine::ui::Canvas::ForceUpdateCanvases();
    engine::ui::Button* back = nullptr;
    for (auto* button : engine::FindObjectsOfType<engine::ui::Button>())
        if (button->gameObject().name() == scenes::kSettingsBackName) back = button;
    ASSERT_NE(back, nullptr);
    const glm::vec2 at = back->GetComponent<engine::ui::RectTransform>()->screenRect().center();
    engine::Input::PointerDown(at);
    Steps(1);
    engine::Input::PointerUp(at);
    Steps(2);

    EXPECT_TRUE(engine::SceneManager::IsLoaded(scenes::kGameScene));
    EXPECT_FALSE(engine::SceneManager::IsLoaded(scenes::kSettingsScene));
    EXPECT_EQ(engine::FindObjectOfType<PhxController>(), nullptr);
}

TEST_F(TuningPanelTest, MissingTemplatesAreReportedNotFollowed) {
    engine::GameObject& object = engine.CreateObject("Panel");
    auto& bare = object.AddComponent<PhxController>();
    EXPECT_EQ(bare.AddHeader("Настройки блока"), nullptr);
    EXPECT_EQ(bare.AddSettings("BLOCK_SCALE", "t", "d", 1.3f, 0.5f, 1.5f, ValueType::Float), nullptr);
    Steps(1);  // its first frame lists nothing and keeps running

    auto& loneRow = engine.CreateObject("Row").AddComponent<SettingController>();
    Steps(1);
    loneRow.OnValueChanged();
    EXPECT_FALSE(PlayerPrefs::HasKey("TEST_VALUE"));
    const std::vector<std::string> failures = LogCapture::TakeFailures();
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.back().find("TEST_VALUE"), std::string::npos);
}

} // namespace
