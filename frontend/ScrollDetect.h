#pragma once
// Shows a list's scrollbar while the player drags the list and lets it fade out afterwards.
// Sits beside the ScrollRect, so it hears the same drags.
//
// Lifecycle (main thread; the drag handlers run during the pointer routing before Update):
//   drag begins  cancels a pending fade, stops OutAnimation, colours the track grey and the
//                handle white
//   drag ends    starts "StartDelayed": OutAnimation plays 1.5 s later unless another drag
//                begins first
// Routines stop with the object, so a list switched off keeps its scrollbar as it was.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class Animation;
}
namespace engine::ui {
class Image;
class ScrollRect;
class Scrollbar;
} // namespace engine::ui

class ScrollDetect : public engine::Cloneable<ScrollDetect>,
                     public engine::ui::IBeginDragHandler,
                     public engine::ui::IDragHandler,
                     public engine::ui::IEndDragHandler {
public:
    static constexpr const char* TAG = "ScrollDetect";
    static constexpr float kOutDelay = 1.5f; // seconds after a drag ends

    engine::Ref<engine::ui::ScrollRect> contentSR;
    engine::Ref<engine::ui::Scrollbar> Scroll;
    engine::Ref<engine::ui::Image> Handle;
    engine::Ref<engine::Animation> OutAnimation;
    static auto References() {
        return std::tuple(&ScrollDetect::contentSR, &ScrollDetect::Scroll, &ScrollDetect::Handle,
                          &ScrollDetect::OutAnimation);
    }

    void OnBeginDrag(engine::ui::PointerEventData& data) override;
    void OnDrag(engine::ui::PointerEventData& data) override;
    void OnEndDrag(engine::ui::PointerEventData& data) override;

private:
    engine::Routine StartDelayed();
};
