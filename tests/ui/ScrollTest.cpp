/*
 * Drives a scrolling list with a simulated pointer and checks where its content ends up, what it
 * reports and what it leaves undrawn. SetUp builds a view, a masked viewport and a column of
 * cards; the tests then press, move and release or set a normalised position, and let frames run,
 * since gliding, clamping and springing back happen in the list's update. The content's top edge
 * on screen serves as the scroll position and rises as the list moves towards its end. The culling
 * tests add a title and a button to the cards and look at what the canvas holds for drawing.
 */
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UiFixture.h"

namespace uitest {
namespace {

using engine::ui::MovementType;
using engine::ui::RectTransform;

// Hears the list's drags the way the scrollbar's show-and-hide helper does.
class DragWatcher : public engine::Component,
                    public engine::ui::IBeginDragHandler,
                    public engine::ui::IDragHandler,
                    public engine::ui::IEndDragHandler {
public:
    void OnBeginDrag(engine::ui::PointerEventData&) override { ++begun; }
    void OnDrag(engine::ui::PointerEventData&) override { ++moved; }
    void OnEndDrag(engine::ui::PointerEventData&) override { ++ended; }
    int begun = 0, moved = 0, ended = 0;
};

// A level list: a 600 x 1000 view in the middle of the screen (y 460 to 1460) over ten cards
// of 250, so 1500 of the 2500 are hidden.
class ScrollTest : public UiTest {
protected:
    static constexpr float kViewBottom = 460;
    static constexpr float kViewTop = 1460;

    void SetUp() override {
        canvas = &MakeCanvas();
        auto& view = Element(*canvas, "Levels", {600, 1000});
        view.gameObject().AddComponent<engine::ui::Image>();
        scroll = &view.gameObject().AddComponent<engine::ui::ScrollRect>();
        auto& viewport = RectTransform::Create("Viewport", view.transform());
        viewport.Stretch();
        viewport.gameObject().AddComponent<engine::ui::RectMask2D>();
        content = &RectTransform::Create("Content", viewport.transform());
        // Anchored and pivoted at the viewport's top edge, so the content grows downwards when the
        // fitter changes its height and its top stays where it was.
        content->SetAnchors({0, 1}, {1, 1});
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 0};
        content->gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
        content->gameObject().AddComponent<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::FitMode::PreferredSize;
        for (int i = 0; i < 10; ++i) {
            auto& card = RectTransform::Create("Card" + std::to_string(i), content->transform());
            card.sizeDelta = {0, 250};
            card.gameObject().AddComponent<engine::ui::Image>();
            card.gameObject().AddComponent<engine::ui::Button>().onClick.Subscribe([this, i] { clicked.push_back(i); });
        }
        scroll->content = content;
        scroll->viewport = &viewport;
        scroll->horizontal = false;
        scroll->movementType = MovementType::Clamped;
        // Runs the first layout, which gives the content its height of 2500; the tests start from
        // a settled list at its top.
        Step();
    }
    float ContentTop() const { return content->screenRect().yMax(); }
    // Presses in the middle of the view, over the cards. A positive dy pushes the content up and
    // brings later cards into view.
    void Drag(float dy, int frames = 10) {
        Press({540, 960});
        MoveTo({540, 960 + dy}, frames);
        Release();
    }

