#pragma once
// The placement of a UI element inside its parent's rectangle: two anchors (fractions of the
// parent's rectangle), a pivot (fraction of its own), the pivot's offset from the anchors and
// how much bigger than the anchors' span it is. All in layout units of the canvas it is on.
//
//   anchorMin = anchorMax: a fixed-size element pinned to one point of its parent;
//   anchorMin.x = 0, anchorMax.x = 1: stretches across its parent's width, sizeDelta.x
//   then being the width added to (negative: taken from) the parent's.
//
// Lifecycle: plain data, read by Canvas::ForceUpdateCanvases (every frame, and whenever the
// game asks), which also writes the object's Transform: its local position becomes the pivot's
// place in the parent, so the Transform and the rect agree. Moving the Transform's local
// position moves the anchored position to match at the next update. The rect queries return
// the results of the latest update (a change of anchoredPosition since then is taken into
// account; any other change needs Canvas::ForceUpdateCanvases()). An element that the latest
// update did not reach while it reached its parent (a card out of a list's view, what lies
// below it) keeps what it was last placed at, and its rect queries work out where that update
// would have put it from its parent's; its Transform stays where it was last placed. Main
// thread only.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Geometry.h"

namespace engine {
class Transform;
}

namespace engine::ui {

class Canvas;

class RectTransform : public Cloneable<RectTransform> {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};

    // A new object under `parent` with a RectTransform, ready to be placed.
    static RectTransform& Create(std::string name, Transform& parent);

    void SetAnchors(glm::vec2 min, glm::vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Anchors at the parent's corners, edges `inset` inside them (left, right, top, bottom).
    void Stretch(const RectOffset& inset = {});
    // A fixed size pinned to one point of the parent (anchors and pivot both at `point`).
    void Pin(glm::vec2 point, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f));

    // The anchored position now, counting a move of the Transform since the latest update.
    glm::vec2 currentAnchoredPosition() const { return CurrentAnchored(); }
    // Sets the anchored position and moves the Transform along at once.
    void SetAnchoredPosition(glm::vec2 position);

    // The lower-left and upper-right corners' offsets from their anchors.
    glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot); }
    void SetOffsetMin(glm::vec2 value);
    void SetOffsetMax(glm::vec2 value);

    // The rect in its own space, the pivot at the origin, layout units.
    Rect rect() const;
    // The rect on its canvas, layout units, origin at the canvas's bottom-left corner.
    Rect canvasRect() const;
    // The rect in screen pixels from the bottom-left corner.
    Rect screenRect() const;
    // Pixels per layout unit of this element (canvas scale times every local scale above it).
    glm::vec2 worldScale() const { return Current().scale; }
    // Pixels per layout unit of the parent: what a change of anchoredPosition moves by.
    glm::vec2 parentScale() const { return Current().parentScale; }
    // The canvas it was on at the latest update, or null.
    Canvas* canvas() const { return canvas_.Get(); }

    // Used by the canvas update: places this element inside `parentRect` (the parent's rect
    // in its own space). Writes the Transform's local position and returns the pivot's place
    // in the parent's space.
    glm::vec2 Place(const Rect& parentRect);
    void SetAsCanvasRoot(glm::vec2 canvasSize);
    void SetUpdateResult(Canvas& canvas, glm::vec2 worldPivot, glm::vec2 worldScale, glm::vec2 parentScale,
                         float canvasScale);

private:
    // Where the latest canvas update put the element, or would have put it.
    struct Placement {
        glm::vec2 pivot{0.0f}; // pixels, counting a move since
        glm::vec2 scale{1.0f};
        glm::vec2 parentScale{1.0f};
        Rect local;
        std::uint64_t pass = 0; // the layout pass it comes from
    };
    Placement Current() const;
    glm::vec2 CurrentAnchored() const;

    // Results of the latest canvas update.
    Rect localRect_{-50.0f, -50.0f, 100.0f, 100.0f};
    glm::vec2 anchorReference_{0.0f}; // where the pivot sits when anchoredPosition is zero
    glm::vec2 placedAnchored_{0.0f}; // anchoredPosition when last placed
    glm::vec2 writtenLocal_{0.0f}; // the Transform's local position written when last placed
    bool placed_ = false;
    std::uint64_t placedIn_ = 0; // the canvas layout pass that last placed it
    glm::vec2 worldPivot_{0.0f}; // pixels
    glm::vec2 worldScale_{1.0f};
    glm::vec2 parentScale_{1.0f};
    float canvasScale_ = 1.0f;
    Ref<Canvas> canvas_;
};

} // namespace engine::ui
