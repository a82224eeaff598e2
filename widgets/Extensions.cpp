/*
 * Helpers for the UI tree: one empties a transform of its children, the other scrolls a list to
 * one of its entries.
 */
#include "widgets/Extensions.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace Utils {

void Extensions::Clear(engine::Transform& target) {
    // A copy, so the loop doesn't depend on the target's own list while objects are being
    // destroyed.
    const std::vector<engine::Transform*> children = target.children();
    for (engine::Transform* child : children) engine::Destroy(child->gameObject());
    target.DetachChildren();
}

engine::Routine Extensions::BringChildIntoView(engine::ui::ScrollRect& instance, engine::ui::RectTransform& child) {
    // The view may be destroyed during the wait below; after it, only this reference is used, not
    // `instance` or `child`.
    const engine::Ref<engine::ui::ScrollRect> view(instance);
    // Brings the layout up to date before the rectangles are read.
    engine::ui::Canvas::ForceUpdateCanvases();
    engine::ui::RectTransform* content = instance.content.Get();
    engine::ui::RectTransform* viewport = instance.viewport ? instance.viewport.Get()
                                                            : instance.GetComponent<engine::ui::RectTransform>();
    if (content && viewport) {
        // The child's centre goes a little over half its height below the viewport's top edge,
        // centred across: its top shows just under the top of the list.
        const engine::ui::Rect shown = viewport->screenRect();
        const engine::ui::Rect placed = child.screenRect();
        // A child 100 high gets its centre about 52.9 below the top edge, which leaves a gap of
        // about 2.9 above it.
        const glm::vec2 target{shown.center().x, shown.yMax() - placed.height / 1.89f};
        const glm::vec2 scale = content->parentScale();
        // The distance is measured on screen and divided by the parent's scale to move the
        // content; a zero scale would divide by zero, so the move is skipped.
        if (scale.x != 0.0f && scale.y != 0.0f) {
            content->SetAnchoredPosition(content->currentAnchoredPosition() + (target - placed.center()) / scale);
            glm::vec3 local = content->transform().localPosition();
            local.z = 0.0f;
            content->transform().SetLocalPosition(local);
        }
    }
    co_await engine::NextFrame();
    if (engine::ui::ScrollRect* scroll = view.Get()) {
        scroll->SetHorizontalNormalizedPosition(std::clamp(scroll->horizontalNormalizedPosition(), 0.0f, 1.0f));
        scroll->SetVerticalNormalizedPosition(std::clamp(scroll->verticalNormalizedPosition(), 0.0f, 1.0f));
    }
}

} // namespace Utils