    engine::ui::Canvas* canvas = nullptr;
    engine::ui::ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<int> clicked;
};

TEST_F(ScrollTest, ClampedListStopsAtBothEnds) {
    // Without inertia the list stays where the release leaves it, so the position right after a
    // drag can be checked.
    scroll->inertia = false;
    EXPECT_FLOAT_EQ(ContentTop(), kViewTop);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    Drag(-300); // pulling the top down: nothing above it
    EXPECT_FLOAT_EQ(ContentTop(), kViewTop);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    Drag(+600);
    EXPECT_NEAR(ContentTop(), kViewTop + 600, 0.5f);
    scroll->inertia = true;
    // Scrolled 600 of 1500, it has 900 left, which 3000 far exceeds: the clamp must stop it and
    // also clear the velocity.
    Drag(+3000, 20);
    Step(30); // the glide ends at the bottom end
    EXPECT_NEAR(content->screenRect().yMin(), kViewBottom, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
    EXPECT_TRUE(clicked.empty()); // drags over cards never click them
}

TEST_F(ScrollTest, NormalisedPositionsMapTheHiddenPart) {
    scroll->SetVerticalNormalizedPosition(0.25f);
    // 1 is the top and 0 the end, so 0.25 leaves a quarter of the hidden 1500 below the view: 375,
    // with the content's bottom at 460 - 375 = 85.
    EXPECT_NEAR(content->screenRect().yMin(), kViewBottom - 0.25f * 1500, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
    Step(10);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.0f); // as wide as the view

    // Put past an end, a clamped list comes back to it at its next update.
    scroll->SetVerticalNormalizedPosition(1.4f);
    // Setting the position does not clamp it; that is left to the list's update in the next Step.
    EXPECT_GT(scroll->verticalNormalizedPosition(), 1.3f);
    Step();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);
}

TEST_F(ScrollTest, ElasticListSpringsBackAfterTheRelease) {
    scroll->movementType = MovementType::Elastic;
    Press({540, 960});
    MoveTo({540, 660}, 10);
    // Taken while the pointer is still down. The pointer has moved 300 down, so the content must
    // have followed by less than that.
    const float pulled = kViewTop - ContentTop();
    EXPECT_GT(pulled, 20.0f);
    EXPECT_LT(pulled, 300.0f); // it resists being pulled past its end
    EXPECT_GT(scroll->verticalNormalizedPosition(), 1.0f);
    Release();
    Step(60);
    EXPECT_NEAR(ContentTop(), kViewTop, 0.5f);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
}

TEST_F(ScrollTest, AFlingGlidesOnAndSlowsDown) {
    Press({540, 760});
    MoveTo({540, 1160}, 4); // 100 px a frame
    Release();
    const float released = ContentTop();
    Step();
    const float speed = scroll->velocity().y;
    EXPECT_GT(speed, 1000.0f);
    EXPECT_GT(ContentTop(), released);
    Step(20);
    EXPECT_LT(scroll->velocity().y, speed);
    Step(600);
    // Compared with exactly zero: a glide must come to rest, not just fade towards it.
    EXPECT_EQ(scroll->velocity().y, 0.0f);
    EXPECT_GE(scroll->verticalNormalizedPosition(), 0.0f);

    // A touch stops the glide at once.
    scroll->SetVerticalNormalizedPosition(1);
    Drag(+400, 4);
    Press({540, 960});
    const float caught = ContentTop();
    // The pointer is still held down: five frames must not move the list by what was left of its
    // velocity.
    Step(5);
    EXPECT_FLOAT_EQ(ContentTop(), caught);
    Release();
}

TEST_F(ScrollTest, TapsOnCardsClickButDragsGoToTheList) {
    auto& watcher = scroll->gameObject().AddComponent<DragWatcher>();
    Tap({540, kViewTop - 10});
    EXPECT_EQ(clicked, std::vector<int>({0}));

    Press({540, kViewTop - 10});
    MoveTo({540, kViewTop - 10 + 5}); // inside the drag threshold: still a tap
    EXPECT_EQ(watcher.begun, 0);
    MoveTo({540, kViewTop + 200}, 5);
    EXPECT_TRUE(engine::ui::EventSystem::IsPointerTaken());
    EXPECT_EQ(watcher.begun, 1);
    EXPECT_GT(watcher.moved, 0);
    EXPECT_EQ(watcher.ended, 0);
    Release();
    EXPECT_EQ(watcher.ended, 1);
    // Still the one click from the tap: passing the threshold turned the second press from a click
    // on the card into the list's drag.
    EXPECT_EQ(clicked, std::vector<int>({0}));
}

TEST_F(ScrollTest, ScrollbarFollowsAndDrivesTheList) {
    auto& bar = Element(*canvas, "Scrollbar", {20, 1000}, {320, 0});
    bar.gameObject().AddComponent<engine::ui::Image>();
    auto& scrollbar = bar.gameObject().AddComponent<engine::ui::Scrollbar>();
    auto& handle = RectTransform::Create("Handle", bar.transform());
    handle.Stretch();
    scrollbar.handleRect = &handle;
    scroll->verticalScrollbar = &scrollbar;

    scroll->SetVerticalNormalizedPosition(0.25f);
    Step(2);
    EXPECT_NEAR(scrollbar.value(), 0.25f, 1e-5f);
    // The handle covers the visible share: 1000 of 2500 is 0.4, or 400 px of the bar, leaving 600
    // of free track. At 0.25 it starts 150 above the bar's bottom.
    EXPECT_NEAR(scrollbar.size(), 1000.0f / 2500.0f, 1e-5f);
    EXPECT_NEAR(handle.screenRect().height, 400, 0.01f);
    EXPECT_NEAR(handle.screenRect().yMin(), kViewBottom + 0.25f * 600, 0.01f);

    // Dragging the handle up a third of its free track scrolls a third of the way up.
    const glm::vec2 onHandle = handle.screenRect().center();
    Press(onHandle);
    MoveTo(onHandle + glm::vec2(0, 200), 4);
    Release();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f + 200.0f / 600.0f, 1e-4f);
}

