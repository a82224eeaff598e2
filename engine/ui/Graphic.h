#pragma once
// Something a canvas draws inside its element's rectangle (texts, images), the groups that
// fade or disable a whole branch, and the mask that clips a branch to a rectangle.
//
// Lifecycle: drawn while enabled and active in the hierarchy under an active canvas; a
// graphic with `raycastTarget` also stops the pointer (it is what a press lands on). Main
// thread only.
#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/ui/Geometry.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Graphic;
class QuadBuilder;

// Where a canvas update put one graphic.
struct GraphicPlacement {
    Graphic* graphic = nullptr;
    Rect rect; // screen pixels
    Rect clip; // screen pixels; the quads are cut to it
    glm::vec2 scale{1.0f}; // pixels per layout unit
    float alpha = 1.0f; // the canvas groups' alphas multiplied together
    bool raycast = false; // it can take the pointer
};

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    // The tint of the control this graphic shows (pressed, disabled); set by that control.
    void SetTint(glm::vec4 tint) { tint_ = tint; }
    glm::vec4 tint() const { return tint_; }
    glm::vec4 DrawColor(const GraphicPlacement& placement) const {
        glm::vec4 c = color * tint_;
        c.a *= placement.alpha;
        return c;
    }

    virtual void Populate(QuadBuilder& out, const GraphicPlacement& placement) = 0;

private:
    glm::vec4 tint_{1.0f};
};

// Fades a branch (alpha multiplies down the hierarchy), makes its controls non-interactable,
// or lets the pointer pass through it.
class CanvasGroup : public Cloneable<CanvasGroup> {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // False when a group on `object` or above it forbids interaction.
    static bool AllowsInteraction(const GameObject& object);
};

// Clips everything below it (drawing and pointer) to its rectangle: a scroll view's viewport.
class RectMask2D : public Cloneable<RectMask2D> {};

} // namespace engine::ui
