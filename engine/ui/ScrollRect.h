#pragma once
// A scroll view: its content (usually taller or wider than the viewport that shows it) moves
// with the player's drag, glides on after the release and slows down (inertia), and at its
// ends either springs back (Elastic), stops dead (Clamped) or goes on (Unrestricted). The
// normalised position runs from 0 to 1 along each axis: 0 shows the content's left (bottom)
// end, 1 its right (top) end. Scrollbars follow the position and can drag it.
//
// Lifecycle: the drag handlers run during the pointer routing at the start of the frame;
// LateUpdate (after the frame's Update, with the layout brought up to date) moves the content
// on by its velocity, brings it back inside its ends, updates the scrollbars and raises
// onValueChanged when the position changed. Components beside the scroll view that implement
// the drag handlers (IBeginDragHandler, IDragHandler, IEndDragHandler) hear the same drags.
// Main thread only.
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Ui.h"

namespace engine::ui {

class RectTransform;

enum class ScrollbarDirection {
    LeftToRight,
    RightToLeft,
    BottomToTop,
    TopToBottom
};

// A handle sliding in its parent's rectangle: `size` is the handle's share of the track,
// `value` its position (0 to 1).
class Scrollbar : public Cloneable<Scrollbar, Selectable>, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    Ref<RectTransform> handleRect;
    static auto References() { return std::tuple_cat(Selectable::References(), std::tuple(&Scrollbar::handleRect)); }
    ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
    Event<float> onValueChanged;

    float value() const { return value_; }
    float size() const { return size_; }
    void SetValue(float v); // raises onValueChanged on a change
    void SetValueWithoutNotify(float v);
    void SetSize(float s);

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void LateUpdate() override;

private:
    void UpdateVisuals();
    float value_ = 0.0f;
    float size_ = 0.2f;
    float dragStartValue_ = 0.0f;
};

enum class MovementType {
    Unrestricted,
    Elastic,
    Clamped
};

class ScrollRect : public Cloneable<ScrollRect>, public IInitializePotentialDragHandler, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // none: the scroll view's own rect
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f; // seconds a spring-back takes, roughly
    bool inertia = true;
    float decelerationRate = 0.135f; // share of the velocity left after one second
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    Event<glm::vec2> onValueChanged; // the normalised position
    static auto References() {
        return std::tuple(&ScrollRect::content, &ScrollRect::viewport, &ScrollRect::horizontalScrollbar,
                          &ScrollRect::verticalScrollbar);
    }

    glm::vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 position);
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);
    glm::vec2 velocity() const { return velocity_; } // layout units per second
    void SetVelocity(glm::vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = glm::vec2(0.0f); }
    bool isDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Rect view; // pixels
        Rect content; // pixels, at least as large as the view
        glm::vec2 scale{1.0f}; // pixels per unit of the content's anchored position
        bool valid = false;
    };
    // A subscription that a copy does not inherit.
    struct BarLink {
        Ref<Scrollbar> bar;
        SubscriptionId id = 0;
        BarLink() = default;
        BarLink(const BarLink&) {}
        BarLink& operator=(const BarLink&) { return *this; }
    };

    RectTransform* ViewRect() const;
    Bounds ComputeBounds() const;
    // How far (pixels) the content must move to be inside its ends after moving by `delta`.
    glm::vec2 Offset(const Bounds& b, glm::vec2 delta) const;
    float NormalizedOn(int axis) const;
    void SetNormalizedOn(int axis, float value);
    void SetContentPosition(glm::vec2 anchored);
    void UpdateScrollbars();
    void Link(BarLink& link, Scrollbar* bar, int axis);
    void Unlink(BarLink& link);

    glm::vec2 velocity_{0.0f};
    bool dragging_ = false;
    glm::vec2 pointerStart_{0.0f};
    glm::vec2 contentStart_{0.0f};
    glm::vec2 previousPosition_{0.0f};
    glm::vec2 lastReported_{-1.0f};
    bool updatingBars_ = false;
    BarLink horizontalLink_;
    BarLink verticalLink_;
};

} // namespace engine::ui
