/*
 * Gives a component its side of the engine's services: enabling, routines, delayed calls and named
 * messages. Routines live in the engine's scheduler, so the calls here pass on the component as
 * owner, or a handle. Delayed calls are routines too, told apart by a name prefix. Starting a
 * routine needs a running engine, while stopping or asking does nothing or answers false without
 * one.
 */
#include "engine/Component.h"

#include <exception>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace engine {
namespace {
constexpr const char* TAG = "Component";
constexpr std::string_view kInvokePrefix = "Invoke:";

// Both arguments are taken by value, so the coroutine holds its own action while it waits.
Routine DelayedCall(float seconds, std::function<void()> action) {
    co_await WaitForSeconds(seconds);
    action();
}
} // namespace

// The owner, the lifecycle flags and the list slots take their default values, so the copy has to
// be attached and woken in its own right.
Component::Component(const Component& other)
    : Object(other), enabled_(other.enabled_), hooks_(other.hooks_), messages_(other.messages_) {}

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the checks below, so an unattached component keeps its setting.
    enabled_ = enabled;
    Engine* engine = Engine::TryCurrent();
    if (!engine || !gameObject_ || destroyed_) return;
    ++engine->hierarchyVersion_;
    if (enabled) {
        // A component not yet awoken only has its flag recorded here.
        if (awoken_) engine->WakeAndEnable(*this);
    } else {
        engine->DeactivateComponent(*this);
    }
}

RoutineHandle Component::StartCoroutine(Routine routine, std::string name) {
    return Engine::Current().StartRoutine(*this, std::move(routine), std::move(name));
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (Engine* e = Engine::TryCurrent()) e->StopRoutine(handle);
}

void Component::StopCoroutine(std::string_view name) {
    if (Engine* e = Engine::TryCurrent()) e->StopRoutines(*this, name);
}

void Component::StopAllCoroutines() {
    Engine* e = Engine::TryCurrent();
    if (!e) return;
    // Delayed calls are not routines to the game: they survive StopAllCoroutines.
    e->routines_.StopAllNamed(*this, [](std::string_view name) { return !name.starts_with(kInvokePrefix); });
}

bool Component::IsRunning(RoutineHandle handle) const {
    Engine* e = Engine::TryCurrent();
    return e && e->IsRoutineRunning(handle);
}

bool Component::IsRunning(std::string_view name) const {
    Engine* e = Engine::TryCurrent();
    return e && e->IsRoutineRunning(*this, name);
}

void Component::Invoke(const std::string& name, float seconds, std::function<void()> action) {
    // Invoke("Hide", ...) runs as routine "Invoke:Hide". On an inactive object StartRoutine
    // refuses it, and the action never runs.
    StartCoroutine(DelayedCall(seconds, std::move(action)), std::string(kInvokePrefix) + name);
}

void Component::CancelInvoke(std::string_view name) { StopCoroutine(std::string(kInvokePrefix) + std::string(name)); }

void Component::CancelInvoke() {
    Engine* e = Engine::TryCurrent();
    if (!e) return;
    e->routines_.StopAllNamed(*this, [](std::string_view name) { return name.starts_with(kInvokePrefix); });
}

bool Component::IsInvoking(std::string_view name) const { return IsRunning(std::string(kInvokePrefix) + std::string(name)); }

bool Component::HandlesMessage(std::string_view name) const {
    for (const auto& m : messages_)
        if (m.name == name) return true;
    return false;
}

void Component::ReceiveMessage(std::string_view name, const MessageArg& arg) {
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (messages_[i].name != name) continue;
        // The handler may register others and reallocate messages_, so a copy is called and the
        // loop goes by index.
        const MessageFn fn = messages_[i].fn;
        try {
            fn(*this, arg);
        } catch (const std::exception& e) {
            Log::Error(TAG, "Can't handle message '" + std::string(name) + "': " + e.what(), &e);
        }
    }
}

// Reached when the argument isn't exactly the handler's type: an int sent to a handler taking
// float ends here, unconverted.
void Component::MessageTypeMismatch(std::string_view name) {
    Log::Debug(TAG, "Can't deliver message '" + std::string(name) + "': argument of another type");
}

} // namespace engine
