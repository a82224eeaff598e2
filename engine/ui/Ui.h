#pragma once
// Retained UI controls as scene components. Each keeps the state a player sees (text, image,
// value, whether it can be pressed); "shown" is the object being active. They sit on objects
// with a RectTransform under a Canvas: the canvas lays them out, the EventSystem routes the
// pointer to them (before the frame's Update) and BuildDrawList turns them into quads for the
// renderer. Tests and headless runs read their state directly.
//
// Lifecycle: no control needs Start. A selectable shows its state (pressed, disabled) on its
// target graphic when it is pressed or released, and at each canvas update that reaches it in
// view (the canvas knows the groups above it on its way down), so a button out of view or under
// an inactive branch costs nothing per frame. Sliders, toggles and scrollbars place their fill,
// handle and check mark in LateUpdate. A value set by code is reported to onValueChanged like one set by the
// player (the ...WithoutNotify setters excepted). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

class RectTransform;

// A named image, optionally backed by a texture the renderer owns: the part `uv` of it
// (u0, v0 at the bottom-left, u1, v1 at the top-right), `size` pixels, with `border` pixels
// (left, bottom, right, top) that a sliced image keeps unstretched.
struct Sprite {
    std::string name;
    std::shared_ptr<void> texture;
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    glm::vec2 size{0.0f};
    glm::vec4 border{0.0f};
};
using SpriteRef = std::shared_ptr<const Sprite>;
SpriteRef MakeSprite(std::string name);

// A text in its element's rectangle. Sizes are layout units; the glyphs are rasterised at the
// size they take on screen.
class Text : public Cloneable<Text, Graphic> {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 48.0f;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true; // break lines wider than the rectangle
    bool truncate = false; // drop lines that don't fit below
    // A one-line label: a line wider than the rectangle ends in "…" within it. Like
    // clipToRect, nothing of the text shows outside the rectangle.
    bool ellipsis = false;
    // Above 0: a line wider than the rectangle first shrinks, down to this size, to fit it
    // (a balance that grows by digits stays whole in its counter).
    float minFontSize = 0.0f;
    bool clipToRect = false; // glyphs are cut to the rectangle
    float lineSpacing = 1.0f;

    void Populate(QuadBuilder& out, const GraphicPlacement& placement) override;

    // The layout as last drawn (pixels, relative to the rectangle's bottom-left corner).
    const std::vector<GlyphQuad>& glyphQuads() const { return quads_; }
    int lineCount() const { return layout_.lineCount; }

private:
    struct LayoutKey {
        std::uint64_t generation = 0;
        int pixelSize = 0;
        int minPixelSize = 0;
        TextSettings settings;
        glm::vec2 rectSize{0.0f};
        bool operator==(const LayoutKey& o) const {
            return generation == o.generation && pixelSize == o.pixelSize && minPixelSize == o.minPixelSize &&
                   rectSize == o.rectSize &&
                   settings.style == o.settings.style && settings.alignment == o.settings.alignment &&
                   settings.wrap == o.settings.wrap && settings.truncate == o.settings.truncate &&
                   settings.ellipsis == o.settings.ellipsis &&
                   settings.lineSpacing == o.settings.lineSpacing;
        }
    };
    LayoutKey key_;
    std::string laidOutText_;
    std::vector<GlyphQuad> quads_;
    TextLayoutResult layout_;
    bool laidOut_ = false;
};

enum class ImageType {
    Simple,
    Sliced,
    Filled
};
enum class FillMethod {
    Horizontal,
    Vertical
};

class Image : public Cloneable<Image, Graphic> {
public:
    SpriteRef sprite;
    float fillAmount = 1.0f;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0; // 0: from the left (bottom), 1: from the right (top)
    bool preserveAspect = false; // a simple image keeps its sprite's proportions
    bool fillCenter = true; // a sliced image draws its middle
    float pixelsPerUnitMultiplier = 1.0f; // sprite pixels per layout unit of a sliced border

    void Populate(QuadBuilder& out, const GraphicPlacement& placement) override;
};

class RawImage : public Cloneable<RawImage, Graphic> {
public:
    std::shared_ptr<void> texture;
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f}; // x, y, width, height of the texture shown

    void Populate(QuadBuilder& out, const GraphicPlacement& placement) override;
};

enum class Transition {
    None,
    ColorTint
};

struct ColorBlock {
    glm::vec4 normalColor{1.0f};
    glm::vec4 pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    glm::vec4 disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
};

// A control the player can press. Shows its state by tinting its target graphic.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic; // none: the graphic on the control's own object
    static auto References() { return std::tuple(&Selectable::targetGraphic); }

    // Interactable, enabled, active, and no canvas group above forbids it.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnDisable() override;

    // Tints the target graphic for the current state; `groupsAllow` is false when a canvas
    // group above forbids interaction. Called by the canvas update for controls in view.
    void ShowState(bool groupsAllow);

protected:
    Graphic* TargetGraphic() const;

private:
    bool pressed_ = false;
};

class Button : public Cloneable<Button, Selectable>, public IPointerClickHandler {
public:
    Event<> onClick;
    // A press released over the button: what the input layer calls.
    void Click();
    void OnPointerClick(PointerEventData& data) override;
};

enum class SliderDirection {
    LeftToRight,
    RightToLeft,
    BottomToTop,
    TopToBottom
};

// A value in a range, dragged by its handle or set by pressing its track. The fill and the
// handle follow the value through their anchors, inside their parents' rectangles.
class Slider : public Cloneable<Slider, Selectable>, public IDragHandler, public IInitializePotentialDragHandler {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    static auto References() {
        return std::tuple_cat(Selectable::References(), std::tuple(&Slider::fillRect, &Slider::handleRect));
    }

    float value() const { return value_; }
    float normalizedValue() const;
    void SetValue(float v); // clamps, rounds for whole numbers, raises on change
    void SetValueWithoutNotify(float v);
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void LateUpdate() override;

private:
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateDrag(glm::vec2 pointer);
    float value_ = 0.0f;
    glm::vec2 grabOffset_{0.0f};
};

// An on/off switch with a label; the check mark graphic is drawn while it is on.
class Toggle : public Cloneable<Toggle, Selectable>, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic; // the check mark
    Ref<Text> label;
    static auto References() {
        return std::tuple_cat(Selectable::References(), std::tuple(&Toggle::graphic, &Toggle::label));
    }

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(PointerEventData& data) override;
    void LateUpdate() override;

private:
    void UpdateGraphic();
    bool isOn_ = false;
};

} // namespace engine::ui
