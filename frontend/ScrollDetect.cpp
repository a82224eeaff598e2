/*
 * Recolours the scrollbar when a drag begins and plays its fade-out some time after the drag ends,
 * with a delayed routine that a new drag cancels.
 */
#include "frontend/ScrollDetect.h"

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Ui.h"

namespace {
const glm::vec4 kTrackColour{0.21f, 0.21f, 0.21f, 0.44f};
const glm::vec4 kHandleColour{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

void ScrollDetect::OnBeginDrag(engine::ui::PointerEventData&) {
    // Cancels a fade still waiting, then the next line stops one already playing; either could
    // otherwise fade the bar during the drag.
    StopAllCoroutines();
    if (engine::Animation* out = OutAnimation.Get()) out->Stop();
    if (engine::ui::Scrollbar* bar = Scroll.Get())
        if (auto* track = bar->gameObject().GetComponentInChildren<engine::ui::Image>(true)) track->color = kTrackColour;
    if (engine::ui::Image* handle = Handle.Get()) handle->color = kHandleColour;
}

// Empty, but IDragHandler requires it.
void ScrollDetect::OnDrag(engine::ui::PointerEventData&) {}

void ScrollDetect::OnEndDrag(engine::ui::PointerEventData&) { StartCoroutine(StartDelayed(), "StartDelayed"); }

engine::Routine ScrollDetect::StartDelayed() {
    co_await engine::WaitForSeconds(kOutDelay);
    if (engine::Animation* out = OutAnimation.Get()) out->Play();
}
