/*
 * Implements the controls in two halves: graphics that turn their state into quads when Populate
 * is called, and selectables that turn pointer events into state. Text keeps its last layout and
 * redoes it only when an input changed, while the image classes work out their quads on every
 * call. Pointer handlers check that interaction is allowed, then go through the same setters that
 * code uses, which update the visuals before raising an event. Slider and Toggle also reapply
 * their visuals in LateUpdate, so state written around the setters still reaches the screen.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// The sprite starts without a texture, and an Image draws such a sprite as a plain coloured quad.
SpriteRef MakeSprite(std::string name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    return sprite;
}

// ---------------------------------------------------------------------------------------------
// Graphics

void Text::Populate(QuadBuilder& out, const GraphicPlacement& placement) {
    IGlyphSource* glyphs = out.glyphs();
    if (!glyphs || !glyphs->Ready() || text.empty()) return;
    const int px = static_cast<int>(std::lround(fontSize * placement.scale.y));
    if (px < 1) return;

    // Everything the layout depends on, apart from the text itself, goes into the key. The
    // generation belongs there because the cached quads hold atlas rectangles obtained from the
    // glyph source.
    LayoutKey key;
    key.generation = glyphs->Generation();
    key.pixelSize = px;
    key.settings.pixelSize = px;
    key.settings.style = bold ? FontStyle::Bold : FontStyle::Regular;
    key.settings.alignment = alignment;
    key.settings.wrap = wrap;
    key.settings.truncate = truncate;
    key.settings.ellipsis = ellipsis;
    key.settings.lineSpacing = lineSpacing;
    key.rectSize = placement.rect.size();
    // 0 switches shrinking off; a positive minimum stays at least 1 pixel however small the scale.
    key.minPixelSize = minFontSize > 0.0f ? std::max(1, static_cast<int>(std::lround(minFontSize * placement.scale.y))) : 0;
    if (!laidOut_ || !(key == key_) || laidOutText_ != text) {
        // A copy, so that a shrunken size doesn't end up in the key, which must hold the requested
        // size to match on the next call.
        TextSettings settings = key.settings;
        if (key.minPixelSize > 0 && key.minPixelSize < px && key.rectSize.x > 0.0f) {
            // Measured on one unbroken line at the full size, then shrunk in proportion.
            TextSettings probe = settings;
            probe.wrap = false;
            probe.ellipsis = false;
            probe.truncate = false;
            // The quads of this probe are thrown away: the layout below refills quads_. Forced
            // breaks still apply, so the width is that of the widest line.
            const float width = LayoutText(glyphs, text, probe, {1.0e6f, key.rectSize.y}, quads_).extent.x;
            if (width > key.rectSize.x) {
                // At 48 pixels, a text 300 wide in a 200 wide rectangle gets floor(48 * 200 / 300)
                // = 32. If the minimum is larger, it wins, and wrapping or the ellipsis deals with
                // the rest.
                const int fitted = static_cast<int>(std::floor(static_cast<float>(px) * key.rectSize.x / width));
                settings.pixelSize = std::max(key.minPixelSize, fitted);
            }
        }
        layout_ = LayoutText(glyphs, text, settings, key.rectSize, quads_);
        key_ = key;
        laidOutText_ = text; // reuses the string's capacity
        laidOut_ = true;
    }

    // Taken on every call and kept out of the key, so a change of tint needs no new layout.
    const glm::vec4 c = DrawColor(placement);
    // Whole pixels, so that glyphs land on the pixel grid they were rasterised for.
    const glm::vec2 origin{std::round(placement.rect.x), std::round(placement.rect.y)};
    // Saved to be put back after the loop; otherwise this text's clip would also cut the graphics
    // added later.
    const Rect maskClip = out.clip();
    if (ellipsis || clipToRect) out.SetClip(maskClip.Intersect(placement.rect));
    for (const GlyphQuad& q : quads_) {
        const Rect r{origin.x + q.position.x, origin.y + q.position.y, q.size.x, q.size.y};
        // The v values are swapped because atlas rows run downwards while quads run upwards:
        // atlasRect (10, 20, 8, 12) gives (10, 32, 18, 20), in atlas pixels.
        const glm::vec4 uv{static_cast<float>(q.atlasRect.x), static_cast<float>(q.atlasRect.y + q.atlasRect.w),
                           static_cast<float>(q.atlasRect.x + q.atlasRect.z), static_cast<float>(q.atlasRect.y)};
        out.Add(r, uv, c, QuadTexture::GlyphAtlas, nullptr);
    }
    out.SetClip(maskClip);
}

void Image::Populate(QuadBuilder& out, const GraphicPlacement& placement) {
    const glm::vec4 c = DrawColor(placement);
    const void* texture = sprite && sprite->texture ? sprite->texture.get() : nullptr;
    const QuadTexture kind = texture ? QuadTexture::Texture : QuadTexture::None;
    glm::vec4 uv = sprite ? sprite->uv : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    Rect r = placement.rect;

    switch (type) {
    case ImageType::Simple:
        // Fits the sprite inside the rectangle and centres it. A 200 x 100 sprite in a 300 x 100
        // rectangle becomes 200 wide and moves right by 50. The height check protects the
        // division.
        if (preserveAspect && sprite && sprite->size.x > 0.0f && sprite->size.y > 0.0f && r.height > 0.0f) {
            const float spriteAspect = sprite->size.x / sprite->size.y;
            if (r.width / r.height > spriteAspect) {
                const float w = r.height * spriteAspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / spriteAspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
        out.Add(r, uv, c, kind, texture);
        return;

    case ImageType::Filled: {
        const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
        if (fill <= 0.0f) return;
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        float* pos = axis == 0 ? &r.x : &r.y;
        float* len = axis == 0 ? &r.width : &r.height;
        const float uvLen = uv[axis + 2] - uv[axis];
        // Rectangle and uv are cut by the same fraction, so the image is uncovered rather than
        // squeezed. With fill 0.25 from the right, a width of 200 at x = 0 becomes 50 at x = 150,
        // and u runs from 0.75 to 1. The position must move before the length shrinks.
        if (fillOrigin == 0) {
            uv[axis + 2] = uv[axis] + uvLen * fill;
        } else {
            *pos += *len * (1.0f - fill);
            uv[axis] = uv[axis + 2] - uvLen * fill;
        }
        *len *= fill;
        out.Add(r, uv, c, kind, texture);
        return;
    }

    case ImageType::Sliced: {
        // Without a border there is nothing to keep unstretched, so one quad does, whatever
        // fillCenter says. The size check also guards the divisions by sprite size below.
        if (!sprite || sprite->size.x <= 0.0f || sprite->size.y <= 0.0f || sprite->border == glm::vec4(0.0f)) {
            out.Add(r, uv, c, kind, texture);
            return;
        }
        const float perUnit = pixelsPerUnitMultiplier > 0.0f ? pixelsPerUnitMultiplier : 1.0f;
        // Borders in screen pixels: left, bottom, right, top.
        glm::vec4 b = sprite->border / perUnit;
        b.x *= placement.scale.x, b.z *= placement.scale.x;
        b.y *= placement.scale.y, b.w *= placement.scale.y;
        // A rectangle narrower than its borders squeezes them.
        if (b.x + b.z > r.width && b.x + b.z > 0.0f) {
            const float k = r.width / (b.x + b.z);
            b.x *= k, b.z *= k;
        }
        if (b.y + b.w > r.height && b.y + b.w > 0.0f) {
            const float k = r.height / (b.y + b.w);
            b.y *= k, b.w *= k;
        }
        const glm::vec2 uvSize{uv.z - uv.x, uv.w - uv.y};
        // Taken from the sprite's own border, not the squeezed one, so a squeezed corner still
        // shows its whole artwork. A border of 16 in a 64 pixel sprite whose u runs from 0.5 to 1
        // takes 0.125.
        const glm::vec4 ub{sprite->border.x / sprite->size.x * uvSize.x, sprite->border.y / sprite->size.y * uvSize.y,
                           sprite->border.z / sprite->size.x * uvSize.x, sprite->border.w / sprite->size.y * uvSize.y};
        const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
        const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
        const float us[4] = {uv.x, uv.x + ub.x, uv.z - ub.z, uv.z};
        const float vs[4] = {uv.y, uv.y + ub.y, uv.w - ub.w, uv.w};
        // Row 0 is the bottom and column 0 the left; each cell spans two neighbouring grid lines
        // in both position and uv.
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (row == 1 && col == 1 && !fillCenter) continue;
                const Rect cell = Rect::MinMax({xs[col], ys[row]}, {xs[col + 1], ys[row + 1]});
                out.Add(cell, {us[col], vs[row], us[col + 1], vs[row + 1]}, c, kind, texture);
            }
        }
        return;
    }
    }
}

void RawImage::Populate(QuadBuilder& out, const GraphicPlacement& placement) {
    // Turns position and size into the two corners that Add is given.
    const glm::vec4 uv{uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w};
    out.Add(placement.rect, uv, DrawColor(placement), texture ? QuadTexture::Texture : QuadTexture::None, texture.get());
}

// ---------------------------------------------------------------------------------------------
// Selectable

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

// May return null when neither a target nor a graphic on the object exists, so callers check.
Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

// A press or a release shows at once: the canvas update of the frame ran before the pointer.
void Selectable::OnPointerDown(PointerEventData&) {
    // Asked once and used for both the press and the tint. A refused press still calls ShowState,
    // which then shows the disabled colour.
    const bool groupsAllow = CanvasGroup::AllowsInteraction(gameObject());
    if (interactable && isActiveAndEnabled() && groupsAllow) pressed_ = true;
    ShowState(groupsAllow);
}

void Selectable::OnPointerUp(PointerEventData&) {
    // Cleared without asking whether the control is interactable, so one that was disabled during
    // the press doesn't stay pressed.
    pressed_ = false;
    ShowState(CanvasGroup::AllowsInteraction(gameObject()));
}

void Selectable::ShowState(bool groupsAllow) {
    if (transition != Transition::ColorTint) return;
    Graphic* target = TargetGraphic();
    if (!target) return;
    // Disabled takes precedence over pressed.
    if (!(interactable && isActiveAndEnabled() && groupsAllow)) target->SetTint(colors.disabledColor);
    else if (pressed_) target->SetTint(colors.pressedColor);
    else target->SetTint(colors.normalColor);
}

void Selectable::OnDisable() {
    pressed_ = false;
    if (transition != Transition::ColorTint) return;
    // Sets the normal colour directly, since ShowState picks the disabled one whenever
    // isActiveAndEnabled() is false.
    if (Graphic* target = TargetGraphic()) target->SetTint(colors.normalColor);
}

void Button::Click() {
    if (IsInteractable()) onClick.Raise();
}

void Button::OnPointerClick(PointerEventData&) { Click(); }

// ---------------------------------------------------------------------------------------------
// Slider

float Slider::Clamp(float v) const {
    // The bounds are ordered first because std::clamp requires low <= high, and a slider may have
    // minValue above maxValue.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

// An empty range reads as 0 instead of dividing by zero. An inverted one works: from 10 to 0, the
// value 4 gives -6 / -10 = 0.6.
float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValue(float v) {
    const float next = Clamp(v);
    // Compared after clamping, so dragging on past the end of the track raises nothing more. Value
    // and visuals are set before the event, so listeners see the new state.
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    UpdateVisuals();
}

// Goes through SetValue, so rounding and the event apply: 0.25 of 0 to 10 is 2.5, which becomes 3
// for whole numbers.
void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::UpdateVisuals() {
    // Clamped again because the public range can change after the value was stored.
    const float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    if (RectTransform* fill = fillRect.Get()) {
        // Reversed with t = 0.3, the fill spans 0.7 to 1 and the handle sits at 0.7. Anchors on
        // the other axis are left alone.
        fill->anchorMin[axis] = reversed ? 1.0f - t : 0.0f;
        fill->anchorMax[axis] = reversed ? 1.0f : t;
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->anchorMin[axis] = handle->anchorMax[axis] = reversed ? 1.0f - t : t;
    }
}

void Slider::UpdateDrag(glm::vec2 pointer) {
    // The handle moves inside its parent; without a handle the fill's parent, else the slider.
    RectTransform* area = nullptr;
    for (RectTransform* part : {handleRect.Get(), fillRect.Get()}) {
        // The first part whose parent has a RectTransform wins, so the fill is tried if the handle
        // yields no area.
        if (!part || area) continue;
        if (Transform* parent = part->transform().parent()) area = parent->gameObject().GetComponent<RectTransform>();
    }
    if (!area) area = GetComponent<RectTransform>();
    if (!area) return;
    const Rect r = area->screenRect();
    const int axis = (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    const float length = axis == 0 ? r.width : r.height;
    if (length <= 0.0f) return;
    // For an area starting at 100 with length 200, a pointer at 160 and a grab offset of 10 give
    // 0.25. Reversed directions mirror it, matching UpdateVisuals.
    float t = (pointer[axis] - grabOffset_[axis] - r.min()[axis]) / length;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable()) return;
    // Reset first, so a press on the track doesn't inherit the offset of an earlier grab.
    grabOffset_ = glm::vec2(0.0f);
    // Grabbing the handle keeps it under the finger; pressing the track jumps there.
    if (RectTransform* handle = handleRect.Get(); handle && handle->screenRect().Contains(data.position)) {
        grabOffset_ = data.position - handle->screenRect().center();
    } else {
        UpdateDrag(data.position);
    }
}

void Slider::OnDrag(PointerEventData& data) {
    // Checked on every drag event, so a slider disabled halfway stops following the pointer.
    if (IsInteractable()) UpdateDrag(data.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::LateUpdate() { UpdateVisuals(); }

// ---------------------------------------------------------------------------------------------
// Toggle

void Toggle::SetIsOn(bool on) {
    // Setting the current state again raises no event.
    if (on == isOn_) return;
    isOn_ = on;
    UpdateGraphic();
    onValueChanged.Raise(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    UpdateGraphic();
}

void Toggle::UpdateGraphic() {
    // Calls SetEnabled only on a difference, as this runs every LateUpdate.
    if (Graphic* mark = graphic.Get(); mark && mark->enabled() != isOn_) mark->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
    // Uses the notifying setter, so a click reaches onValueChanged.
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::LateUpdate() { UpdateGraphic(); }

} // namespace engine::ui
