/*
 * Builds the front end's interface in code, as trees of objects that begin at a canvas. Element
 * makes a bare child with a rectangle; Panel, Icon and Label put a picture or text on one, and the
 * buttons, message screens and loading overlay are assembled from those. The builders keep no
 * state of their own: each returns a reference into the object tree, and the caller still has to
 * place most of what it gets. Message screens and overlays come back hidden, so their owner must
 * activate them. The underline is the exception to build-once, as it measures its text again on
 * each late update.
 */
#include "scenes/Widgets.h"

#include <algorithm>

#include "frontend/LoadingScreenManager.h"
#include "frontend/ScreenTrace.h"
#include "scenes/ScreenScaledArt.h"
#include "scenes/UiArt.h"

namespace scenes::widgets {

namespace ui = engine::ui;

// The object must already carry a RectTransform, since the result is dereferenced without a test.
// Whatever Element or MakeCanvas made has one.
ui::RectTransform& RectOf(engine::GameObject& object) { return *object.GetComponent<ui::RectTransform>(); }
ui::RectTransform& RectOf(engine::Component& component) { return *component.GetComponent<ui::RectTransform>(); }

ui::RectTransform& Place(ui::RectTransform& rect, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 offsetMin,
                         glm::vec2 offsetMax) {
    rect.SetAnchors(anchorMin, anchorMax);
    rect.pivot = {0.5f, 0.5f};
    // Position and size are zeroed before the offsets go in, so nothing of an earlier layout
    // remains in the result and the same rectangle can be placed again.
    rect.anchoredPosition = glm::vec2(0.0f);
    rect.sizeDelta = glm::vec2(0.0f);
    rect.SetOffsetMin(offsetMin);
    rect.SetOffsetMax(offsetMax);
    return rect;
}

ui::Canvas& MakeCanvas(const char* name, int sortingOrder) {
    engine::GameObject& object = engine::GameObject::Create(name);
    // Elements get their rectangle from RectTransform::Create; a root object has to be given one
    // by hand, or RectOf would have nothing to return for a canvas.
    object.AddComponent<ui::RectTransform>();
    auto& canvas = object.AddComponent<ui::Canvas>();
    canvas.sortingOrder = sortingOrder;
    return canvas;
}

ui::RectTransform& Element(engine::GameObject& parent, const char* name) {
    return ui::RectTransform::Create(name, parent.transform());
}

// The image's raycastTarget stays as it comes, where Icon turns it off: a panel can be a button's
// face or a shade that holds back the pointer.
engine::GameObject& Panel(engine::GameObject& parent, const char* name, glm::vec4 colour, bool rounded) {
    ui::RectTransform& rect = Element(parent, name);
    auto& image = rect.gameObject().AddComponent<ui::Image>();
    image.color = colour;
    if (rounded) {
        image.sprite = art::Rounded();
        // Sliced keeps the corners at their own size while the middle stretches, so one small
        // sprite serves a box of any proportions.
        image.type = ui::ImageType::Sliced;
    }
    return rect.gameObject();
}

ui::Image& Icon(engine::GameObject& parent, const char* name, ui::SpriteRef sprite, glm::vec4 colour) {
    ui::RectTransform& rect = Element(parent, name);
    auto& image = rect.gameObject().AddComponent<ui::Image>();
    // `sprite` is moved from here on, which is why the shape test below reads image.sprite and not
    // the parameter.
    image.sprite = std::move(sprite);
    image.color = colour;
    image.preserveAspect = true;
    // A picture lying on a button must not take the press meant for the button beneath it.
    image.raycastTarget = false;
    // Circles, glows, the arc and the gem are often shown far larger than the atlas holds them.
    if (art::ShapeOf(image.sprite)) rect.gameObject().AddComponent<ScreenScaledArt>();
    return image;
}

ui::Text& Label(engine::GameObject& parent, const char* name, const std::string& text, float size, bool bold,
                glm::vec4 colour, ui::TextAnchor alignment, bool oneLine) {
    ui::RectTransform& rect = Element(parent, name);
    auto& label = rect.gameObject().AddComponent<ui::Text>();
    label.text = text;
    label.fontSize = size;
    label.bold = bold;
    label.color = colour;
    label.alignment = alignment;
    // Both settings belong together: without wrapping, a long text would otherwise run past its
    // rectangle instead of being cut with an ellipsis. Other labels keep the component's defaults.
    if (oneLine) {
        label.wrap = false;
        label.ellipsis = true;
    }
    return label;
}

ui::Button& RoundButton(engine::GameObject& parent, const char* name, glm::vec4 colour) {
    engine::GameObject& object = Panel(parent, name, colour, true);
    auto& button = object.AddComponent<ui::Button>();
    // These are tints over the panel's own colour, so one pair suits a button of any colour.
    button.colors.pressedColor = {0.62f, 0.62f, 0.7f, 1.0f};
    button.colors.disabledColor = {0.5f, 0.5f, 0.55f, 0.6f};
    return button;
}

ui::Button& TextButton(engine::GameObject& parent, const char* name, const std::string& caption, glm::vec4 colour,
                       glm::vec4 textColour, float textSize) {
    ui::Button& button = RoundButton(parent, name, colour);
    Label(button.gameObject(), "Label", caption, textSize, true, textColour).GetComponent<ui::RectTransform>()->Stretch();
    return button;
}

ui::RectTransform& TouchArea(ui::Selectable& control) {
    ui::RectTransform& rect = RectOf(control);
    glm::vec2 grow{0.0f};
    // An axis whose two anchors coincide has a fixed size, and sizeDelta is that size; on a
    // stretched axis it is merely a difference from the parent, so that axis stays at 0. A side of
    // 60 gives (96 - 60) / 2 = 18 more at each end, and a side of 120 gives 0 through the max.
    for (int axis = 0; axis < 2; ++axis)
        if (rect.anchorMin[axis] == rect.anchorMax[axis]) grow[axis] = std::max(0.0f, (kFingertip - rect.sizeDelta[axis]) / 2.0f);
    ui::RectTransform& area = Element(control.gameObject(), "TouchArea");
    // Negative insets push the child's edges out past the control's: 18 at both ends turns 60 into
    // 96.
    area.Stretch({-grow.x, -grow.x, -grow.y, -grow.y});
    area.gameObject().AddComponent<ui::Image>().color = {1.0f, 1.0f, 1.0f, 0.0f};
    return area;
}

ui::Button& GearButton(engine::GameObject& parent, const char* name, float side) {
    ui::Button& button = RoundButton(parent, name, palette::kCard);
    ui::Image& gear = Icon(button.gameObject(), "Icon", art::Gear(), palette::kCyan);
    // The cog's size is worked out once from `side`, 64 units for a button of 100, so resizing the
    // button later leaves the cog as it was.
    RectOf(gear).Pin({0.5f, 0.5f}, glm::vec2(side * 0.64f));
    // Anchors and position are left to the caller.
    RectOf(button).sizeDelta = glm::vec2(side);
    return button;
}

ScrollView MakeScrollView(engine::GameObject& object, const char* contentName, bool horizontal) {
    auto& scroll = object.AddComponent<engine::ui::ScrollRect>();
    scroll.horizontal = horizontal;
    scroll.vertical = !horizontal;
    engine::GameObject& viewport = Element(object, "Viewport").gameObject();
    RectOf(viewport).Stretch();
    viewport.AddComponent<engine::ui::RectMask2D>();
    auto& hit = viewport.AddComponent<engine::ui::Image>(); // drags between the children move it too
    hit.color = {1.0f, 1.0f, 1.0f, 0.0f};
    auto& content = Element(viewport, contentName);
    // The content is anchored to the edge it starts from and stretched across the other axis, with
    // its pivot on that same edge, so that giving it a length extends it away from the start and
    // doesn't move its beginning.
    if (horizontal) {
        content.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
        content.pivot = {0.0f, 0.5f};
    } else {
        content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        content.pivot = {0.5f, 1.0f};
    }
    // Zero means as wide as the viewport across the scroll, and no length along it until the
    // caller sets one.
    content.sizeDelta = {0.0f, 0.0f};
    scroll.content = &content;
    scroll.viewport = RectOf(viewport).GetComponent<engine::ui::RectTransform>();
    return {scroll, viewport, content};
}

MessageWithText MessageScreen(engine::GameObject& parent, const char* screenName, const char* title,
                              const std::string& message, const char* okName) {
    engine::GameObject& screen = Panel(parent, screenName, palette::kShade);
    RectOf(screen).Stretch();
    // The edge is a slightly larger panel behind the box: 886 against 880 leaves a rim of 3 units
    // on each side. Changing one size means changing the other.
    engine::GameObject& edge = Panel(screen, "Edge", palette::kCardEdge, true);
    RectOf(edge).Pin({0.5f, 0.5f}, {886.0f, 646.0f});
    engine::GameObject& box = Panel(screen, "Box", palette::kCard, true);
    RectOf(box).Pin({0.5f, 0.5f}, {880.0f, 640.0f});
    engine::ui::Text& heading = Label(box, "Title", title, 56.0f, true, palette::kSun);
    RectOf(heading).Pin({0.5f, 1.0f}, {800.0f, 90.0f}, {0.0f, -60.0f});
    engine::ui::Text& text = Label(box, "Message", message, 36.0f, false, palette::kDimText);
    RectOf(text).Pin({0.5f, 0.5f}, {800.0f, 240.0f}, {0.0f, 20.0f});
    engine::ui::Button& ok = TextButton(box, okName, "OK", palette::kCyan, palette::kInk, 52.0f);
    RectOf(ok).Pin({0.5f, 0.0f}, {320.0f, 120.0f}, {0.0f, 50.0f});
    TraceAsScreen(screen);
    screen.SetActive(false);
    return {screen, ok, text};
}

MessagePanel NoVideoPanel(engine::GameObject& parent, const char* screenName, const char* okName) {
    // The wording is fixed, so the message's text element is dropped and just the screen and its
    // button are passed on.
    auto [screen, ok, text] = MessageScreen(parent, screenName, "NO VIDEO RIGHT NOW",
                                            "We couldn't show a video. Check your connection and try again in a moment.", okName);
    return {screen, ok};
}

engine::GameObject& LoadingOverlay(engine::GameObject& parent, const char* name, const char* caption) {
    engine::GameObject& overlay = Panel(parent, name, palette::kShade);
    overlay.GetComponent<ui::RectTransform>()->Stretch();
    ui::Image& glow = Icon(overlay, "Glow", art::Glow(), {palette::kMagenta.r, palette::kMagenta.g, palette::kMagenta.b, 0.35f});
    // Glow and spinner share the centre (0, 40), so the light stays behind the arc; move them
    // together.
    glow.GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {520.0f, 520.0f}, {0.0f, 40.0f});
    ui::Image& spinner = Icon(overlay, "Progress", art::SpinnerArc(), palette::kCyan);
    spinner.GetComponent<ui::RectTransform>()->Pin({0.5f, 0.5f}, {200.0f, 200.0f}, {0.0f, 40.0f});
    Label(overlay, "Label", caption, 56.0f, true, palette::kText)
        .GetComponent<ui::RectTransform>()
        ->Pin({0.5f, 0.5f}, {800.0f, 100.0f}, {0.0f, -140.0f});
    auto& manager = overlay.AddComponent<LoadingScreenManager>();
    // The manager is handed the arc's transform, not the glow's or the overlay's.
    manager.Progress = &spinner.transform();
    TraceAsScreen(overlay);
    overlay.SetActive(false);
    return overlay;
}

