// The list helpers on a real canvas: scrolling a card into view, the scrollbar that shows
// while the player drags, and the grid that spreads its columns.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"
#include "frontend/GridResizer.h"
#include "frontend/ScrollDetect.h"
#include "widgets/Extensions.h"

namespace {

using engine::ui::RectTransform;

// Checks three list helpers on a canvas laid out by a real engine: the coroutine that scrolls to a
// card, the scrollbar that appears on a drag, and the grid that works out its column spacing.
// ListTest builds the scroll view and its cards, and the derived fixtures add only what their
// helper needs. Input and screen size are global, so ListTest sets them before it builds anything
// and resets the input at the end. Layout and coroutines move only when the engine is stepped, so
// each check comes after at least one Step. Host is an empty component whose one use is to run the
// coroutine.
class Host : public engine::Component {};

// A level list: a 600 x 1000 view in the middle of a 1080 x 1920 screen (y 460 to 1460) over
// thirty cards of 250, with a vertical scrollbar beside it.
class ListTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    // The view is centred: (1920 - 1000) / 2 = 460, and its height of 1000 puts the top at 1460.
    // Both have to follow any change to the sizes in the constructor.
    static constexpr float kViewBottom = 460;
    static constexpr float kViewTop = 1460;
    static constexpr float kCard = 250;

    ListTest() {
        engine::Input::Reset();
        engine::Screen::SetSize(1080, 1920);
        canvas = &engine.CreateObject("Canvas").AddComponent<engine::ui::Canvas>();
        view = &RectTransform::Create("Levels", canvas->transform());
        view->Pin({0.5f, 0.5f}, {600, 1000});
        view->gameObject().AddComponent<engine::ui::Image>();
        scroll = &view->gameObject().AddComponent<engine::ui::ScrollRect>();
        host = &view->gameObject().AddComponent<Host>();
        auto& viewport = RectTransform::Create("Viewport", view->transform());
        viewport.Stretch();
        viewport.gameObject().AddComponent<engine::ui::RectMask2D>();
        content = &RectTransform::Create("Content", viewport.transform());
        // Anchored and pivoted at the top edge, the content grows downwards as cards are added.
        // The fitter below sets its height, 30 * 250 = 7500.
        content->SetAnchors({0, 1}, {1, 1});
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 0};
        content->gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
        content->gameObject().AddComponent<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::FitMode::PreferredSize;
        BuildCards();
        scroll->content = content;
        scroll->viewport = &viewport;
        scroll->horizontal = false;
        // One frame lays everything out, so a test starts with real rectangles and a list at rest.
        Step();
    }
    ~ListTest() override { engine::Input::Reset(); }

    // The cards, made anew as the level list does when it rebuilds.
    void BuildCards() {
        Utils::Extensions::Clear(content->transform());
        // The old pointers go together with the old cards, so code that kept one from before a
        // rebuild must fetch it again.
        cards.clear();
        for (int i = 0; i < 30; ++i) {
            auto& card = RectTransform::Create("LevelItem" + std::to_string(i), content->transform());
            card.sizeDelta = {0, kCard};
            card.gameObject().AddComponent<engine::ui::Image>();
            cards.push_back(&card);
        }
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }

    // The engine's objects own everything the plain pointers below refer to, so those are valid
    // only while the engine and the object live.
    engine::Engine engine;
    engine::ui::Canvas* canvas = nullptr;
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    engine::ui::ScrollRect* scroll = nullptr;
    Host* host = nullptr;
    std::vector<RectTransform*> cards;
};

// A card brought into view has its centre 1 / 1.89 of its height under the view's top.
constexpr float kJustUnder = -(250.0f / 1.89f - 125.0f);

struct IntoView {
    int card;
    float top; // where the card's top edge ends, from the view's top (down is negative); the
               // first and the last cards stop where the list ends
};

// The expected values come from a range of 7500 - 1000 = 6500. Card 26 starts at 6500 and can
// still stop 7.28 under the top. Card 27 starts at 6750, so the list stops at its end and leaves
// the card 250 down; card 29 is left 750 down.
class BringChildIntoViewTest : public ListTest, public ::testing::WithParamInterface<IntoView> {};

TEST_P(BringChildIntoViewTest, TheCardEndsInViewNearTheTopAndTheListStaysWithinItsEnds) {
    const IntoView& c = GetParam();
    // Starting from the middle means that a coroutine which does nothing fails for the cards at
    // either end too.
    scroll->SetVerticalNormalizedPosition(0.5f); // wherever the list was
    Step();
    BuildCards(); // in the same frame, before any layout
    // The card is taken from the list made on the line above, which has had no layout yet. The
    // coroutine has to wait for one or force it before it can measure.
    host->StartCoroutine(Utils::Extensions::BringChildIntoView(*scroll, *cards[static_cast<std::size_t>(c.card)]));
    Step(2);
    const engine::ui::Rect card = cards[static_cast<std::size_t>(c.card)]->screenRect();
    EXPECT_NEAR(card.yMax() - kViewTop, c.top, 0.5f);
    EXPECT_GE(card.yMin(), kViewBottom - 0.5f);
    EXPECT_LE(card.yMax(), kViewTop + 0.5f);
    // The content has to cover the view at both ends: its top not below the view's top and its
    // bottom not above the view's bottom.
    EXPECT_GE(content->screenRect().yMax(), kViewTop - 0.5f);
    EXPECT_LE(content->screenRect().yMin(), kViewBottom + 0.5f);
    // Half a second more, so that left-over speed or a late layout would show as a shift.
    Step(30);
    EXPECT_NEAR(cards[static_cast<std::size_t>(c.card)]->screenRect().yMax() - kViewTop, c.top, 0.5f) << "it rests there";
}

