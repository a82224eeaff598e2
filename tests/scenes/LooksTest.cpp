// How the front end's screens look at the two sizes a phone shows them at: links underlined
// across their words, titles centred, large drawn shapes drawn at the screen's pixels, and the
// player's settings storing what the level reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "content/Defaults.h"
#include "content/Prefs.h"
#include "engine/Engine.h"
#include "engine/MemoryPrefStore.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "platform/text/GlyphAtlas.h"
#include "scenes/CalibrationScene.h"
#include "scenes/GdprScene.h"
#include "scenes/PlayerSettingsScene.h"
#include "scenes/ScreenScaledArt.h"
#include "scenes/UiArt.h"

namespace {

namespace ui = engine::ui;

constexpr float kFrame = 1.0f / 60.0f;

std::string PhoneName(const testing::TestParamInfo<glm::ivec2>& phone) {
    return std::to_string(phone.param.x) + "x" + std::to_string(phone.param.y);
}

class LooksTest : public testing::TestWithParam<glm::ivec2> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts_.LoadFace(ui::FontStyle::Regular, platform::text::GlyphAtlas::kRegularFont));
        ASSERT_TRUE(fonts_.LoadFace(ui::FontStyle::Bold, platform::text::GlyphAtlas::kBoldFont));
        ui::Fonts::Install(&fonts_);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefStore>());
        engine::Screen::SetSize(GetParam().x, GetParam().y);
    }
    void TearDown() override { ui::Fonts::Install(nullptr); }

    // Builds the scene and runs a few frames, drawing each as the window does.
    void Open(const char* name, void (*build)(engine::Scene&)) {
        engine_.RegisterScene(name, build);
        engine_.LoadScene(name, engine::LoadSceneMode::Single);
        Frames(6);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine_.Step(kFrame);
            ui::BuildDrawList(drawn_);
        }
    }
    template <class T>
    T& Find(const std::string& name) {
        for (T* found : engine_.FindObjectsOfType<T>())
            if (found->gameObject().name() == name) return *found;
        ADD_FAILURE() << "no " << name;
        throw std::runtime_error(name);
    }
    static ui::Rect ScreenRect(engine::Component& c) { return c.GetComponent<ui::RectTransform>()->screenRect(); }
    float Scale() const { return static_cast<float>(GetParam().x) / 1080.0f; }

    platform::text::GlyphAtlas fonts_;
    engine::Engine engine_;
    ui::DrawList drawn_;
};

TEST_P(LooksTest, ConsentLinksAreUnderlinedAcrossTheirWordsBelowTheirLetters) {
    Open(scenes::kGdprScene, scenes::BuildGdprScene);
    for (const char* link : {scenes::kTermsName, scenes::kPolicyName}) {
        SCOPED_TRACE(link);
        ui::Button& button = Find<ui::Button>(link);
        ui::Text& words = *button.gameObject().GetComponentInChildren<ui::Text>(true);
        ASSERT_FALSE(words.glyphQuads().empty());
        const ui::Rect at = ScreenRect(words);
        float left = 1e9f, right = -1e9f, bottom = 1e9f;
        for (const ui::GlyphQuad& q : words.glyphQuads()) {
            left = std::min(left, at.x + q.position.x);
            right = std::max(right, at.x + q.position.x + q.size.x);
            bottom = std::min(bottom, at.y + q.position.y);
        }
        std::vector<ui::Image*> images;
        button.gameObject().GetComponentsInChildren<ui::Image>(images, true);
        ui::Image* line = nullptr;
        for (ui::Image* image : images)
            if (image->gameObject().name() == "Underline") line = image;
        ASSERT_NE(line, nullptr);
        const ui::Rect under = ScreenRect(*line);
        EXPECT_LE(under.x, left); // from the first letter ("Privacy Policy" is wider than it was drawn)
        EXPECT_GE(under.xMax(), right); // to the last, its "y" included
        EXPECT_LT(under.width, right - left + 20.0f * Scale()); // and hardly wider
        EXPECT_LE(under.yMax(), bottom); // under the "y"'s tail, not through it
        EXPECT_GT(under.y, bottom - 20.0f * Scale());
    }
}

TEST_P(LooksTest, AudioSyncTitleIsCentredAndClearOfTheBackButton) {
    Open(scenes::kCalibrationScene, scenes::BuildCalibrationScene);
    ui::Text& title = Find<ui::Text>("Title");
    const ui::Rect titleRect = ScreenRect(title);
    const float middle = static_cast<float>(GetParam().x) / 2.0f;
    EXPECT_NEAR(titleRect.center().x, middle, 1.0f);
    EXPECT_NEAR(ScreenRect(Find<ui::Image>("Underline")).center().x, middle, 1.0f);
    ASSERT_FALSE(title.glyphQuads().empty());
    float left = 1e9f, right = -1e9f;
    for (const ui::GlyphQuad& q : title.glyphQuads()) {
        left = std::min(left, titleRect.x + q.position.x);
        right = std::max(right, titleRect.x + q.position.x + q.size.x);
    }
    EXPECT_NEAR((left + right) / 2.0f, middle, 3.0f * Scale() + 1.0f); // the words, not only their box
    EXPECT_LE(right - left, titleRect.width) << "the title fits whole, with no ellipsis";
    EXPECT_GT(titleRect.x, ScreenRect(Find<ui::Button>(scenes::kCalibrationBackName)).xMax());
}

