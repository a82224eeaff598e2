// A control drawn smaller than a fingertip takes a press wherever its touch area reaches on a
// 540 x 960 phone, and nowhere beyond.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "scenes/Widgets.h"

namespace {

namespace ui = engine::ui;
using namespace scenes::widgets;

class TouchAreaTest : public ::testing::Test {
protected:
    TouchAreaTest() {
        engine::Input::Reset();
        engine::Screen::SetSize(540, 960); // half the canvas's 1080 units: 2 units a pixel
    }
    ~TouchAreaTest() override {
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
    }
    void Tap(glm::vec2 at) {
        engine::Input::PointerDown(at);
        engine.Step(1.0f / 60.0f);
        engine::Input::PointerUp(at);
        engine.Step(1.0f / 60.0f);
    }

    engine::Engine engine;
    engine::GameObject& root = MakeCanvas("Canvas").gameObject();
};

TEST_F(TouchAreaTest, ASmallButtonTakesPressesUpToItsTouchAreaOnly) {
    // 72 units drawn (36 px), touched over kFingertip (48 px): 6 px more on each side.
    ui::Button& small = RoundButton(root, "Small", palette::kMagenta);
    RectOf(small).Pin({0.5f, 0.5f}, {72.0f, 72.0f});
    const ui::RectTransform& area = TouchArea(small);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(RectOf(small).screenRect().size(), glm::vec2(36.0f, 36.0f));
    EXPECT_EQ(area.screenRect().size(), glm::vec2(48.0f, 48.0f));
    int clicks = 0;
    small.onClick.Subscribe([&clicks] { ++clicks; });
    const glm::vec2 centre{270.0f, 480.0f};
    struct Case {
        glm::vec2 offset;
        int clicks; // after this tap
    };
    // 18 px is the drawing's edge; 23 px lies inside the touch area, 25 px beyond it.
    for (const Case c : {Case{{0.0f, 0.0f}, 1}, Case{{23.0f, 0.0f}, 2}, Case{{0.0f, -23.0f}, 3}, Case{{25.0f, 0.0f}, 3},
                         Case{{0.0f, 25.0f}, 3}}) {
        Tap(centre + c.offset);
        EXPECT_EQ(clicks, c.clicks) << c.offset.x << ", " << c.offset.y;
    }
}

TEST_F(TouchAreaTest, AThinSliderIsTakenAboveItsBarAndALargeButtonIsLeftAsItIs) {
    ui::RectTransform& bar = Element(root, "Slider");
    bar.Pin({0.5f, 0.5f}, {800.0f, 40.0f}); // 400 x 20 px
    bar.gameObject().AddComponent<ui::Image>();
    auto& slider = bar.gameObject().AddComponent<ui::Slider>();
    TouchArea(slider);
    ui::Button& large = RoundButton(root, "Large", palette::kCyan);
    RectOf(large).Pin({0.5f, 0.0f}, {400.0f, 200.0f}, {0.0f, 200.0f});
    const ui::RectTransform& kept = TouchArea(large);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(kept.screenRect(), RectOf(large).screenRect());

    // Three quarters along the bar, 20 px above its middle: outside the drawing, inside the area.
    Tap({70.0f + 300.0f, 500.0f});
    EXPECT_NEAR(slider.normalizedValue(), 0.75f, 0.01f);
    Tap({70.0f + 100.0f, 506.0f}); // 26 px up: beyond it
    EXPECT_NEAR(slider.normalizedValue(), 0.75f, 0.01f);
}

} // namespace
