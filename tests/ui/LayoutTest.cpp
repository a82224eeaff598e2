/*
 * Checks where layout puts UI rectangles: scaling from the reference resolution, anchors and
 * stretching, the link between a Transform and its anchored position, grids, and columns. Tests
 * build a tree under a canvas, run a layout pass with Canvas::ForceUpdateCanvases or a whole frame
 * with Step, then compare canvasRect in layout units or screenRect in pixels. Since y grows
 * upwards, a distance from the top is measured down from yMax. The column tests also count
 * arrangements, to hold the layout to one per change and none in quiet frames.
 */
#include <cmath>
#include <functional>

#include "engine/ui/Layout.h"
#include "ui/UiFixture.h"

namespace uitest {
namespace {

using engine::ui::Rect;
using engine::ui::RectOffset;
using engine::ui::RectTransform;

void ExpectRect(const Rect& actual, const Rect& expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

struct ScreenCase {
    int width;
    int height;
    // Weight between the two screen-to-reference ratios: 0 takes the width's, 1 the height's.
    float match;
    float scale;
};

// googletest finds this by argument-dependent lookup and prints it in place of the struct's raw
// bytes, so it has to stay in the struct's namespace.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height << " matching " << c.match; }

class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScreenCase> {};

// Works back from the expected scale: a canvas measures screen / scale in layout units, so 1080 x
// 2400 at 1.25 is 864 x 1920. The pinned corner then shows that sizes and margins alike are
// multiplied on the way to pixels, there 200 units to 250 and 10 to 12.5.
TEST_P(CanvasScaleTest, ScalesFromTheReferenceResolution) {
    const ScreenCase c = GetParam();
    engine::Screen::SetSize(c.width, c.height);
    auto& canvas = MakeCanvas();
    canvas.matchWidthOrHeight = c.match;
    // The top-right corner of the canvas, 200 x 100 units, 10 units in from both edges.
    auto& corner = Element(canvas, "Corner", {200, 100});
    corner.Pin({1, 1}, {200, 100}, {-10, -10});
    engine::ui::Canvas::ForceUpdateCanvases();

    EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-3f);
    EXPECT_NEAR(canvas.size().x, static_cast<float>(c.width) / c.scale, 0.05f);
    EXPECT_NEAR(canvas.size().y, static_cast<float>(c.height) / c.scale, 0.05f);
    const Rect px = corner.screenRect();
    EXPECT_NEAR(px.xMax(), static_cast<float>(c.width) - 10.0f * c.scale, 0.05f);
    EXPECT_NEAR(px.yMax(), static_cast<float>(c.height) - 10.0f * c.scale, 0.05f);
    EXPECT_NEAR(px.width, 200.0f * c.scale, 0.05f);
    ExpectRect(corner.canvasRect(), {canvas.size().x - 210.0f, canvas.size().y - 110.0f, 200.0f, 100.0f}, 0.05f);
    // The Transform agrees: a UI object's world position is its pivot's place on screen.
    EXPECT_NEAR(corner.transform().position().x, px.xMax(), 0.05f);
    EXPECT_NEAR(corner.transform().position().y, px.yMax(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         ::testing::Values(ScreenCase{1080, 1920, 0.0f, 1.0f}, ScreenCase{540, 960, 0.0f, 0.5f},
                                           ScreenCase{1440, 2560, 0.0f, 1440.0f / 1080.0f},
                                           ScreenCase{1080, 2400, 1.0f, 1.25f},
                                           ScreenCase{1080, 2400, 0.5f, std::sqrt(1.25f)},
                                           ScreenCase{2160, 1920, 0.5f, std::sqrt(2.0f)}),
                         [](const auto& p) {
                             // Test names must be unique. The match goes in as whole percent
                             // because 1080 x 2400 occurs twice: 1080x2400_match100 and
                             // 1080x2400_match50.
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height) + "_match" +
                                    std::to_string(static_cast<int>(p.param.match * 100));
                         });

TEST_F(UiTest, StretchedAnchorsFollowTheScreen) {
    auto& canvas = MakeCanvas();
    auto& panel = RectTransform::Create("Panel", canvas.transform());
    // The offsets are left, right, top, bottom: the panel starts at (10, 40) and loses 30 in width
    // and 70 in height.
    panel.Stretch(RectOffset{10, 20, 30, 40});
    // A child whose bottom-left corner sits on its parent's centre.
    auto& badge = RectTransform::Create("Badge", panel.transform());
    badge.Pin({0.5f, 0.5f}, {100, 50});
    // Set after Pin, which leaves the pivot on the anchor point, here the centre.
    badge.pivot = {0, 0};

    for (int width : {1080, 540}) {
        engine::Screen::SetSize(width, width * 16 / 9);
        engine::ui::Canvas::ForceUpdateCanvases();
        const float s = static_cast<float>(width) / 1080.0f;
        // In layout units the panel is the same on every screen...
        ExpectRect(panel.canvasRect(), {10, 40, 1080 - 30, 1920 - 70});
        EXPECT_EQ(panel.rect().size(), glm::vec2(1050, 1850));
        // ...and on screen it scales.
        ExpectRect(panel.screenRect(), {10 * s, 40 * s, 1050 * s, 1850 * s});
        ExpectRect(badge.screenRect(), {(10 + 525) * s, (40 + 925) * s, 100 * s, 50 * s});
    }
}

TEST_F(UiTest, MovingTheTransformMovesTheAnchoredPosition) {
    auto& canvas = MakeCanvas();
    auto& viewport = RectTransform::Create("Viewport", canvas.transform());
    viewport.Pin({0.5f, 1.0f}, {600, 800}, {0, -100});
    auto& content = RectTransform::Create("Content", viewport.transform());
    content.Pin({0.5f, 1.0f}, {600, 2000});
    engine::ui::Canvas::ForceUpdateCanvases();
    // Local positions run from the parent's pivot, here the canvas centre: its top is 1920 / 2 =
    // 960 up, less the offset of 100.
    EXPECT_EQ(glm::vec2(viewport.transform().localPosition()), glm::vec2(0, 960 - 100));
    EXPECT_EQ(glm::vec2(content.transform().localPosition()), glm::vec2(0, 0)); // both pivots at the top

    // What a list does to bring a card into view: set the content's local position.
    content.transform().SetLocalPosition({0, 300, 0});
    EXPECT_FLOAT_EQ(content.screenRect().yMax(), 1920 - 100 + 300); // seen before the next update too
    engine::ui::Canvas::ForceUpdateCanvases();
    // The pass takes the moved Transform as the newer value and writes it back to
    // anchoredPosition, instead of resetting the Transform from the old one.
    EXPECT_EQ(content.anchoredPosition, glm::vec2(0, 300));
    EXPECT_EQ(glm::vec2(content.transform().localPosition()), glm::vec2(0, 300));

    // And the other way round: a new anchored position moves the Transform.
    content.anchoredPosition = {0, 50};
    engine::ui::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(glm::vec2(content.transform().localPosition()), glm::vec2(0, 50));
}

class GridTest : public UiTest {
protected:
    void SetUp() override {
        auto& canvas = MakeCanvas();
        gridRect = &RectTransform::Create("Grid", canvas.transform());
        gridRect->Pin({0, 1}, {1000, 0});
        grid = &gridRect->gameObject().AddComponent<engine::ui::GridLayoutGroup>();
        grid->cellSize = {300, 300};
        for (int i = 0; i < 5; ++i) cells[i] = &RectTransform::Create("Cell" + std::to_string(i), gridRect->transform());
    }
    RectTransform* gridRect = nullptr;
    engine::ui::GridLayoutGroup* grid = nullptr;
    RectTransform* cells[5] = {};
};

TEST_F(GridTest, ColumnsSpreadOverTheWidth) {
    // Three columns of 300 in 1000 units with 10 kept free at each side: 40 between them.
    grid->constraint = engine::ui::GridConstraint::FixedColumnCount;
    grid->constraintCount = 3;
    grid->padding = {10, 10, 5, 5};
    grid->spacing = {40, 20};
    auto& fitter = gridRect->gameObject().AddComponent<engine::ui::ContentSizeFitter>();
    fitter.verticalFit = engine::ui::FitMode::PreferredSize;
    engine::ui::Canvas::ForceUpdateCanvases();

    const float top = gridRect->canvasRect().yMax();
    const float left = gridRect->canvasRect().xMin();
    const glm::vec2 expected[5] = {{10, 5}, {350, 5}, {690, 5}, {10, 325}, {350, 325}}; // from the top-left
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Rect r = cells[i]->canvasRect();
        EXPECT_NEAR(r.xMin() - left, expected[i].x, 0.01f);
        EXPECT_NEAR(top - r.yMax(), expected[i].y, 0.01f);
        EXPECT_EQ(r.size(), glm::vec2(300, 300));
    }
    EXPECT_FLOAT_EQ(gridRect->rect().height, 5 + 300 + 20 + 300 + 5);

    // An inactive child leaves its cell to the next one.
    cells[1]->gameObject().SetActive(false);
    engine::ui::Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(cells[2]->canvasRect().xMin() - left, 350, 0.01f);
    EXPECT_FLOAT_EQ(gridRect->rect().height, 5 + 300 + 20 + 300 + 5);
    // Four active cells still needed two rows; the three left fit in one, so the fitter drops a
    // row and its spacing.
    cells[4]->gameObject().SetActive(false);
    engine::ui::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(gridRect->rect().height, 5 + 300 + 5);
}

TEST_F(GridTest, FlexibleColumnsFitTheWidth) {
    grid->spacing = {40, 0};
    grid->padding = {10, 10, 0, 0};
    gridRect->sizeDelta = {1000, 600};
    // Asked directly with a rectangle, so no pass is needed. Padding leaves 980, and three columns
    // take 3 x 300 + 2 x 40 = 980, an exact fit; five cells then need two rows. One unit less
    // leaves room for two columns and makes three rows.
    EXPECT_EQ(grid->ColumnsAndRows(Rect{0, 0, 1000, 600}, 5), glm::ivec2(3, 2));
    EXPECT_EQ(grid->ColumnsAndRows(Rect{0, 0, 999, 600}, 5), glm::ivec2(2, 3));
    // Centred: the block of two columns sits in the middle of the row.
    grid->childAlignment = engine::ui::TextAnchor::UpperCenter;
    gridRect->sizeDelta = {999, 600};
    engine::ui::Canvas::ForceUpdateCanvases();
    const float left = gridRect->canvasRect().xMin();
    EXPECT_NEAR(cells[0]->canvasRect().xMin() - left, 10 + (979 - 640) / 2.0f, 0.01f);
}

TEST_F(UiTest, VerticalListStacksItsChildrenAndGrows) {
    auto& canvas = MakeCanvas();
    auto& list = RectTransform::Create("List", canvas.transform());
    list.Pin({0.5f, 1}, {800, 0});
    auto& layout = list.gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
    layout.padding = {20, 20, 30, 10};
    layout.spacing = 10;
    list.gameObject().AddComponent<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::FitMode::PreferredSize;
    const float heights[3] = {100, 200, 50};
    RectTransform* rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = &RectTransform::Create("Row", list.transform());
        // The width of 123 gets overruled: the column stretches its rows to 800 - 40 = 760.
        // Heights are kept, except for the third row, which its own fitter resizes.
        rows[i]->sizeDelta = {123, heights[i]};
    }
    // A nested list that grows with its lines.
    auto& nested = rows[2]->gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
    rows[2]->gameObject().AddComponent<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::FitMode::PreferredSize;
    for (int i = 0; i < 2; ++i) RectTransform::Create("Line", rows[2]->transform()).sizeDelta = {10, 40};
    nested.spacing = 5;
    engine::ui::Canvas::ForceUpdateCanvases();

