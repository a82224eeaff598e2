#pragma once
// The building blocks of the front end's screens, in the palette of the level scene (night
// purple, neon magenta and cyan, the sun's yellow), on 1080 x 1920 canvases.
#include <string>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"

namespace scenes::widgets {

namespace palette {
inline const glm::vec4 kNight{0.035f, 0.02f, 0.09f, 1.0f};
inline const glm::vec4 kCard{0.12f, 0.06f, 0.24f, 0.96f};
inline const glm::vec4 kCardEdge{1.0f, 0.25f, 0.8f, 0.45f};
inline const glm::vec4 kMagenta{1.0f, 0.22f, 0.76f, 1.0f};
inline const glm::vec4 kCyan{0.22f, 0.9f, 1.0f, 1.0f};
inline const glm::vec4 kSun{1.0f, 0.85f, 0.3f, 1.0f};
inline const glm::vec4 kText{1.0f, 1.0f, 1.0f, 1.0f};
inline const glm::vec4 kDimText{0.74f, 0.7f, 0.88f, 1.0f};
inline const glm::vec4 kInk{0.06f, 0.03f, 0.14f, 1.0f}; // text on a bright button
inline const glm::vec4 kShade{0.02f, 0.01f, 0.06f, 0.9f};
// A colour of the palette with another opacity.
inline glm::vec4 Alpha(glm::vec4 colour, float a) { return {colour.r, colour.g, colour.b, a}; }
} // namespace palette

// The element's own rectangle.
engine::ui::RectTransform& RectOf(engine::GameObject& object);
engine::ui::RectTransform& RectOf(engine::Component& component);
// Places `rect` by its corners, as offsets from its anchors.
engine::ui::RectTransform& Place(engine::ui::RectTransform& rect, glm::vec2 anchorMin, glm::vec2 anchorMax,
                                 glm::vec2 offsetMin, glm::vec2 offsetMax);

// A canvas on its own root object, scaled by the screen's width.
engine::ui::Canvas& MakeCanvas(const char* name, int sortingOrder = 0);
// A new element under `parent`.
engine::ui::RectTransform& Element(engine::GameObject& parent, const char* name);
// A filled area: a plain rectangle, or a sliced rounded one with `rounded`.
engine::GameObject& Panel(engine::GameObject& parent, const char* name, glm::vec4 colour, bool rounded = false);
// An image of one of the art's pictures; a circle, glow, arc or gem is kept sharp at any size.
engine::ui::Image& Icon(engine::GameObject& parent, const char* name, engine::ui::SpriteRef sprite, glm::vec4 colour);
// A text; `oneLine` labels end in an ellipsis rather than break.
engine::ui::Text& Label(engine::GameObject& parent, const char* name, const std::string& text, float size, bool bold,
                        glm::vec4 colour, engine::ui::TextAnchor alignment = engine::ui::TextAnchor::MiddleCenter,
                        bool oneLine = false);
// A rounded button with nothing on it yet; pressing darkens it, and it greys when it can't be pressed.
engine::ui::Button& RoundButton(engine::GameObject& parent, const char* name, glm::vec4 colour);
// A rounded button with a centred caption; pressing darkens it.
engine::ui::Button& TextButton(engine::GameObject& parent, const char* name, const std::string& caption, glm::vec4 colour,
                               glm::vec4 textColour, float textSize = 48.0f);
// The least a press must have to land on, in layout units on each side: 48 pixels on a 540-wide
// phone, above the 44 a fingertip needs.
constexpr float kFingertip = 96.0f;
// Grows where a press on `control` lands to at least kFingertip on each side of a fixed size,
// centred on it, leaving its drawing as it is: an invisible "TouchArea" child that takes the
// pointer for it. Call once the control has its size; a stretched side is taken as long enough.
engine::ui::RectTransform& TouchArea(engine::ui::Selectable& control);
// A round button showing the settings' cog, `side` layout units square.
engine::ui::Button& GearButton(engine::GameObject& parent, const char* name, float side);
// A scroll view filling `parent`'s rectangle as placed by the caller: a masked viewport that
// takes drags between its children too, and a content element named `contentName` that the
// caller lays out (a horizontal view's content grows rightwards from the left, a vertical one's
// downwards from the top).
struct ScrollView {
    engine::ui::ScrollRect& scroll;
    engine::GameObject& viewport;
    engine::ui::RectTransform& content;
};
ScrollView MakeScrollView(engine::GameObject& object, const char* contentName, bool horizontal);
// A message over everything: a full-screen shade with a rounded box, its title, its "Message"
// text and an OK button named `okName`; hidden, traced as a screen named `screenName`.
struct MessageWithText {
    engine::GameObject& screen;
    engine::ui::Button& ok;
    engine::ui::Text& message;
};
MessageWithText MessageScreen(engine::GameObject& parent, const char* screenName, const char* title,
                              const std::string& message, const char* okName);
// The message that no rewarded video could be shown.
struct MessagePanel {
    engine::GameObject& screen;
    engine::ui::Button& ok;
};
MessagePanel NoVideoPanel(engine::GameObject& parent, const char* screenName, const char* okName);
// A full-screen overlay that stops the pointer: a shade with a turning spinner and a caption.
engine::GameObject& LoadingOverlay(engine::GameObject& parent, const char* name, const char* caption = "LOADING");
// Keeps its element under `text` as wide as the words are, just below their lowest glyph, at
// every screen's scale (LateUpdate, from the glyphs last drawn); without glyphs it keeps its place.
class TextUnderline : public engine::Cloneable<TextUnderline> {
public:
    static constexpr float kGap = 4.0f; // layout units between the glyphs and the line
    static constexpr float kOverhang = 4.0f; // on each side of the words
    engine::Ref<engine::ui::Text> text;
    static auto References() { return std::tuple(&TextUnderline::text); }
    void LateUpdate() override;
};

// Marks `object` as a screen of its own: its showing and hiding are traced.
void TraceAsScreen(engine::GameObject& object);

} // namespace scenes::widgets
