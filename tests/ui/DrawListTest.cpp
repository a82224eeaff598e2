/*
 * Builds small UI trees and checks the quads BuildDrawList makes of them: order, screen pixels,
 * texture coordinates and colours. The tests go the same way: place elements on a canvas, build
 * into the fixture's list, then compare list.quads by index, so the drawing order is part of what
 * is tested. A later build replaces the quads of the one before in the same list, and the last
 * test relies on that reuse when it counts allocations. Expected rectangles start at the bottom
 * left of a 1080 x 1920 reference layout.
 */
#include <atomic>
#include <cstdlib>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UiFixture.h"
#include "common/AllocationCounter.h"

namespace uitest {
namespace {

using engine::ui::DrawList;
using engine::ui::DrawQuad;
using engine::ui::QuadTexture;
using engine::ui::Rect;
using engine::ui::RectTransform;

// Compares the quad's lower-left corner and size with r, in screen pixels. The tolerance takes up
// float rounding from scaling; uv and colour are left to the caller.
void ExpectQuad(const DrawQuad& q, const Rect& r, float tolerance = 0.01f) {
    EXPECT_NEAR(q.position.x, r.x, tolerance);
    EXPECT_NEAR(q.position.y, r.y, tolerance);
    EXPECT_NEAR(q.size.x, r.width, tolerance);
    EXPECT_NEAR(q.size.y, r.height, tolerance);
}

engine::ui::Image& AddImage(RectTransform& rt, glm::vec4 color = glm::vec4(1.0f)) {
    auto& image = rt.gameObject().AddComponent<engine::ui::Image>();
    image.color = color;
    return image;
}

// The texture is just an int behind a shared pointer: tests compare its address, not what it
// holds. The border is in the units of size, so 16 of 64 cuts at uv 0.25.
engine::ui::SpriteRef TexturedSprite(glm::vec2 size, glm::vec4 border = glm::vec4(0.0f)) {
    auto sprite = std::make_shared<engine::ui::Sprite>();
    sprite->name = "frame";
    sprite->texture = std::make_shared<int>(7);
    sprite->size = size;
    sprite->border = border;
    return sprite;
}

class DrawListTest : public UiTest {
protected:
    DrawList list;
};

TEST_F(DrawListTest, QuadsComeInDrawingOrderInScreenPixels) {
    engine::Screen::SetSize(540, 960); // half the reference: half a pixel per unit
    auto& top = MakeCanvas("Top", 1);
    auto& bottom = MakeCanvas("Bottom", 0);
    auto& background = RectTransform::Create("Background", top.transform());
    background.Stretch();
    AddImage(background, {0, 0, 0, 1});
    auto& panel = Element(top, "Panel", {400, 200});
    AddImage(panel, {1, 0, 0, 1});
    auto& icon = Element(panel, "Icon", {100, 100}, {100, 0});
    auto& iconImage = AddImage(icon);
    iconImage.sprite = TexturedSprite({64, 64});
    auto& cover = Element(bottom, "Cover", {200, 200});
    auto& raw = cover.gameObject().AddComponent<engine::ui::RawImage>();
    raw.texture = std::make_shared<int>(3);
    raw.uvRect = {0, 0.5f, 1, 0.5f};

    engine::ui::BuildDrawList(list);
    EXPECT_EQ(list.screenSize, glm::ivec2(540, 960));
    ASSERT_EQ(list.canvases.size(), 2u);
    EXPECT_EQ(list.canvases[0].canvas, &bottom);
    EXPECT_EQ(list.canvases[1].canvas, &top);
    EXPECT_EQ(list.canvases[1].firstQuad, 1u);
    EXPECT_EQ(list.canvases[1].quadCount, 3u);
    ASSERT_EQ(list.quads.size(), 4u);

    // Cover is 200 units wide round the centre (540, 960), so it starts at (440, 860) units, which
    // is (220, 430) pixels at half scale.
    ExpectQuad(list.quads[0], {220, 430, 100, 100});
    EXPECT_EQ(list.quads[0].kind, QuadTexture::Texture);
    EXPECT_EQ(list.quads[0].texture, raw.texture.get());
    EXPECT_EQ(list.quads[0].uv, glm::vec4(0, 0.5f, 1, 1));
    ExpectQuad(list.quads[1], {0, 0, 540, 960});
    EXPECT_EQ(list.quads[1].color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(list.quads[1].kind, QuadTexture::None);
    ExpectQuad(list.quads[2], {170, 430, 200, 100});
    ExpectQuad(list.quads[3], {295, 455, 50, 50});
    EXPECT_EQ(list.quads[3].texture, iconImage.sprite->texture.get());

    // Moving an icon to be the first child draws it before its siblings, never before its parent.
    auto& badge = Element(panel, "Badge", {10, 10});
    AddImage(badge, {0, 1, 0, 1});
    // Badge was created after Icon, so without this it would take index 4; now the order is cover,
    // background, panel, badge, icon.
    badge.transform().SetAsFirstSibling();
    engine::ui::BuildDrawList(list);
    ASSERT_EQ(list.quads.size(), 5u);
    EXPECT_EQ(list.quads[3].color, glm::vec4(0, 1, 0, 1));
}

TEST_F(DrawListTest, MasksCutQuadsAndTheirUv) {
    auto& canvas = MakeCanvas();
    auto& viewport = Element(canvas, "Viewport", {400, 400}); // y 760 to 1160
    viewport.gameObject().AddComponent<engine::ui::RectMask2D>();
    auto& tall = Element(viewport, "Tall", {400, 800});
    AddImage(tall).sprite = TexturedSprite({32, 64});
    auto& gone = Element(viewport, "Gone", {100, 100}, {0, 600});
    AddImage(gone);
    auto& offScreen = Element(canvas, "OffScreen", {100, 100}, {2000, 0});
    AddImage(offScreen);

    engine::ui::BuildDrawList(list);
    ASSERT_EQ(list.quads.size(), 1u);
    ExpectQuad(list.quads[0], {340, 760, 400, 400});
    // Tall spans y 560 to 1360 and the mask keeps 760 to 1160: (760 - 560) / 800 = 0.25 and (1160
    // - 560) / 800 = 0.75. The texture is cut along with the quad, not squeezed into it.
    EXPECT_NEAR(list.quads[0].uv.x, 0.0f, 1e-6f);
    EXPECT_NEAR(list.quads[0].uv.y, 0.25f, 1e-6f);
    EXPECT_NEAR(list.quads[0].uv.z, 1.0f, 1e-6f);
    EXPECT_NEAR(list.quads[0].uv.w, 0.75f, 1e-6f);
}

TEST_F(DrawListTest, SlicedAndFilledImages) {
    auto& canvas = MakeCanvas();
    auto& frame = Element(canvas, "Frame", {300, 100}); // x 390, y 910
    auto& sliced = AddImage(frame);
    sliced.sprite = TexturedSprite({64, 64}, {16, 16, 16, 16});
    sliced.type = engine::ui::ImageType::Sliced;
    engine::ui::BuildDrawList(list);
    // Three by three pieces, corner to corner: index 0 is bottom left, 4 the middle and 8 top
    // right.
    ASSERT_EQ(list.quads.size(), 9u);
    ExpectQuad(list.quads[0], {390, 910, 16, 16}); // bottom-left corner stays 16 x 16
    EXPECT_EQ(list.quads[0].uv, glm::vec4(0, 0, 0.25f, 0.25f));
    ExpectQuad(list.quads[4], {406, 926, 300 - 32, 100 - 32}); // the middle stretches
    ExpectQuad(list.quads[8], {390 + 300 - 16, 910 + 100 - 16, 16, 16});
    sliced.fillCenter = false;
    engine::ui::BuildDrawList(list);
    EXPECT_EQ(list.quads.size(), 8u);

    sliced.type = engine::ui::ImageType::Filled;
    sliced.fillAmount = 0.25f;
    engine::ui::BuildDrawList(list);
    ASSERT_EQ(list.quads.size(), 1u);
    ExpectQuad(list.quads[0], {390, 910, 75, 100});
    EXPECT_EQ(list.quads[0].uv, glm::vec4(0, 0, 0.25f, 1));
    // Origin 1 with a vertical fill starts at the top: a quarter of 100 is 25, so the quad sits at
    // 910 + 75 = 985 and shows uv 0.75 to 1.
    sliced.fillOrigin = 1;
    sliced.fillMethod = engine::ui::FillMethod::Vertical;
    engine::ui::BuildDrawList(list);
    ExpectQuad(list.quads[0], {390, 985, 300, 25});
    EXPECT_EQ(list.quads[0].uv, glm::vec4(0, 0.75f, 1, 1));
    sliced.fillAmount = 0;
    engine::ui::BuildDrawList(list);
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(DrawListTest, GroupsFadeWhatIsBelowThem) {
    auto& canvas = MakeCanvas();
    auto& panel = Element(canvas, "Panel", {500, 500});
    panel.gameObject().AddComponent<engine::ui::CanvasGroup>().alpha = 0.5f;
    auto& inner = Element(panel, "Inner", {300, 300});
    AddImage(inner, {1, 1, 1, 0.8f});
    auto& deeper = Element(inner, "Deeper", {100, 100});
    deeper.gameObject().AddComponent<engine::ui::CanvasGroup>().alpha = 0.5f;
    AddImage(Element(deeper, "Dot", {10, 10}));
    auto& hidden = Element(panel, "Hidden", {10, 10});
    AddImage(hidden);
    hidden.gameObject().SetActive(false);

    engine::ui::BuildDrawList(list);
    ASSERT_EQ(list.quads.size(), 2u);
    // Panel's 0.5 times the image's own 0.8 gives 0.4. Dot gets 0.5 x 0.5 = 0.25, not 0.2: groups
    // multiply down the tree, while an image's own alpha stays with that image.
    EXPECT_FLOAT_EQ(list.quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(list.quads[1].color.a, 0.25f);

    panel.gameObject().GetComponent<engine::ui::CanvasGroup>()->alpha = 0;
    engine::ui::BuildDrawList(list);
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(DrawListTest, SteadyFramesAllocateNothing) {
    auto& canvas = MakeCanvas();
    auto& view = Element(canvas, "Levels", {600, 1000});
    AddImage(view);
    auto& scroll = view.gameObject().AddComponent<engine::ui::ScrollRect>();
    view.gameObject().AddComponent<engine::ui::RectMask2D>();
    auto& content = RectTransform::Create("Content", view.transform());
    content.SetAnchors({0, 1}, {1, 1});
    content.pivot = {0.5f, 1};
    content.gameObject().AddComponent<engine::ui::GridLayoutGroup>().cellSize = {280, 280};
    content.gameObject().AddComponent<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::FitMode::PreferredSize;
    // At most two cards of 280 fit in 600, so twelve need at least six rows, 1680 units against a
    // view of 1000: there is something to drag and to cut.
    for (int i = 0; i < 12; ++i) {
        auto& card = RectTransform::Create("Card", content.transform());
        AddImage(card).sprite = TexturedSprite({64, 64}, {8, 8, 8, 8});
        card.gameObject().GetComponent<engine::ui::Image>()->type = engine::ui::ImageType::Sliced;
        card.gameObject().AddComponent<engine::ui::Button>();
        auto& label = Element(card, "Title", {260, 80});
        auto& text = label.gameObject().AddComponent<engine::ui::Text>();
        text.text = "Уровень " + std::to_string(i + 1);
        text.alignment = engine::ui::TextAnchor::MiddleCenter;
    }
    scroll.content = &content;
    scroll.horizontal = false;
    auto& slider = Element(canvas, "Speed", {600, 60}, {0, -700});
    AddImage(slider);
    slider.gameObject().AddComponent<engine::ui::Slider>().maxValue = 7;

    // Warm up: glyphs rasterised, vectors grown, the pointer pressing and dragging the list.
    engine::Input::PointerDown({540, 1200});
    // The measured loop below follows this same pointer path, so whatever size the drag makes the
    // vectors grow to has been reached before counting starts.
    for (int frame = 0; frame < 40; ++frame) {
        engine::Input::PointerMove({540, 1200 - 10.0f * static_cast<float>(frame % 20)});
        Step();
        engine::ui::BuildDrawList(list);
    }
    const std::size_t quads = list.quads.size();
    // Guards the test against passing on a nearly empty frame, which might allocate nothing
    // either.
    ASSERT_GT(quads, 24u);

    const long before = AllocationCounter::Total();
    for (int frame = 0; frame < 40; ++frame) {
        engine::Input::PointerMove({540, 1200 - 10.0f * static_cast<float>(frame % 20)});
        engine.Step(kFrame);
        engine::ui::BuildDrawList(list);
    }
    EXPECT_EQ(AllocationCounter::Total() - before, 0);
    // Both loops end with the pointer at 1200 - 190 = 1010, so the two counts can be compared.
    EXPECT_EQ(list.quads.size(), quads);
    engine::Input::PointerUp({540, 1200});
    Step();
}

} // namespace
} // namespace uitest