void TextUnderline::LateUpdate() {
    if (!text || text->glyphQuads().empty()) return;
    auto* line = GetComponent<ui::RectTransform>();
    auto* words = text->GetComponent<ui::RectTransform>();
    auto* parent = line ? line->transform().parent() : nullptr;
    if (!line || !words || !parent) return;
    // The bounds start inside out, so the first glyph sets both corners. The test above made sure
    // there is at least one.
    glm::vec2 lo{1.0e9f}, hi{-1.0e9f};
    for (const ui::GlyphQuad& quad : text->glyphQuads()) {
        lo = glm::min(lo, quad.position);
        hi = glm::max(hi, quad.position + quad.size);
    }
    // Glyphs are placed in pixels from the text's corner; the line is laid out in its parent's units.
    const glm::vec2 scale = words->worldScale();
    // The scale divides everything below, so a text collapsed to nothing leaves the line where it
    // was.
    if (scale.x <= 0.0f || scale.y <= 0.0f) return;
    const ui::Rect wordsRect = words->screenRect();
    const ui::Rect parentRect = RectOf(parent->gameObject()).screenRect();
    // Both rectangles are in screen pixels. Dividing by the words' scale takes the parent to have
    // that same scale.
    const glm::vec2 corner = (glm::vec2(wordsRect.x, wordsRect.y) - glm::vec2(parentRect.x, parentRect.y)) / scale;
    // At scale 0.5, a text corner 50 pixels from the parent's is 100 units away; glyphs from 10 to
    // 110 pixels then give left = 100 + 20 - 4 = 116 and width = 200 + 8 = 208.
    const float left = corner.x + lo.x / scale.x - kOverhang;
    const float width = (hi.x - lo.x) / scale.x + 2.0f * kOverhang;
    // The thickness is the line's own sizeDelta.y, written back unchanged below, so whoever
    // creates the line sets it once.
    const float height = line->sizeDelta.y;
    const float bottom = corner.y + lo.y / scale.y - kGap - height;
    // The anchors and pivot all go to the parent's lower left corner, the point `left` and
    // `bottom` are measured from.
    line->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    line->pivot = {0.0f, 0.0f};
    line->sizeDelta = {width, height};
    line->anchoredPosition = {left, bottom};
}

void TraceAsScreen(engine::GameObject& object) { object.AddComponent<ScreenTrace>(); }

} // namespace scenes::widgets
