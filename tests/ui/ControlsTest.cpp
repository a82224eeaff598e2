/*
 * Drives buttons, sliders, toggles and copied controls with simulated presses at screen points,
 * then checks the callbacks, values and colours that result. The canvas and its controls are built
 * in code, and listeners record clicks or values in counters and lists. These records add up
 * through a test, so an expected count depends on the gestures before it. Positions follow from
 * the layout, so a step or a forced canvas update has to come before rectangles are read or a
 * moved handle is grabbed.
 */
#include <vector>

#include "engine/ui/Layout.h"
#include "ui/UiFixture.h"

namespace uitest {
namespace {

using engine::ui::RectTransform;

// Screen 1080 x 1920 at scale 1: the canvas centre is (540, 960).
constexpr glm::vec2 kCentre{540, 960};

// Google Test builds a fresh fixture for each test, so clicks starts at 0. The button reaches 150
// to either side of the centre and 60 above and below, which puts the offsets of 300 and 400 used
// below well outside it.
class ButtonTest : public UiTest {
protected:
    void SetUp() override {
        auto& canvas = MakeCanvas();
        button = &MakeButton(canvas, "Play", {300, 120});
        button->onClick.Subscribe([this] { ++clicks; });
    }
    engine::ui::Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnPressAndReleaseOverIt) {
    Press(kCentre);
    EXPECT_EQ(clicks, 0); // a press alone is no click
    EXPECT_TRUE(button->isPressed());
    Release();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ButtonTest, APressThatMovesOffDoesNotClick) {
    Press(kCentre);
    MoveTo(kCentre + glm::vec2(0, 400), 4);
    Release();
    EXPECT_EQ(clicks, 0);

    // Sliding off and back on before letting go still counts.
    Press(kCentre);
    MoveTo(kCentre + glm::vec2(400, 0), 2);
    MoveTo(kCentre + glm::vec2(20, 10), 2);
    Release();
    EXPECT_EQ(clicks, 1);

    // Pressing beside it and sliding onto it does not.
    Press(kCentre + glm::vec2(0, -300));
    // A click needs the press itself to begin on the button; arriving over it with the finger
    // already down is not enough.
    MoveTo(kCentre, 2);
    Release();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ShowsItsStateAndIgnoresPressesWhileNotInteractable) {
    auto* image = button->gameObject().GetComponent<engine::ui::Image>();
    Press(kCentre);
    EXPECT_EQ(image->tint(), button->colors.pressedColor);
    Release();
    EXPECT_EQ(image->tint(), button->colors.normalColor);

    button->interactable = false;
    // The press and release above already made one click, so a count of 1 afterwards means that
    // this tap added none.
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image->tint(), button->colors.disabledColor);

    // A canvas group above it can switch it off too.
    button->interactable = true;
    // The group goes on the button's parent, so it blocks the button while the button's own
    // interactable stays true.
    auto& group = button->transform().parent()->gameObject().AddComponent<engine::ui::CanvasGroup>();
    group.interactable = false;
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
    group.interactable = true;
    Tap(kCentre);
    EXPECT_EQ(clicks, 2);
}

// A slider 600 wide across the middle of the screen (x 240 to 840), 0 to 10 in whole steps.
class SliderTest : public UiTest {
protected:
    void SetUp() override {
        auto& canvas = MakeCanvas();
        auto& root = Element(canvas, "Slider", {600, 60});
        root.gameObject().AddComponent<engine::ui::Image>();
        slider = &root.gameObject().AddComponent<engine::ui::Slider>();
        auto& fillArea = RectTransform::Create("Fill Area", root.transform());
        fillArea.Stretch();
        auto& fill = RectTransform::Create("Fill", fillArea.transform());
        fill.Stretch();
        auto& handleArea = RectTransform::Create("Handle Slide Area", root.transform());
        handleArea.Stretch();
        auto& handle = RectTransform::Create("Handle", handleArea.transform());
        // Both anchors sit at x 0 and span the full height, so only the horizontal place is left
        // open. The slider moves them to the value's share of the range, such as 0.3 for 3 of 10.
        handle.SetAnchors({0, 0}, {0, 1});
        handle.sizeDelta = {40, 0};
        handle.gameObject().AddComponent<engine::ui::Image>();
        slider->fillRect = &fill;
        slider->handleRect = &handle;
        slider->minValue = 0;
        slider->maxValue = 10;
        slider->wholeNumbers = true;
        slider->onValueChanged.Subscribe([this](float v) { values.push_back(v); });
    }
    // The screen point at a fraction of the slider's width: 0.37 gives x 462, and anything above 1
    // lies past the right end.
    static glm::vec2 Track(float t) { return {240 + 600 * t, 960}; }