// The tap ring and the glows are drawn for the pixels they take, not stretched from the atlas.
TEST_P(LooksTest, LargeShapesAreDrawnAtTheScreensPixels) {
    Open(scenes::kCalibrationScene, scenes::BuildCalibrationScene);
    const auto pixelsOf = [](const ui::Image& image) {
        const auto* texture = static_cast<const engine::render::Texture*>(image.sprite->texture.get());
        return glm::ivec2(texture->width(), texture->height());
    };
    ui::Image& pad = Find<ui::Image>(scenes::kCalibrationTapName);
    const int side = static_cast<int>(std::ceil(620.0f * Scale()));
    EXPECT_NEAR(pixelsOf(pad).x, side, 1);
    EXPECT_NEAR(pixelsOf(pad).y, side, 1);
    EXPECT_EQ(pad.sprite->name, "circle");
    ui::Image& glow = Find<ui::Image>("Glow");
    EXPECT_NEAR(pixelsOf(glow).x, std::ceil(1700.0f * Scale() * 0.5f), 1) << "a glow at half the screen's pixels";

    // A ring is a ring at its edge: the drawn circle's rim is sharp, one or two pixels of blend.
    const auto* texture = static_cast<const engine::render::Texture*>(pad.sprite->texture.get());
    int blended = 0;
    for (int x = 0; x < texture->width(); ++x) {
        const float a = texture->GetPixel(x, texture->height() / 2).a;
        blended += a > 0.02f && a < 0.98f ? 1 : 0;
    }
    EXPECT_LE(blended, 4);

    // Growing every frame, it is drawn again only once it comes to rest.
    auto& rect = *pad.GetComponent<ui::RectTransform>();
    const ui::SpriteRef before = pad.sprite;
    for (int i = 1; i <= 10; ++i) {
        rect.sizeDelta = glm::vec2(620.0f + 10.0f * static_cast<float>(i));
        Frames(1);
        EXPECT_EQ(pad.sprite, before) << "frame " << i;
    }
    Frames(scenes::ScreenScaledArt::kSettleFrames);
    EXPECT_NEAR(pixelsOf(pad).x, std::ceil(720.0f * Scale()), 1);
    // Small again, it goes back to the atlas, and draws with the rest of the screen.
    rect.sizeDelta = glm::vec2(60.0f);
    Frames(scenes::ScreenScaledArt::kSettleFrames + 1);
    EXPECT_EQ(pad.sprite, scenes::art::Circle());
}

INSTANTIATE_TEST_SUITE_P(Phones, LooksTest, testing::Values(glm::ivec2(540, 960), glm::ivec2(1080, 1920)),
                         PhoneName);

class PlayerSettingsTest : public LooksTest {};

// What the panel changes is what the tuning panel and the level read, stored at once.
TEST_P(PlayerSettingsTest, StoresTheVolumesAndVibrationTheLevelReads) {
    engine::PlayerPrefs::SetFloat(Prefs::LEVEL_SOUND_MAIN_F, 3.0f); // out of range, as a hand-edited store may hold
    Open(scenes::kPlayerSettingsScene, scenes::BuildPlayerSettingsScene);
    ui::Slider& music = Find<ui::Slider>(scenes::kMusicSliderName);
    ui::Slider& hits = Find<ui::Slider>(scenes::kHitSoundSliderName);
    EXPECT_FLOAT_EQ(music.value(), 1.0f);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(Prefs::LEVEL_SOUND_MAIN_F, 0.0f), 1.0f) << "kept as its nearest end";
    EXPECT_FLOAT_EQ(hits.value(), Defaults::LEVEL_SOUND_BEAT);
    EXPECT_EQ(Find<ui::Text>("Value").text.back(), '%');

    music.SetValue(0.3f);
    hits.SetValue(0.8f);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(Prefs::LEVEL_SOUND_MAIN_F, 1.0f), 0.3f);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(Prefs::LEVEL_SOUND_BEAT_F, 1.0f), 0.8f);
    bool showsThirty = false;
    for (ui::Text* text : engine_.FindObjectsOfType<ui::Text>()) showsThirty = showsThirty || text->text == "30%";
    EXPECT_TRUE(showsThirty);

    ui::Button& vibration = Find<ui::Button>(scenes::kVibrationButtonName);
    ui::Text& state = *vibration.gameObject().GetComponentInChildren<ui::Text>(true);
    EXPECT_EQ(state.text, "ON");
    vibration.Click();
    EXPECT_EQ(state.text, "OFF");
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Prefs::VIBRATION_I, 1), 0);
    vibration.Click();
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Prefs::VIBRATION_I, 0), 1);

    // Every control a finger presses is at least 44 points square on a 540-point-wide phone.
    const float points = 540.0f / static_cast<float>(GetParam().x);
    for (ui::Selectable* control : engine_.FindObjectsOfType<ui::Selectable>()) {
        const ui::Rect r = ScreenRect(*control);
        EXPECT_GE(r.width * points, 44.0f) << control->gameObject().name();
        EXPECT_GE(r.height * points, 44.0f) << control->gameObject().name();
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, PlayerSettingsTest, testing::Values(glm::ivec2(540, 960), glm::ivec2(1080, 1920)),
                         PhoneName);

} // namespace
