#pragma once
// What the pointer routing tells controls, and the handler interfaces a component implements
// to hear it. The routing (EventSystem) finds, for each kind of event, the first object from
// the one under the pointer up through its ancestors that has an enabled component with that
// handler, and calls every such component on that object: a scroll view and a component
// beside it that watches its drags both hear the drag.
//
// Order for one press: InitializePotentialDrag (to the drag target, at the press), PointerDown,
// then once the pointer moved past the drag threshold BeginDrag, Drag each frame it moves,
// and at the release PointerUp, PointerClick (when released over the pressed object and no
// other object took the drag), EndDrag. All on the main thread, before the frame's Update.
#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace engine::ui {

struct PointerEventData {
    glm::vec2 position{0.0f}; // pixels from the bottom-left corner
    glm::vec2 delta{0.0f}; // movement since the previous frame
    glm::vec2 pressPosition{0.0f};
    bool dragging = false;
    bool useDragThreshold = true; // a handler of InitializePotentialDrag may turn it off
    bool eligibleForClick = false;
    GameObject* pointerPress = nullptr; // the object that took the press, if any
    GameObject* pointerDrag = nullptr; // the object that takes the drag, if any
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

} // namespace engine::ui