INSTANTIATE_TEST_SUITE_P(List, BringChildIntoViewTest,
                         ::testing::Values(IntoView{20, kJustUnder}, IntoView{6, kJustUnder}, IntoView{26, kJustUnder},
                                           IntoView{0, 0}, IntoView{27, -250.0f}, IntoView{29, -750.0f}));

class ScrollDetectTest : public ListTest {
protected:
    void SetUp() override {
        auto& bar = RectTransform::Create("Scrollbar", canvas->transform());
        // The view ends 300 right of the centre and the bar covers 310 to 330, so the drags at x
        // 540, the centre of the screen, touch the list and not the bar.
        bar.Pin({0.5f, 0.5f}, {20, 1000}, {320, 0});
        track = &bar.gameObject().AddComponent<engine::ui::Image>();
        scrollbar = &bar.gameObject().AddComponent<engine::ui::Scrollbar>();
        auto& handleRect = RectTransform::Create("Handle", bar.transform());
        handle = &handleRect.gameObject().AddComponent<engine::ui::Image>();
        scrollbar->handleRect = &handleRect;
        out = &bar.gameObject().AddComponent<engine::Animation>();
        out->AddClip("ScrollbarOut", 0.3f);
        out->SetClip("ScrollbarOut");
        // Starting fully transparent means that the colours seen during a drag must have been set
        // by the component under test.
        track->color = handle->color = glm::vec4(0.0f); // faded out
        detect = &view->gameObject().AddComponent<ScrollDetect>();
        detect->contentSR = scroll;
        detect->Scroll = scrollbar;
        detect->Handle = handle;
        detect->OutAnimation = out;
        Step();
    }
    // Moves 200 units in five steps of 40, with a frame after each event so that the engine sees
    // every one of them.
    void Drag() {
        engine::Input::PointerDown({540, 900});
        Step();
        for (int i = 1; i <= 5; ++i) {
            engine::Input::PointerMove({540, 900 + 40.0f * static_cast<float>(i)});
            Step();
        }
        engine::Input::PointerUp({540, 1100});
        Step();
    }
    void Seconds(double seconds) {
        // The small amount taken off stops a rounding error in the summed time from adding a
        // frame.
        const double until = engine.time().time + seconds - 1e-4;
        while (engine.time().time < until) Step();
    }

    engine::ui::Image* track = nullptr;
    engine::ui::Image* handle = nullptr;
    engine::ui::Scrollbar* scrollbar = nullptr;
    engine::Animation* out = nullptr;
    ScrollDetect* detect = nullptr;
};

TEST_F(ScrollDetectTest, TheScrollbarShowsWhileDraggingAndFadesOneAndAHalfSecondsAfterTheLastDrag) {
    out->Play(); // still fading from an earlier drag
    engine::Input::PointerDown({540, 900});
    Step();
    engine::Input::PointerMove({540, 1000});
    Step();
    // A fade still running would go on lowering the colours, so a drag has to stop it before it
    // shows the bar.
    EXPECT_FALSE(out->isPlaying());
    EXPECT_EQ(track->color, glm::vec4(0.21f, 0.21f, 0.21f, 0.44f));
    EXPECT_EQ(handle->color, glm::vec4(1.0f));
    engine::Input::PointerUp({540, 1000});
    Step();
    // Counted after the first drag, so the Play at the start of the test is not taken for a fade
    // that followed a drag.
    const int fades = out->playCount();

    Seconds(1.0);
    Drag(); // within 1.5 s of the first: the pending fade goes
    Seconds(1.0);
    EXPECT_EQ(out->playCount(), fades) << "1.5 s after the first drag, but only 1 s after the second";
    // Brackets the delay: 1.45 s after the second drag nothing has played, and at 1.55 s exactly
    // one fade has. A fade left from the first drag would make it two.
    Seconds(0.45);
    EXPECT_EQ(out->playCount(), fades);
    Seconds(0.1);
    EXPECT_EQ(out->playCount(), fades + 1);
    EXPECT_TRUE(out->isPlaying());
}

struct Grid {
    float width, cell, paddings;
    int columns;
    // The width less the padding on both sides and all the cells, shared among the gaps: (1000 - 2
    // * 10 - 3 * 300) / 2 = 40.
    float spacing;
};

class GridResizerTest : public ListTest, public ::testing::WithParamInterface<Grid> {};

TEST_P(GridResizerTest, TheColumnsSpreadOverTheWidth) {
    const Grid& g = GetParam();
    auto& rect = RectTransform::Create("Grid", canvas->transform());
    rect.Pin({0.5f, 0.5f}, {g.width, 800});
    auto& grid = rect.gameObject().AddComponent<engine::ui::GridLayoutGroup>();
    grid.cellSize = {g.cell, 400};
    // The vertical spacing of 12 is there to show that only the horizontal one is replaced.
    grid.spacing = {0, 12};
    auto& resizer = rect.gameObject().AddComponent<GridResizer>();
    resizer.paddings = g.paddings;
    resizer.columns = g.columns;
    Step();
    EXPECT_NEAR(grid.spacing.x, g.spacing, 1e-3f);
    EXPECT_EQ(grid.spacing.y, 12);
}

// In the last row two cells of 300 already fill the width of 600, so the padding has to come out
// of the gap: (600 - 20 - 600) / 1 = -20. The spacing is not held at zero, and the columns
// overlap.
INSTANTIATE_TEST_SUITE_P(List, GridResizerTest,
                         ::testing::Values(Grid{1000, 300, 10, 3, 40}, Grid{1000, 200, 20, 4, 160.0f / 3.0f},
                                           Grid{600, 300, 10, 2, -20}));

} // namespace
