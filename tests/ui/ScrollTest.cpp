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
        Step();
    }
    float ContentTop() const { return content->screenRect().yMax(); }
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
    scroll->inertia = false;
    EXPECT_FLOAT_EQ(ContentTop(), kViewTop);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    Drag(-300);  // pulling the top down: nothing above it
    EXPECT_FLOAT_EQ(ContentTop(), kViewTop);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);

    Drag(+600);
    EXPECT_NEAR(ContentTop(), kViewTop + 600, 0.5f);
    scroll->inertia = true;
    Drag(+3000, 20);
    Step(30);  // the glide ends at the bottom end
    EXPECT_NEAR(content->screenRect().yMin(), kViewBottom, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
    EXPECT_TRUE(clicked.empty());  // drags over cards never click them
}

TEST_F(ScrollTest, NormalisedPositionsMapTheHiddenPart) {
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(content->screenRect().yMin(), kViewBottom - 0.25f * 1500, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
    Step(10);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.0f);  // as wide as the view

    // Put past an end, a clamped list comes back to it at its next update.
    scroll->SetVerticalNormalizedPosition(1.4f);
    EXPECT_GT(scroll->verticalNormalizedPosition(), 1.3f);
    Step();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);
}

TEST_F(ScrollTest, ElasticListSpringsBackAfterTheRelease) {
    scroll->movementType = MovementType::Elastic;
    Press({540, 960});
    MoveTo({540, 660}, 10);
    const float pulled = kViewTop - ContentTop();
    EXPECT_GT(pulled, 20.0f);
    EXPECT_LT(pulled, 300.0f);  // it resists being pulled past its end
    EXPECT_GT(scroll->verticalNormalizedPosition(), 1.0f);
    Release();
    Step(60);
    EXPECT_NEAR(ContentTop(), kViewTop, 0.5f);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
}

TEST_F(ScrollTest, AFlingGlidesOnAndSlowsDown) {
    Press({540, 760});
    MoveTo({540, 1160}, 4);  // 100 px a frame
    Release();
    const float released = ContentTop();
    Step();
    const float speed = scroll->velocity().y;
    EXPECT_GT(speed, 1000.0f);
    EXPECT_GT(ContentTop(), released);
    Step(20);
    EXPECT_LT(scroll->velocity().y, speed);
    Step(600);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
    EXPECT_GE(scroll->verticalNormalizedPosition(), 0.0f);

    // A touch stops the glide at once.
    scroll->SetVerticalNormalizedPosition(1);
    Drag(+400, 4);
    Press({540, 960});
    const float caught = ContentTop();
    Step(5);
    EXPECT_FLOAT_EQ(ContentTop(), caught);
    Release();
}

TEST_F(ScrollTest, TapsOnCardsClickButDragsGoToTheList) {
    auto& watcher = scroll->gameObject().AddComponent<DragWatcher>();
    Tap({540, kViewTop - 10});
    EXPECT_EQ(clicked, std::vector<int>({0}));

    Press({540, kViewTop - 10});
    MoveTo({540, kViewTop - 10 + 5});  // inside the drag threshold: still a tap
    EXPECT_EQ(watcher.begun, 0);
    MoveTo({540, kViewTop + 200}, 5);
    EXPECT_TRUE(engine::ui::EventSystem::IsPointerTaken());
    EXPECT_EQ(watcher.begun, 1);
    EXPECT_GT(watcher.moved, 0);
    EXPECT_EQ(watcher.ended, 0);
    Release();
    EXPECT_EQ(watcher.ended, 1);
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
    for (int i = 2; i < 10; ++i) content->transform().GetChild(i)->gameObject().SetActive(false);
    Step();
    Drag(+400);
    EXPECT_FLOAT_EQ(ContentTop(), kViewTop);
    EXPECT_EQ(clicked, std::vector<int>{});
}

} // namespace
} // namespace uitest
