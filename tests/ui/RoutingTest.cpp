#include <string>
#include <vector>

#include "engine/ui/Layout.h"
#include "ui/UiFixture.h"

namespace uitest {
namespace {

using engine::ui::EventSystem;

// What the avatar's steering asks every frame.
class Steering : public engine::Component {
public:
    void Update() override {
        if (engine::Input::GetMouseButtonDown(0)) pressTaken.push_back(EventSystem::IsPointerTaken());
    }
    std::vector<bool> pressTaken;
};

class RoutingTest : public UiTest {
protected:
    std::vector<std::string> clicks;
    engine::ui::Button& Named(engine::Component& parent, const std::string& name, glm::vec2 size,
                              glm::vec2 position = glm::vec2(0.0f)) {
        auto& button = MakeButton(parent, name, size, position);
        button.onClick.Subscribe([this, name] { clicks.push_back(name); });
        return button;
    }
};

TEST_F(RoutingTest, APressOnAButtonIsTakenAPressOnEmptyScreenIsNot) {
    // The steering comes first in the frame: the answer is ready before any Update.
    auto& steering = engine.CreateObject("Player").AddComponent<Steering>();
    auto& canvas = MakeCanvas();
    Named(canvas, "Pause", {200, 200}, {400, 800}); // top-right, around (940, 1760)

    Press({940, 1760});
    EXPECT_TRUE(EventSystem::IsPointerTaken());
    EXPECT_TRUE(EventSystem::PointerOverUi());
    Release();
    EXPECT_TRUE(EventSystem::IsPointerTaken()); // the release belongs to the same press
    Step();
    EXPECT_FALSE(EventSystem::IsPointerTaken());
    EXPECT_EQ(clicks, std::vector<std::string>({"Pause"}));

    Press({540, 400});
    EXPECT_FALSE(EventSystem::IsPointerTaken());
    EXPECT_FALSE(EventSystem::PointerOverUi());
    MoveTo({940, 1760}, 3); // sliding onto a button does not hand it the press
    EXPECT_FALSE(EventSystem::IsPointerTaken());
    EXPECT_TRUE(EventSystem::PointerOverUi());
    Release();
    EXPECT_EQ(steering.pressTaken, std::vector<bool>({true, false}));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(RoutingTest, PanelsAndDisabledButtonsStopThePointerWithoutTakingIt) {
    auto& canvas = MakeCanvas();
    Element(canvas, "Banner", {1080, 200}, {0, -860}).gameObject().AddComponent<engine::ui::Image>();
    auto& locked = Named(canvas, "Locked", {300, 300});
    locked.interactable = false;

    for (glm::vec2 at : {glm::vec2(540, 100), glm::vec2(540, 960)}) {
        Press(at);
        EXPECT_TRUE(EventSystem::PointerOverUi());
        EXPECT_FALSE(EventSystem::IsPointerTaken());
        Release();
    }
    EXPECT_TRUE(clicks.empty());
}

TEST_F(RoutingTest, TheTopmostControlTakesThePress) {
    auto& below = MakeCanvas("Menu", 5);
    auto& above = MakeCanvas("Overlay", 0);
    Named(below, "Menu.Back", {400, 400});
    Named(below, "Menu.Front", {400, 400}, {100, 0}); // a later sibling draws over the earlier
    Named(above, "Overlay.Button", {400, 400}, {-300, 0});

    Tap({800, 960}); // only the front one is here
    Tap({560, 960}); // both menu buttons: the later sibling
    Tap({360, 960}); // menu back and the overlay: the menu's sorting order is higher
    above.sortingOrder = 10;
    Tap({360, 960});
    EXPECT_EQ(clicks, std::vector<std::string>({"Menu.Front", "Menu.Front", "Menu.Back", "Overlay.Button"}));
}

TEST_F(RoutingTest, AGroupThatLetsThePointerThroughUncoversWhatIsBelow) {
    auto& canvas = MakeCanvas();
    Named(canvas, "Start", {300, 300});
    auto& fade = Element(canvas, "Fade", {1080, 1920});
    fade.gameObject().AddComponent<engine::ui::Image>();
    Tap({540, 960});
    EXPECT_TRUE(clicks.empty()); // the fade covers the button

    fade.gameObject().AddComponent<engine::ui::CanvasGroup>().blocksRaycasts = false;
    Tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>({"Start"}));
}

TEST_F(RoutingTest, AMaskHidesWhatItCutsOffFromThePointer) {
    auto& canvas = MakeCanvas();
    auto& viewport = Element(canvas, "Viewport", {600, 400});
    viewport.gameObject().AddComponent<engine::ui::RectMask2D>();
    Named(viewport, "Card", {600, 1000}); // sticks out 300 above and below

    Tap({540, 1300}); // outside the viewport, on the card's cut-off part
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(EventSystem::Raycast({540, 1300}), nullptr);
    Tap({540, 1000});
    EXPECT_EQ(clicks, std::vector<std::string>({"Card"}));
}

TEST_F(RoutingTest, OneEventSystemServesEveryCanvas) {
    MakeCanvas("A");
    MakeCanvas("B");
    Step();
    EXPECT_EQ(engine::FindObjectsOfType<EventSystem>().size(), 1u);
    ASSERT_NE(EventSystem::current(), nullptr);
    EXPECT_EQ(EventSystem::current()->gameObject().scene(), &engine.dontDestroyOnLoadScene());
}

} // namespace
} // namespace uitest
