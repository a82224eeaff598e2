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
    SetOffsetMin({inset.left, inset.bottom});
    SetOffsetMax({-inset.right, -inset.top});
}

void RectTransform::Pin(glm::vec2 point, glm::vec2 size, glm::vec2 position) {
    anchorMin = anchorMax = pivot = point;
    sizeDelta = size;
    anchoredPosition = position;
}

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
    localRect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return position;
}

void RectTransform::SetAsCanvasRoot(glm::vec2 canvasSize) {
    anchorMin = anchorMax = glm::vec2(0.0f);
    pivot = glm::vec2(0.5f);
    sizeDelta = canvasSize;
    anchoredPosition = glm::vec2(0.0f);
    placedAnchored_ = anchoredPosition;
    placed_ = false;  // the canvas places its own Transform
    localRect_ = {-canvasSize.x * 0.5f, -canvasSize.y * 0.5f, canvasSize.x, canvasSize.y};
}

void RectTransform::SetUpdateResult(Canvas& canvas, glm::vec2 worldPivot, glm::vec2 worldScale, glm::vec2 parentScale,
                                    float canvasScale) {
    canvas_ = Ref<Canvas>(&canvas);
    worldPivot_ = worldPivot;
    worldScale_ = worldScale;
    parentScale_ = parentScale;
    canvasScale_ = canvasScale > 0.0f ? canvasScale : 1.0f;
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    anchoredPosition = position;
    if (!placed_) return;
    Transform& t = transform();
    writtenLocal_ = anchorReference_ + position;
    t.SetLocalPosition({writtenLocal_, t.localPosition().z});
}

glm::vec2 RectTransform::CurrentAnchored() const {
    if (!placed_) return anchoredPosition;
    const glm::vec2 local = transform().localPosition();
    if (local != writtenLocal_) return local - anchorReference_;
    return anchoredPosition;
}

Rect RectTransform::screenRect() const {
    const glm::vec2 pivotNow = worldPivot_ + (CurrentAnchored() - placedAnchored_) * parentScale_;
    return {pivotNow.x + localRect_.x * worldScale_.x, pivotNow.y + localRect_.y * worldScale_.y,
            localRect_.width * worldScale_.x, localRect_.height * worldScale_.y};
}

Rect RectTransform::canvasRect() const {
    const Rect px = screenRect();
    return {px.x / canvasScale_, px.y / canvasScale_, px.width / canvasScale_, px.height / canvasScale_};
}

} // namespace engine::ui
