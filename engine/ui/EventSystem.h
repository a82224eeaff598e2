#pragma once
// Routes the primary pointer to the UI. At the start of every frame (before Start and Update,
// right after the platform fed the frame's input) it brings the canvases' layout up to date,
// finds the topmost graphic under the pointer (canvases by sorting order, then the hierarchy
// in drawing order, later siblings on top), and sends that frame's press, drag and release to
// the handlers above it (see PointerEvents.h). The game asks it whether a press belongs to the
// UI, so that pressing a control does not also steer the avatar.
//
// Lifecycle: the first enabled Canvas creates one on an object "EventSystem" kept across
// scenes; a scene may also bring its own. The enabled one routes; it stops when disabled.
// Main thread only.
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class EventSystem : public Component {
public:
    static constexpr std::string_view TAG = "EventSystem";

    float dragThreshold = 10.0f; // pixels the pointer moves before a drag begins

    static EventSystem* current();
    // The enabled one, creating it when there is none.
    static EventSystem& Ensure();

    // The pointer is over a UI graphic that stops it (a panel, an image, a control), as of
    // this frame's routing.
    static bool PointerOverUi();
    // The press going on, from the frame it went down to the frame it came up, went to a
    // control that accepted it: an interactable button, slider or toggle, a scroll view, or any
    // other pointer handler. A press on a bare panel or a disabled button is not taken.
    static bool IsPointerTaken();

    // The topmost object whose graphic stops the pointer at `position` (pixels), or null.
    static GameObject* Raycast(glm::vec2 position);

    GameObject* pressedObject() const { return press_.Get(); }
    GameObject* draggedObject() const { return dragging_ ? drag_.Get() : nullptr; }

    // One frame of routing; the engine's frame-start hook calls it.
    void Process();

    void OnEnable() override;
    void OnDisable() override;

private:
    static GameObject* RaycastLaidOut(glm::vec2 position);
    void BeginPress(GameObject* hit);
    void Move();
    void EndPress(GameObject* hit);

    std::uint64_t hook_ = 0;
    PointerEventData data_;
    Ref<GameObject> press_;
    Ref<GameObject> drag_;
    glm::vec2 lastPosition_{0.0f};
    bool pressActive_ = false;
    bool dragging_ = false;
    bool taken_ = false;
    bool over_ = false;
};

} // namespace engine::ui
