/*
 * Turns the mouse's position and main button into press, click and drag calls on UI components. A
 * hook at the start of the frame runs Process, which lays out the canvases, finds the topmost
 * graphic under the pointer and goes through BeginPress, Move and EndPress as the button's state
 * asks. These share data_ and the references press_ and drag_, which last from press to release.
 * Handlers are looked up from the hit object towards the root, so a press on a label can reach the
 * button above it.
 */
#include "engine/ui/EventSystem.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Ui.h"

namespace engine::ui {
namespace {

EventSystem* g_current = nullptr;
// One made by Ensure whose OnEnable has not run yet (a scene still being built).
Ref<EventSystem> g_created;

bool Listening(const Component& c) { return c.IsAlive() && c.isActiveAndEnabled(); }

// The first object from `from` upwards with an enabled handler of kind H.
template <class H>
GameObject* FindTarget(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        GameObject& object = t->gameObject();
        for (const auto& c : object.components()) {
            if (Listening(*c) && dynamic_cast<H*>(c.get())) return &object;
        }
    }
    return nullptr;
}

// Calls `f` on every enabled handler of kind H on `target`. Indexes rather than iterators:
// a handler may add components.
template <class H, class F>
void Execute(GameObject* target, F&& f) {
    if (!target || target->IsDestroyed()) return;
    for (std::size_t i = 0; i < target->components().size(); ++i) {
        Component* c = target->components()[i].get();
        if (!Listening(*c)) continue;
        if (H* handler = dynamic_cast<H*>(c)) f(*handler);
    }
}

// A control on `object` that takes the press: selectables only while interactable.
bool Accepts(GameObject* object) {
    if (!object) return false;
    for (const auto& owned : object->components()) {
        Component* c = owned.get();
        if (!Listening(*c)) continue;
        if (auto* selectable = dynamic_cast<Selectable*>(c)) {
            if (selectable->IsInteractable()) return true;
            // A selectable that is not interactable does not count even if it handles presses, but
            // another component on the object still may.
            continue;
        }
        if (dynamic_cast<IPointerDownHandler*>(c) || dynamic_cast<IPointerClickHandler*>(c) ||
            dynamic_cast<IDragHandler*>(c) || dynamic_cast<IBeginDragHandler*>(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

EventSystem* EventSystem::current() { return g_current; }

EventSystem& EventSystem::Ensure() {
    if (g_current) return *g_current;
    // Several canvases can be enabled before the new system's OnEnable sets g_current; this keeps
    // them from making one each.
    if (EventSystem* pending = g_created.Get()) return *pending;
    Engine& engine = Engine::Current();
    GameObject& object = engine.CreateObject("EventSystem");
    engine.DontDestroyOnLoad(object);
    EventSystem& system = object.AddComponent<EventSystem>();
    g_created = Ref<EventSystem>(&system);
    return system;
}

bool EventSystem::PointerOverUi() { return g_current && g_current->over_; }
bool EventSystem::IsPointerTaken() { return g_current && g_current->taken_; }

void EventSystem::OnEnable() {
    g_current = this;
    if (g_created == this) g_created.Reset();
    // Routing runs before anything else in the frame, so every Update sees its outcome.
    hook_ = Engine::Current().AddFrameStartHook([this](const TimeState&) { Process(); });
}

void EventSystem::OnDisable() {
    // The hook's lambda holds `this`, so it must be removed here or it could outlive the object.
    if (hook_) Engine::Current().RemoveFrameStartHook(hook_);
    hook_ = 0;
    if (g_current == this) g_current = nullptr;
    // A press under way is dropped without an OnPointerUp or OnEndDrag.
    pressActive_ = dragging_ = taken_ = over_ = false;
    press_.Reset();
    drag_.Reset();
}

GameObject* EventSystem::Raycast(glm::vec2 position) {
    Canvas::ForceUpdateCanvases();
    return RaycastLaidOut(position);
}

GameObject* EventSystem::RaycastLaidOut(glm::vec2 position) {
    const auto& roots = Canvas::RootCanvases();
    // Backwards through both lists, since the last drawn is on top. The point must lie in both the
    // rect and the clip, or parts hidden by a mask would take presses.
    for (std::size_t i = roots.size(); i-- > 0;) {
        const auto& graphics = roots[i]->graphics();
        for (std::size_t j = graphics.size(); j-- > 0;) {
            const GraphicPlacement& p = graphics[j];
            if (p.raycast && p.rect.Contains(position) && p.clip.Contains(position)) return &p.graphic->gameObject();
        }
    }
    return nullptr;
}

void EventSystem::Process() {
    if (g_current != this) return;
    // The press that ended last frame still counted as taken during that frame.
    if (!pressActive_) taken_ = false;

    Canvas::ForceUpdateCanvases();
    const glm::vec2 position{Input::mousePosition()};
    GameObject* hit = RaycastLaidOut(position);
    over_ = hit != nullptr;

    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    if (!pressActive_ && !down) {
        lastPosition_ = position;
        return;
    }
    if (down && pressActive_) EndPress(hit); // the release was never seen

    data_.delta = down ? glm::vec2(0.0f) : position - lastPosition_;
    data_.position = position;
    // BeginPress takes its position from here, because it replaces data_ as a whole.
    lastPosition_ = position;

    if (down) BeginPress(hit);
    if (!IsAlive()) return; // a handler destroyed the routing itself
    if (pressActive_) Move();
    if (!IsAlive()) return;
    // Move comes first so that the last stretch of a drag is delivered before OnEndDrag; a press
    // and release in one frame pass through all three steps.
    if (up && pressActive_) EndPress(hit);
}

void EventSystem::BeginPress(GameObject* hit) {
    data_ = PointerEventData{};
    data_.position = data_.pressPosition = lastPosition_;
    data_.eligibleForClick = true;
    pressActive_ = true;
    dragging_ = false;

    // Press and drag targets are sought separately and can differ: on a card in a scrolling list
    // the press may go to the card and the drag to the list.
    GameObject* press = FindTarget<IPointerDownHandler>(hit);
    if (!press) press = FindTarget<IPointerClickHandler>(hit);
    GameObject* drag = FindTarget<IDragHandler>(hit);
    press_ = Ref<GameObject>(press);
    drag_ = Ref<GameObject>(drag);
    data_.pointerPress = press;
    data_.pointerDrag = drag;
    taken_ = Accepts(press) || Accepts(drag);

    Execute<IInitializePotentialDragHandler>(drag, [this](auto& h) { h.OnInitializePotentialDrag(data_); });
    Execute<IPointerDownHandler>(press, [this](auto& h) { h.OnPointerDown(data_); });
}

void EventSystem::Move() {
    GameObject* drag = drag_.Get();
    const bool moved = data_.delta != glm::vec2(0.0f);
    if (drag && !dragging_ && moved) {
        const glm::vec2 travel = data_.position - data_.pressPosition;
        // Squares are compared, which saves the root: with a dragThreshold of 10, a travel of (6,
        // 8) gives 36 + 64 = 100 and starts the drag.
        if (!data_.useDragThreshold || glm::dot(travel, travel) >= dragThreshold * dragThreshold) {
            dragging_ = data_.dragging = true;
            // A drag taken by another object (a list under a card) cancels the press.
            if (GameObject* press = press_.Get(); press && press != drag) {
                // The press ends without a click; when one object takes both, this is skipped and
                // a release over it can still click.
                Execute<IPointerUpHandler>(press, [this](auto& h) { h.OnPointerUp(data_); });
                data_.eligibleForClick = false;
                data_.pointerPress = nullptr;
                press_.Reset();
            }
            Execute<IBeginDragHandler>(drag, [this](auto& h) { h.OnBeginDrag(data_); });
        }
    }
    // Also runs in the frame the drag begins. drag_ is read again because OnBeginDrag may have
    // destroyed its object.
    if (dragging_ && moved) Execute<IDragHandler>(drag_.Get(), [this](auto& h) { h.OnDrag(data_); });
}

void EventSystem::EndPress(GameObject* hit) {
    if (GameObject* press = press_.Get()) {
        Execute<IPointerUpHandler>(press, [this](auto& h) { h.OnPointerUp(data_); });
        // The nearest click handler from `hit` upwards must be the press target, so a release
        // elsewhere does not click.
        if (data_.eligibleForClick && FindTarget<IPointerClickHandler>(hit) == press) {
            Execute<IPointerClickHandler>(press, [this](auto& h) { h.OnPointerClick(data_); });
        }
    }
    if (dragging_) Execute<IEndDragHandler>(drag_.Get(), [this](auto& h) { h.OnEndDrag(data_); });
    // taken_ is left set so that the rest of this frame still sees the pointer as taken.
    pressActive_ = dragging_ = false;
    data_.dragging = false;
    press_.Reset();
    drag_.Reset();
}

} // namespace engine::ui
