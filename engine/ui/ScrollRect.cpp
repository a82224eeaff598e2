/*
 * Scrolls content by drag, glide and spring, and keeps scrollbars in step. OnDrag places the
 * content from the pointer, while LateUpdate measures the drag's speed and, once dragging_ is
 * false, moves the content on. Both measure with ComputeBounds and Offset in screen pixels, divide
 * by the content's parent scale to get layout units, and write through SetContentPosition. A
 * scrollbar's change event comes in through SetNormalizedOn, and UpdateScrollbars sends the
 * position the other way without raising that event.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

constexpr float kEpsilon = 0.001f; // pixels

bool Reversed(ScrollbarDirection d) { return d == ScrollbarDirection::RightToLeft || d == ScrollbarDirection::TopToBottom; }
int AxisOf(ScrollbarDirection d) {
    return d == ScrollbarDirection::LeftToRight || d == ScrollbarDirection::RightToLeft ? 0 : 1;
}

// How far content dragged `overStretch` pixels past its end appears to move: less and less.
float RubberDelta(float overStretch, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    // k stays below 1, so the result never reaches viewSize. In a view of 100 px, a pull of 100 px
    // gives k = 1 - 1 / 1.55, about 0.355, so the content shows 35.5 px past its end.
    const float k = 1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f);
    return k * viewSize * (overStretch < 0.0f ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1, so a long frame does not make the spring
    // blow up.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    if ((target - current > 0.0f) == (output > target)) { // overshot
        output = target;
        velocity = 0.0f;
    }
    return output;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Scrollbar

void Scrollbar::SetValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    onValueChanged.Raise(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    value_ = std::clamp(v, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::SetSize(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect.Get();
    if (!handle) return;
    const int axis = AxisOf(direction);
    // The handle's start travels only over the part of the track it does not cover. With value
    // 0.25 and size 0.2 it spans 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    const float start = (Reversed(direction) ? 1.0f - value_ : value_) * (1.0f - size_);
    handle->anchorMin[axis] = start;
    handle->anchorMax[axis] = start + size_;
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEventData&) { dragStartValue_ = value_; }

void Scrollbar::OnDrag(PointerEventData& data) {
    if (!IsInteractable()) return;
    RectTransform* handle = handleRect.Get();
    Transform* parent = handle ? handle->transform().parent() : nullptr;
    RectTransform* area = parent ? parent->gameObject().GetComponent<RectTransform>() : GetComponent<RectTransform>();
    if (!area) return;
    const int axis = AxisOf(direction);
    // The handle's travel in pixels: a 400 px track with size 0.25 leaves 300, so 150 px of
    // movement changes the value by 0.5. At size 1 no travel is left to divide by.
    const float track = area->screenRect().size()[axis] * (1.0f - size_);
    if (track <= 0.0f) return;
    float moved = (data.position - data.pressPosition)[axis] / track;
    if (Reversed(direction)) moved = -moved;
    // Counted from the press and not added up per frame, so a pointer that overshot an end must
    // come back to it before the handle moves again.
    SetValue(dragStartValue_ + moved);
}

void Scrollbar::LateUpdate() { UpdateVisuals(); }

// ---------------------------------------------------------------------------------------------
// Scroll view

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

ScrollRect::Bounds ScrollRect::ComputeBounds() const {
    Bounds b;
    RectTransform* c = content.Get();
    RectTransform* v = ViewRect();
    if (!c || !v) return b;
    b.view = v->screenRect();
    Rect r = c->screenRect();
    // The content's anchored position is in its parent's units, so the parent's scale converts it,
    // not the content's own.
    b.scale = c->parentScale();
    if (b.scale.x == 0.0f || b.scale.y == 0.0f) return b;
    // Content smaller than the view behaves as if it filled it, growing about its pivot.
    if (r.width < b.view.width) {
        // In a 400 px view, 100 px content with pivot 0.5 gains 150 px on each side; with pivot 0
        // it gains 300 px on the right.
        r.x -= (b.view.width - r.width) * c->pivot.x;
        r.width = b.view.width;
    }
    if (r.height < b.view.height) {
        r.y -= (b.view.height - r.height) * c->pivot.y;
        r.height = b.view.height;
    }
    b.content = r;
    b.valid = true;
    return b;
}

glm::vec2 ScrollRect::Offset(const Bounds& b, glm::vec2 delta) const {
    glm::vec2 offset{0.0f};
    if (movementType == MovementType::Unrestricted) return offset;
    const bool axes[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        const float lo = b.content.min()[a] + delta[a];
        const float hi = b.content.max()[a] + delta[a];
        // A gap at the low end gives a negative offset, one at the high end a positive one. With
        // the view from 0 to 400 and the content from 0 to 1000, a delta of 30 gives -30.
        if (lo > b.view.min()[a] + kEpsilon) offset[a] = b.view.min()[a] - lo;
        else if (hi < b.view.max()[a] - kEpsilon) offset[a] = b.view.max()[a] - hi;
    }
    return offset;
}

float ScrollRect::NormalizedOn(int axis) const {
    const Bounds b = ComputeBounds();
    if (!b.valid) return 0.0f;
    const float hidden = b.content.size()[axis] - b.view.size()[axis];
    if (hidden <= kEpsilon) return b.view.min()[axis] > b.content.min()[axis] + kEpsilon ? 1.0f : 0.0f;
    // Content from -150 to 850 behind a view from 0 to 400 hides 600, so the position is 150 / 600
    // = 0.25. Content pulled past an end gives a result outside 0 to 1.
    return (b.view.min()[axis] - b.content.min()[axis]) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return NormalizedOn(0); }
float ScrollRect::verticalNormalizedPosition() const { return NormalizedOn(1); }

void ScrollRect::SetNormalizedOn(int axis, float value) {
    const Bounds b = ComputeBounds();
    RectTransform* c = content.Get();
    if (!b.valid || !c) return;
    const float hidden = b.content.size()[axis] - b.view.size()[axis];
    // The inverse of NormalizedOn. The value is not clamped, so one outside 0 to 1 places the
    // content past an end.
    const float wantedMin = b.view.min()[axis] - value * hidden;
    const float move = wantedMin - b.content.min()[axis];
    if (std::abs(move) < kEpsilon) return;
    glm::vec2 position = c->currentAnchoredPosition();
    position[axis] += move / b.scale[axis];
    SetContentPosition(position);
    velocity_[axis] = 0.0f;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
    SetNormalizedOn(0, position.x);
    SetNormalizedOn(1, position.y);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedOn(0, value); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedOn(1, value); }

void ScrollRect::SetContentPosition(glm::vec2 anchored) {
    RectTransform* c = content.Get();
    if (!c) return;
    const glm::vec2 now = c->currentAnchoredPosition();
    if (!horizontal) anchored.x = now.x;
    if (!vertical) anchored.y = now.y;
    if (anchored != now) c->SetAnchoredPosition(anchored);
}

// Runs at the press itself, so touching gliding content stops it even when no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = glm::vec2(0.0f); }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* c = content.Get();
    if (!c || !isActiveAndEnabled()) return;
    // From where the finger went down, so the content stays under it once the drag begins.
    pointerStart_ = data.pressPosition;
    contentStart_ = c->currentAnchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* c = content.Get();
    if (!dragging_ || !c) return;
    const Bounds b = ComputeBounds();
    if (!b.valid) return;
    const glm::vec2 current = c->currentAnchoredPosition();
    // Derived from the drag's start and not from the last frame, because the current position
    // already contains the rubber resistance, which would otherwise be applied again and again.
    glm::vec2 position = contentStart_ + (data.position - pointerStart_) / b.scale;
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;

    const glm::vec2 offset = Offset(b, (position - current) * b.scale);
    position += offset / b.scale;
    if (movementType == MovementType::Elastic) {
        for (int a = 0; a < 2; ++a) {
            // The position is at the end by now and the offset points back inside, so subtracting
            // lets the content stick out by the reduced amount: 100 px past the end of a 400 px
            // view shows as about 48.
            if (offset[a] != 0.0f) position[a] -= RubberDelta(offset[a], b.view.size()[a]) / b.scale[a];
        }
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnEnable() {
    // Lies outside 0 to 1, so the first position within that range is reported after enabling.
    lastReported_ = glm::vec2(-1.0f);
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    // The subscriptions capture this component, so they are dropped here; the next
    // UpdateScrollbars makes them again.
    Unlink(horizontalLink_);
    Unlink(verticalLink_);
    dragging_ = false;
    velocity_ = glm::vec2(0.0f);
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    Canvas::UpdateCanvasesAfterUpdate();
    const Bounds b = ComputeBounds();
    if (!b.valid) return;
    const float dt = Time::unscaledDeltaTime();
    const glm::vec2 current = c->currentAnchoredPosition();

    const glm::vec2 offset = Offset(b, glm::vec2(0.0f));
    if (!dragging_ && dt > 0.0f && (offset != glm::vec2(0.0f) || velocity_ != glm::vec2(0.0f))) {
        glm::vec2 position = current;
        const bool axes[2] = {horizontal, vertical};
        for (int a = 0; a < 2; ++a) {
            if (!axes[a]) {
                velocity_[a] = 0.0f;
                continue;
            }
            if (movementType == MovementType::Elastic && offset[a] != 0.0f) {
                const float target = position[a] + offset[a] / b.scale[a];
                // Within a tenth of a pixel the content snaps to its end, which finishes the
                // spring's ever slower approach.
                if (std::abs(offset[a]) < 0.1f) {
                    position[a] = target;
                    velocity_[a] = 0.0f;
                    continue;
                }
                float speed = velocity_[a];
                position[a] = SmoothDamp(position[a], target, speed, elasticity, dt);
                velocity_[a] = std::abs(speed) < 1.0f ? 0.0f : speed;
            } else if (inertia) {
                // Raising to the power of dt makes the loss independent of the frame rate: at
                // 0.135, a speed of 1000 falls to 135 after one second and to about 367 after half
                // of one.
                velocity_[a] *= std::pow(decelerationRate, dt);
                if (std::abs(velocity_[a]) < 1.0f) velocity_[a] = 0.0f;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The bounds were measured before this move, so the planned movement goes in as the
            // delta.
            const glm::vec2 back = Offset(b, (position - current) * b.scale);
            for (int a = 0; a < 2; ++a) {
                if (back[a] == 0.0f) continue;
                position[a] += back[a] / b.scale[a];
                velocity_[a] = 0.0f; // stopped by the end
            }
        }
        SetContentPosition(position);
    }
    if (dragging_ && inertia && dt > 0.0f) {
        const glm::vec2 dragVelocity = (c->currentAnchoredPosition() - previousPosition_) / dt;
        // Blends the speed over several frames, so a single uneven frame before the release does
        // not decide the glide. At dt = 1/60 a sixth of the difference is taken, from 0.1 s up all
        // of it.
        velocity_ += (dragVelocity - velocity_) * std::min(1.0f, dt * 10.0f);
    }
    // Kept up outside drags too, so a new drag's first speed is measured from a recent position.
    previousPosition_ = c->currentAnchoredPosition();

    UpdateScrollbars();
    const glm::vec2 position = normalizedPosition();
    if (position != lastReported_) {
        lastReported_ = position;
        onValueChanged.Raise(position);
    }
}

void ScrollRect::Link(BarLink& link, Scrollbar* bar, int axis) {
    // UpdateScrollbars calls this each frame, so an unchanged bar must return here instead of
    // subscribing again.
    if (link.bar == bar && (link.id != 0 || !bar)) return;
    Unlink(link);
    if (!bar) return;
    link.bar = Ref<Scrollbar>(bar);
    link.id = bar->onValueChanged.Subscribe([this, axis](float value) {
        if (!updatingBars_) SetNormalizedOn(axis, value);
    });
}

void ScrollRect::Unlink(BarLink& link) {
    if (Scrollbar* bar = link.bar.Get(); bar && link.id) bar->onValueChanged.Unsubscribe(link.id);
    link.bar.Reset();
    link.id = 0;
}

void ScrollRect::UpdateScrollbars() {
    Link(horizontalLink_, horizontalScrollbar.Get(), 0);
    Link(verticalLink_, verticalScrollbar.Get(), 1);
    const Bounds b = ComputeBounds();
    if (!b.valid) return;
    const glm::vec2 offset = Offset(b, glm::vec2(0.0f));
    // While this is set, the handlers subscribed in Link ignore bar changes, so the bars cannot
    // move the content they are following.
    updatingBars_ = true;
    Scrollbar* bars[2] = {horizontalScrollbar.Get(), verticalScrollbar.Get()};
    for (int a = 0; a < 2; ++a) {
        Scrollbar* bar = bars[a];
        if (!bar) continue;
        const float contentSize = b.content.size()[a];
        // Pulling past an end shrinks the handle: with a 400 px view and 1000 px of content, 100
        // px past the end gives 0.3 instead of 0.4.
        bar->SetSize(contentSize > 0.0f ? (b.view.size()[a] - std::abs(offset[a])) / contentSize : 1.0f);
        bar->SetValueWithoutNotify(NormalizedOn(a));
    }
    updatingBars_ = false;
}

} // namespace engine::ui