    engine::ui::Slider* slider = nullptr;
    std::vector<float> values;
};

// With a range of 0 to 10, the fraction 0.37 means 3.7 and rounds to 4, 0.92 means 9.2 and rounds
// to 9, and 1.5 is held at the maximum of 10.
TEST_F(SliderTest, DraggingGivesWholeNumbersAndMovesTheHandle) {
    Press(Track(0.37f)); // pressing the track jumps there
    EXPECT_EQ(slider->value(), 4);
    MoveTo(Track(0.92f), 6);
    EXPECT_EQ(slider->value(), 9);
    MoveTo(Track(1.5f), 2); // past the end
    Release();
    EXPECT_EQ(slider->value(), 10);
    for (float v : values) EXPECT_EQ(v, static_cast<float>(static_cast<int>(v))) << v;
    EXPECT_EQ(values.front(), 4);
    EXPECT_EQ(values.back(), 10);
    // Each change is reported once.
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_NE(values[i], values[i - 1]);

    engine::ui::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMin.x, 1.0f);
    EXPECT_NEAR(slider->handleRect->screenRect().center().x, 840, 0.01f);
    EXPECT_NEAR(slider->fillRect->screenRect().width, 600, 0.01f);
}

TEST_F(SliderTest, GrabbingTheHandleKeepsItUnderTheFinger) {
    slider->SetValue(5);
    Step(); // the handle is placed at the next layout
    // Drops the 5 that SetValue reported, so that only what the drag causes is left. The handle is
    // 40 wide and spans x 520 to 560, so the press at 555 lands on it.
    values.clear();
    Press(Track(0.5f) + glm::vec2(15, 0)); // on the handle, right of its centre
    EXPECT_EQ(slider->value(), 5);
    EXPECT_TRUE(values.empty());
    MoveTo(Track(0.6f) + glm::vec2(15, 0), 3);
    Release();
    EXPECT_EQ(slider->value(), 6);
    EXPECT_EQ(values, std::vector<float>({6}));
}

TEST_F(SliderTest, ValuesSetByCodeAreClampedAndReported) {
    slider->SetValue(800);
    EXPECT_EQ(slider->value(), 10);
    // 2.6 is rounded to 3 and moves the handle's anchor at once, but it isn't reported, so the
    // list still holds only the clamped 10.
    slider->SetValueWithoutNotify(2.6f);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(values, std::vector<float>({10}));
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMin.x, 0.3f);

    slider->interactable = false;
    Tap(Track(0.9f));
    EXPECT_EQ(slider->value(), 3);
}

TEST_F(UiTest, ToggleFlipsOnClickAndShowsItsCheckMark) {
    auto& canvas = MakeCanvas();
    auto& root = Element(canvas, "Toggle", {400, 80});
    root.gameObject().AddComponent<engine::ui::Image>();
    auto& toggle = root.gameObject().AddComponent<engine::ui::Toggle>();
    auto& mark = Element(root, "Checkmark", {60, 60}).gameObject().AddComponent<engine::ui::Image>();
    auto& label = Element(root, "Label", {300, 80}).gameObject().AddComponent<engine::ui::Text>();
    toggle.graphic = &mark;
    toggle.label = &label;
    std::vector<bool> changes;
    toggle.onValueChanged.Subscribe([&](bool on) {
        changes.push_back(on);
        toggle.label->text = on ? "Звук (Вкл)" : "Звук (Выкл)";
    });
    Step();
    EXPECT_FALSE(mark.enabled());

    Tap(kCentre);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(mark.enabled());
    EXPECT_EQ(label.text, "Звук (Вкл)");
    Tap(kCentre);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(mark.enabled());
    EXPECT_EQ(changes, std::vector<bool>({true, false}));

    // Setting the state without notice still updates the check mark; only the subscriber is left
    // out, so no third change is recorded.
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_TRUE(mark.enabled());
}

TEST_F(UiTest, ControlsCopiedFromATemplateAnswerOnTheirOwn) {
    auto& canvas = MakeCanvas();
    auto& list = Element(canvas, "List", {1080, 1000}); // y 460 to 1460
    list.gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
    auto& card = Element(canvas, "Card", {0, 100});
    auto& image = card.gameObject().AddComponent<engine::ui::Image>();
    auto& button = card.gameObject().AddComponent<engine::ui::Button>();
    // After Instantiate each copy must point at its own image. If the copies kept this one,
    // pressing a copy would tint the template.
    button.targetGraphic = &image;
    card.gameObject().SetActive(false);

    std::vector<int> clicks;
    std::vector<engine::GameObject*> copies;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject& copy = engine::Instantiate(card.gameObject(), &list.transform());
        copy.SetActive(true);
        // The index is captured by value, so each copy reports its own number, while the list is
        // shared by reference.
        copy.GetComponent<engine::ui::Button>()->onClick.Subscribe([&clicks, i] { clicks.push_back(i); });
        copies.push_back(&copy);
    }
    // y grows upwards and the list's top is at 1460, so with rows 100 high the second lies between
    // 1260 and 1360.
    Press({540, 1300}); // the second row
    EXPECT_EQ(copies[1]->GetComponent<engine::ui::Image>()->tint(), button.colors.pressedColor);
    EXPECT_EQ(image.tint(), button.colors.normalColor); // the template's own image is untouched
    Release();
    EXPECT_EQ(clicks, std::vector<int>({1}));
}

} // namespace
} // namespace uitest