    const float top = list.canvasRect().yMax();
    EXPECT_NEAR(top - rows[0]->canvasRect().yMax(), 30, 0.01f);
    EXPECT_NEAR(top - rows[1]->canvasRect().yMax(), 30 + 100 + 10, 0.01f);
    EXPECT_NEAR(top - rows[2]->canvasRect().yMax(), 30 + 100 + 10 + 200 + 10, 0.01f);
    // 40 + 5 + 40. The inner list has to be sized before the outer one is measured, or the total
    // below would still count the 50.
    EXPECT_FLOAT_EQ(rows[2]->rect().height, 85);
    for (auto* row : rows) EXPECT_FLOAT_EQ(row->rect().width, 760);
    EXPECT_FLOAT_EQ(list.rect().height, 30 + 100 + 10 + 200 + 10 + 85 + 10);
}

} // namespace
} // namespace uitest

namespace uitest {
namespace {

// A column of four rows of 100 under a 10 spacing; each case changes one thing it depends on.
struct ColumnChange {
    const char* what;
    // Makes the change and, where the order of the rows changes, mirrors it in the vector, because
    // the test takes the vector as the expected order from the top.
    std::function<void(engine::ui::VerticalLayoutGroup&, std::vector<RectTransform*>&)> change;
};

class ColumnTest : public UiTest, public ::testing::WithParamInterface<ColumnChange> {};

// Takes the arrange count once the column has settled and expects it to stay put in quiet frames,
// to rise by exactly one after the change, and to stay put again. A change made of several steps,
// such as creating, sizing and moving a row, must therefore share one arrangement.
TEST_P(ColumnTest, ArrangesAgainOnceAfterAChangeAndNotOtherwise) {
    auto& canvas = MakeCanvas();
    auto& list = RectTransform::Create("List", canvas.transform());
    list.Pin({0.5f, 1}, {800, 1000});
    auto& layout = list.gameObject().AddComponent<engine::ui::VerticalLayoutGroup>();
    layout.spacing = 10;
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(&RectTransform::Create("Row" + std::to_string(i), list.transform()));
        rows.back()->sizeDelta = {0, 100};
    }
    Step();
    const std::uint64_t arranged = layout.arrangeCount();
    Step(3);
    EXPECT_EQ(layout.arrangeCount(), arranged) << "quiet frames arrange nothing";

