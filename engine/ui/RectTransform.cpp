/*
 * Turns anchors, pivot and offsets into rectangles. Place computes an element's own rect and
 * writes the Transform, SetUpdateResult stores the pixel results, and Current combines them with a
 * move made since, so screenRect, canvasRect and a rect call on an element the latest pass did not
 * reach go through it. A Transform position that differs from writtenLocal_ counts as a move by
 * hand. placedIn_ tells whether the stored results come from the latest layout pass or may have to
 * be derived from the parent.
 */
#include "engine/ui/RectTransform.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

RectTransform& RectTransform::Create(std::string name, Transform& parent) {
    GameObject& object = Engine::Current().CreateObject(std::move(name), &parent);
    return object.AddComponent<RectTransform>();
}

void RectTransform::Stretch(const RectOffset& inset) {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    // Each setter leaves the opposite edge alone, so the second call does not disturb the first.
    // In a parent 200 wide, insets of 10 left and 20 right give sizeDelta.x = -30, a width of 170.
    SetOffsetMin({inset.left, inset.bottom});
    SetOffsetMax({-inset.right, -inset.top});
}

void RectTransform::Pin(glm::vec2 point, glm::vec2 size, glm::vec2 position) {
    anchorMin = anchorMax = pivot = point;
    sizeDelta = size;
    anchoredPosition = position;
}

// Moves the lower-left corner and keeps offsetMax. With pivot 0.5, size 100 and position 0, a
// value of -30 is a change of 20: the size becomes 80 and the position 10, so the edges sit at -30
// and 50.
void RectTransform::SetOffsetMin(glm::vec2 value) {
    const glm::vec2 change = value - offsetMin();
    sizeDelta -= change;
    anchoredPosition += change * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 value) {
    const glm::vec2 change = value - offsetMax();
    sizeDelta += change;
    anchoredPosition += change * pivot;
}

glm::vec2 RectTransform::Place(const Rect& parentRect) {
    const glm::vec2 lo = parentRect.min() + anchorMin * parentRect.size();
    const glm::vec2 hi = parentRect.min() + anchorMax * parentRect.size();
    const glm::vec2 size = hi - lo + sizeDelta;
    // Updated before the check for a hand move, so a moved Transform keeps its local position and
    // anchoredPosition is derived from the new reference.
    anchorReference_ = lo + (hi - lo) * pivot;

    Transform& t = transform();
    const glm::vec3 local = t.localPosition();
    // The Transform was moved by hand since the last update: that move wins.
    if (placed_ && glm::vec2(local) != writtenLocal_) anchoredPosition = glm::vec2(local) - anchorReference_;

    const glm::vec2 position = anchorReference_ + anchoredPosition;
    t.SetLocalPosition({position, local.z});
    writtenLocal_ = position;
    placedAnchored_ = anchoredPosition;
    placed_ = true;
    placedIn_ = Canvas::LayoutPass();
    localRect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return position;
}

void RectTransform::SetAsCanvasRoot(glm::vec2 canvasSize) {
    anchorMin = anchorMax = glm::vec2(0.0f);
    pivot = glm::vec2(0.5f);
    sizeDelta = canvasSize;
    anchoredPosition = glm::vec2(0.0f);
    placedAnchored_ = anchoredPosition;
    placed_ = false; // the canvas places its own Transform
    placedIn_ = Canvas::LayoutPass();
    localRect_ = {-canvasSize.x * 0.5f, -canvasSize.y * 0.5f, canvasSize.x, canvasSize.y};
}

void RectTransform::SetUpdateResult(Canvas& canvas, glm::vec2 worldPivot, glm::vec2 worldScale, glm::vec2 parentScale,
                                    float canvasScale) {
    canvas_ = Ref<Canvas>(&canvas);
    worldPivot_ = worldPivot;
    worldScale_ = worldScale;
    parentScale_ = parentScale;
    // canvasRect divides by this, so a zero or negative scale becomes 1.
    canvasScale_ = canvasScale > 0.0f ? canvasScale : 1.0f;
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    anchoredPosition = position;
    if (!placed_) return;
    Transform& t = transform();
    // Recorded together with the Transform's move, or the next Place would take it for a move by
    // hand.
    writtenLocal_ = anchorReference_ + position;
    t.SetLocalPosition({writtenLocal_, t.localPosition().z});
}

glm::vec2 RectTransform::CurrentAnchored() const {
    if (!placed_) return anchoredPosition;
    const glm::vec2 local = transform().localPosition();
    if (local != writtenLocal_) return local - anchorReference_;
    return anchoredPosition;
}

Rect RectTransform::rect() const { return placedIn_ == Canvas::LayoutPass() ? localRect_ : Current().local; }

RectTransform::Placement RectTransform::Current() const {
    Placement own;
    own.pivot = worldPivot_ + (CurrentAnchored() - placedAnchored_) * parentScale_;
    own.scale = worldScale_;
    own.parentScale = parentScale_;
    own.local = localRect_;
    own.pass = placedIn_;
    if (placedIn_ == Canvas::LayoutPass()) return own;
    const Transform* up = transform().parent();
    const RectTransform* parent = up ? up->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!parent) return own;
    // The recursion ends at an ancestor placed in the latest pass or at one whose parent has no
    // RectTransform.
    const Placement above = parent->Current();
    if (above.pass <= placedIn_) return own;
    // The parent was placed since: this is where that update would have put this element.
    const glm::vec2 lo = above.local.min() + anchorMin * above.local.size();
    const glm::vec2 hi = above.local.min() + anchorMax * above.local.size();
    const glm::vec2 size = hi - lo + sizeDelta;
    const glm::vec2 reference = lo + (hi - lo) * pivot;
    glm::vec2 anchored = anchoredPosition;
    const glm::vec3 local = transform().localPosition();
    if (placed_ && glm::vec2(local) != writtenLocal_) anchored = glm::vec2(local) - anchorReference_;
    const glm::vec3 scale = transform().localScale();
    Placement p;
    p.parentScale = above.scale;
    p.scale = above.scale * glm::vec2(scale.x, scale.y);
    p.pivot = above.pivot + above.scale * (reference + anchored);
    p.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    p.pass = above.pass;
    return p;
}

Rect RectTransform::screenRect() const {
    const Placement p = Current();
    // A pivot at 400 px with local.x = -50, width 100 and scale 2 gives x = 300 and width 200.
    return {p.pivot.x + p.local.x * p.scale.x, p.pivot.y + p.local.y * p.scale.y, p.local.width * p.scale.x,
            p.local.height * p.scale.y};
}

Rect RectTransform::canvasRect() const {
    const Rect px = screenRect();
    return {px.x / canvasScale_, px.y / canvasScale_, px.width / canvasScale_, px.height / canvasScale_};
}

} // namespace engine::ui
