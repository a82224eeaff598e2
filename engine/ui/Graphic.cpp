/*
 * Decides whether a control may be used by climbing from its object to the root, stopping at the
 * first enabled group that forbids it.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"

namespace engine::ui {

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        const CanvasGroup* group = t->gameObject().GetComponent<CanvasGroup>();
        if (group && group->enabled() && !group->interactable) return false;
    }
    return true;
}

} // namespace engine::ui