    GetParam().change(layout, rows);
    Step();
    EXPECT_EQ(layout.arrangeCount(), arranged + 1);
    // Every active row sits under the ones before it, as a fresh column would put it.
    float offset = layout.padding.top;
    for (RectTransform* row : rows) {
        if (!row->gameObject().activeInHierarchy()) continue;
        SCOPED_TRACE(row->gameObject().name());
        EXPECT_FLOAT_EQ(list.screenRect().yMax() - row->screenRect().yMax(), offset);
        EXPECT_FLOAT_EQ(row->screenRect().width, 800 - layout.padding.horizontal());
        // After RowResized, for example, the third row is expected at 100 + 10 + 150 + 10 = 270
        // from the top.
        offset += row->rect().height + layout.spacing;
    }
    Step(2);
    EXPECT_EQ(layout.arrangeCount(), arranged + 1);
}

// RowMovedByHand is the odd one: no size, order or setting changes, but the row has left its
// place, so the column must notice and put it back.
INSTANTIATE_TEST_SUITE_P(
    Changes, ColumnTest,
    ::testing::Values(
        ColumnChange{"RowResized", [](auto&, auto& rows) { rows[1]->sizeDelta.y = 150; }},
        ColumnChange{"RowHidden", [](auto&, auto& rows) { rows[0]->gameObject().SetActive(false); }},
        ColumnChange{"RowAdded", [](auto&, auto& rows) {
                         // The parent is looked up through rows[0] before the insert happens, so
                         // that is still the old first row; from the next line on rows[0] is the
                         // new one.
                         rows.insert(rows.begin(), &RectTransform::Create("New", rows[0]->transform().parent()->gameObject().transform()));
                         rows[0]->sizeDelta = {0, 70};
                         rows[0]->transform().SetSiblingIndex(0);
                     }},
        ColumnChange{"RowsSwapped", [](auto&, auto& rows) {
                         rows[1]->transform().SetSiblingIndex(0);
                         std::swap(rows[0], rows[1]);
                     }},
        ColumnChange{"RowMovedByHand", [](auto&, auto& rows) { rows[2]->anchoredPosition += glm::vec2(30, 30); }}, ColumnChange{"SpacingChanged", [](auto& layout, auto&) { layout.spacing = 25; }}, ColumnChange{"PaddingChanged", [](auto& layout, auto&) { layout.padding = {10, 30, 50, 0}; }}),
    [](const ::testing::TestParamInfo<ColumnChange>& change) { return std::string(change.param.what); });

} // namespace
} // namespace uitest
