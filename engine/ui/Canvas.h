#pragma once
// The root of a UI hierarchy drawn over the screen. Its rectangle is the whole screen, in
// layout units: with ScaleWithScreenSize a screen of the reference resolution is that many
// units, and other screens scale by their width (match 0), their height (match 1) or a
// geometric blend of both. Children are laid out by their RectTransforms and layout groups.
//
// Lifecycle: an enabled canvas joins the update; the first one also brings an EventSystem
// into being (kept across scenes) so that its controls hear the pointer. The update runs at
// the start of every frame (before the pointer is routed), once after the scroll views move
// (LateUpdate), when the draw list is built, and whenever the game calls
// ForceUpdateCanvases(). It writes the Transforms of the canvas (centred on the screen, scaled
// by the scale factor, so a UI object's world position is its screen position in pixels) and
// of every element. Canvases nested in another canvas are laid out as part of it. Main thread.
//
// Inside a RectMask2D, an element whose rect lies wholly outside the mask's clip is placed
// (its RectTransform gets its rect, so layout groups and scroll views measure it as before)
// but nothing of it or below it is: its graphic and its descendants' are neither drawn nor
// pressed, their texts are not laid out, and the descendants' RectTransforms keep the results
// of the latest update in which they were in view (their rect queries still answer where
// they are now). Of the children of a column or a row there, only the ones whose slots can
// show are looked at, found by halves: a list of a thousand cards costs what its cards in
// view cost; the others keep their rects too.
//
// The update also shows each selectable it reaches in view in its state (pressed, disabled
// by itself or by a canvas group above).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Transform;
}

namespace engine::ui {

class LayoutGroup;

enum class CanvasScaleMode {
    ConstantPixelSize,
    ScaleWithScreenSize
};

class Canvas : public Cloneable<Canvas> {
public:
    int sortingOrder = 0; // higher draws later (on top) and takes the pointer first
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f; // for ConstantPixelSize

    Canvas() = default;
    // A copy takes the settings; what it draws comes from its own first update.
    Canvas(const Canvas& other);

    // Pixels per layout unit on the current screen.
    float ScaleFactor() const;
    // The canvas's size in layout units, as of the latest update.
    glm::vec2 size() const { return size_; }
    bool IsRoot() const;

    // Its graphics as of the latest update, in drawing order.
    const std::vector<GraphicPlacement>& graphics() const { return graphics_; }

    // Lays out every active canvas now.
    static void ForceUpdateCanvases();
    // Lays out again unless that already happened since the frame's Update ended.
    static void UpdateCanvasesAfterUpdate();
    // The root canvases of the latest update, in drawing order.
    static const std::vector<Canvas*>& RootCanvases();
    // Counts the layout passes (each ForceUpdateCanvases is one): what a RectTransform was
    // last placed in.
    static std::uint64_t LayoutPass();

    void OnEnable() override;
    void OnDisable() override;

private:
    struct NodeState {
        Rect rect; // the node's rect in its own space
        glm::vec2 pivot{0.0f}; // the node's origin on screen, pixels
        glm::vec2 scale{1.0f}; // pixels per unit of the node's space
        Rect clip;
        float alpha = 1.0f;
        bool blocksRaycasts = true;
        bool interactable = true; // no canvas group at or above forbids interaction
        bool masked = false; // the clip comes from a RectMask2D at or above the node
    };
    void UpdateLayout();
    void Visit(Transform& node, const NodeState& parent);
    void VisitChildren(Transform& node, const NodeState& state, LayoutGroup* layout);

    std::vector<GraphicPlacement> graphics_;
    glm::vec2 size_{0.0f};
    float scale_ = 1.0f;
    std::uint64_t order_ = 0; // keeps canvases of equal sorting order in the order they came
};

} // namespace engine::ui