TEST_F(ScrollTest, AShortListDoesNotScroll) {
    // Two cards of 250 remain, 500 against a view of 1000, so nothing is hidden and the drag has
    // nowhere to go.
    for (int i = 2; i < 10; ++i) content->transform().GetChild(i)->gameObject().SetActive(false);
    Step();
    Drag(+400);
    EXPECT_FLOAT_EQ(ContentTop(), kViewTop);
    EXPECT_EQ(clicked, std::vector<int>{});
}

// Each card gets a title and a play button, as the level list's cards have.
class ScrollCullingTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        for (int i = 0; i < 10; ++i) {
            auto& card = *content->transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
            auto& title = Element(card, "Title", {500, 60}, {0, 60});
            auto& text = title.gameObject().AddComponent<engine::ui::Text>();
            text.text = "Уровень " + std::to_string(i + 1);
            titles.push_back(&text);
            auto& play = MakeButton(card, "Play", {200, 80}, {0, -60});
            play.onClick.Subscribe([this, i] { played.push_back(i); });
        }
        Step();
    }
    RectTransform& Card(int i) {
        return *content->transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    }
    // True if something of the card, its own image included, is among the canvas's graphics: walks
    // up from each graphic until it meets the card. The tests call Step after scrolling and before
    // asking, so that the graphics match the new position.
    bool Shows(int card) {
        for (const auto& p : canvas->graphics())
            for (const engine::Transform* t = &p.graphic->transform(); t; t = t->parent())
                if (t == &Card(card).transform()) return true;
        return false;
    }
    std::vector<engine::ui::Text*> titles;
    std::vector<int> played;
    engine::ui::DrawList list;
};

TEST_F(ScrollCullingTest, CardsOutOfViewArePlacedButNothingOfThemIsShownOrPressed) {
    engine::ui::BuildDrawList(list);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Every card has its place, in view or not: the list and its scrollbar measure them.
        EXPECT_FLOAT_EQ(Card(i).screenRect().yMax(), kViewTop - 250.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(Card(i).screenRect().height, 250.0f);
        // The fifth card touches the view's bottom edge: looked into, but its title lies below.
        EXPECT_EQ(Shows(i), i <= 4);
        EXPECT_EQ(titles[static_cast<std::size_t>(i)]->glyphQuads().empty(), i > 3);
    }
    // Below the view but on the screen: the sixth card's play button is not there to press.
    const glm::vec2 belowView{540, Card(5).screenRect().center().y - 60};
    ASSERT_LT(belowView.y, kViewBottom);
    EXPECT_EQ(engine::ui::EventSystem::Raycast(belowView), nullptr);
    Tap(belowView);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(clicked.empty());

    // Scrolled to the end, the last cards show and take presses, the first ones don't.
    scroll->SetVerticalNormalizedPosition(0.0f);
    Step();
    engine::ui::BuildDrawList(list);
    EXPECT_FALSE(Shows(0));
    EXPECT_TRUE(Shows(9));
    EXPECT_FALSE(titles[9]->glyphQuads().empty());
    Tap(Card(9).screenRect().center() - glm::vec2(0, 60));
    EXPECT_EQ(played, std::vector<int>({9}));
}

TEST_F(ScrollCullingTest, ACardScrolledOutAndBackDrawsTheSameQuads) {
    engine::ui::BuildDrawList(list);
    // A copy, because the builds below refill the same list.
    const std::vector<engine::ui::DrawQuad> before = list.quads;
    ASSERT_GT(before.size(), 20u);
    for (float position : {0.0f, 0.5f, 1.0f}) {
        scroll->SetVerticalNormalizedPosition(position);
        Step();
        engine::ui::BuildDrawList(list);
    }
    ASSERT_EQ(list.quads.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared exactly: going out and back must leave no rounding behind.
        EXPECT_EQ(list.quads[i].position, before[i].position);
        EXPECT_EQ(list.quads[i].size, before[i].size);
        EXPECT_EQ(list.quads[i].uv, before[i].uv);
        EXPECT_EQ(list.quads[i].color, before[i].color);
        EXPECT_EQ(list.quads[i].kind, before[i].kind);
    }
}

TEST_F(ScrollCullingTest, AHiddenCardWithItsOwnColumnStillSizesTheList) {
    // Lets the list take a card's height from the card's own layout, so card 8, once it has a
    // column, is as tall as its children: 60 + 80 + 200 + 200 = 540 in place of 250.
    content->gameObject().GetComponent<engine::ui::VerticalLayoutGroup>()->childControlHeight = true;
    RectTransform& tall = Card(8);
    tall.gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
    auto& cover = RectTransform::Create("Cover", tall.transform());
    cover.sizeDelta = {0, 200};
    RectTransform::Create("Stars", tall.transform()).sizeDelta = {0, 200};
    // The title and the button above are laid out by the card's column too.
    Step();
    const float withTitles = content->rect().height;
    EXPECT_FLOAT_EQ(withTitles, 9 * 250.0f + 60 + 80 + 200 + 200);
    ASSERT_FALSE(Shows(8));

    // The list must still grow by the same 100, and card 9 move down by it, though neither card is
    // in view.
    cover.sizeDelta.y = 300; // grows while out of view
    Step();
    EXPECT_FLOAT_EQ(content->rect().height, withTitles + 100);
    EXPECT_FLOAT_EQ(Card(9).screenRect().yMax(), kViewTop - 250.0f * 8 - (60 + 80 + 300 + 200));

    scroll->SetVerticalNormalizedPosition(0.0f);
    Step();
    EXPECT_TRUE(Shows(8));
    EXPECT_FLOAT_EQ(cover.screenRect().height, 300.0f);
    EXPECT_FLOAT_EQ(cover.screenRect().yMax(), Card(8).screenRect().yMax() - 60 - 80);
}

TEST_F(ScrollCullingTest, AButtonScrolledIntoViewShowsItsStateOnThatFrame) {
    // Out of view: card 9's button is switched off, card 8's by a canvas group on its card.
    auto* own = Card(9).transform().Find("Play")->gameObject().GetComponent<engine::ui::Button>();
    auto* grouped = Card(8).transform().Find("Play")->gameObject().GetComponent<engine::ui::Button>();
    // Changed while hidden, so the tint must be brought up to date by the very frame that shows
    // the buttons; a single Step follows the scroll.
    own->interactable = false;
    Card(8).gameObject().AddComponent<engine::ui::CanvasGroup>().interactable = false;
    Step();
    ASSERT_FALSE(Shows(8));

    scroll->SetVerticalNormalizedPosition(0.0f);
    Step();
    for (engine::ui::Button* button : {own, grouped}) {
        SCOPED_TRACE(button->transform().parent()->gameObject().name());
        auto* image = button->GetComponent<engine::ui::Image>();
        // Points into the canvas's list, so it is used before another Step can change that list.
        const engine::ui::GraphicPlacement* drawn = nullptr;
        for (const auto& p : canvas->graphics())
            if (p.graphic == image) drawn = &p;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(image->DrawColor(*drawn), image->color * button->colors.disabledColor);
    }
    Tap(Card(9).screenRect().center() - glm::vec2(0, 60));
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(own->GetComponent<engine::ui::Image>()->tint(), own->colors.disabledColor) << "a press shows nothing";
}

} // namespace
} // namespace uitest
