#pragma once
// A behaviour attached to a game object. The engine calls, all on the main thread:
//   Awake        once, when the object is first active (after the whole scene or copy is built)
//   OnEnable     each time the component becomes enabled and its object active in the hierarchy
//   Start        once, before the component's first Update (next frame when added during a frame)
//   FixedUpdate  every fixed step (0.02 s of game time by default), before Update
//   Update       every frame, then the routines' per-frame waits resume, then
//   LateUpdate   every frame
//   OnDisable    when disabled, deactivated, or before destruction
//   OnDestroy    once, when destroyed (end of frame, or at once for DestroyImmediate)
//   OnApplicationFocus / OnApplicationPause / OnApplicationQuit  on every live component
// FixedUpdate, Update and LateUpdate are called only on components whose class overrides them
// (found when the component is added with AddComponent, kept by its copies): a screen of many
// idle controls costs nothing per frame for them.
// Routines started on a component stop when its object is deactivated or destroyed.
#include <any>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/CloneMap.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Engine;

// Identifies a running routine; 0 is none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

using MessageArg = std::any;

class Component : public Object {
public:
    Component() = default;
    // A copy (made when an object is copied from a template) keeps the settings of the
    // original but none of its engine state; message handlers are copied as they are bound
    // per call.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines.
    RoutineHandle StartCoroutine(Routine routine, std::string name = {});
    void StopCoroutine(RoutineHandle handle);
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();
    bool IsRunning(RoutineHandle handle) const;
    bool IsRunning(std::string_view name) const;

    // Delayed calls: `action` runs once, `seconds` of game time later, unless cancelled.
    void Invoke(const std::string& name, float seconds, std::function<void()> action);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Named messages: a component answers a message by registering a handler under its name.
    template <class C, class A>
    void OnMessage(std::string name, void (C::*method)(A));
    template <class C>
    void OnMessage(std::string name, void (C::*method)());
    bool HandlesMessage(std::string_view name) const;
    void ReceiveMessage(std::string_view name, const MessageArg& arg);

    // Template copies: a component type that can be copied implements CloneComponent and
    // re-points its references into the copy in RemapReferences; Cloneable does both.
    virtual std::unique_ptr<Component> CloneComponent() const { return nullptr; }
    virtual void RemapReferences(const CloneMap&) {}

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // The per-frame hooks a class overrides: FixedUpdate, Update, LateUpdate.
    enum Hook : std::uint8_t {
        kFixedUpdate = 0,
        kUpdate = 1,
        kLateUpdate = 2,
        kHookCount = 3
    };
    template <class T>
    static constexpr std::uint8_t HooksOf();

private:
    friend class GameObject;
    friend class Engine;
    using MessageFn = std::function<void(Component&, const MessageArg&)>;
    struct MessageHandler {
        std::string name;
        MessageFn fn;
    };
    static void MessageTypeMismatch(std::string_view name);

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false; // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    std::size_t updateIndex_ = 0; // slot in the engine's list of components
    // A bit per Hook the class overrides; all of them unless AddComponent found out.
    std::uint8_t hooks_ = (1u << kFixedUpdate) | (1u << kUpdate) | (1u << kLateUpdate);
    std::size_t hookIndex_[kHookCount] = {0, 0, 0}; // slots in the engine's per-hook lists
    std::vector<MessageHandler> messages_;
};

template <class T>
constexpr std::uint8_t Component::HooksOf() {
    // A hook named through T that is still Component's own is not overridden; one that can't
    // be named from here (private, ambiguous) counts as overridden.
    std::uint8_t hooks = 0;
    if constexpr (requires { &T::FixedUpdate; }) {
        if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) hooks |= 1u << kFixedUpdate;
    } else {
        hooks |= 1u << kFixedUpdate;
    }
    if constexpr (requires { &T::Update; }) {
        if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= 1u << kUpdate;
    } else {
        hooks |= 1u << kUpdate;
    }
    if constexpr (requires { &T::LateUpdate; }) {
        if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) hooks |= 1u << kLateUpdate;
    } else {
        hooks |= 1u << kLateUpdate;
    }
    return hooks;
}

template <class C, class A>
void Component::OnMessage(std::string name, void (C::*method)(A)) {
    using Arg = std::remove_cvref_t<A>;
    std::string key = name;
    messages_.push_back({std::move(key), [method, n = std::move(name)](Component& self, const MessageArg& arg) {
                             if (const Arg* value = std::any_cast<Arg>(&arg)) {
                                 (static_cast<C&>(self).*method)(*value);
                             } else {
                                 MessageTypeMismatch(n);
                             }
                         }});
}

template <class C>
void Component::OnMessage(std::string name, void (C::*method)()) {
    messages_.push_back(
        {std::move(name), [method](Component& self, const MessageArg&) { (static_cast<C&>(self).*method)(); }});
}

// Gives a component type its copy for templates: class Card : public Cloneable<Card> { ... };
// A type that points at other objects of the scene lists those members once, and the copy
// takes them and has them re-pointed into itself from that list alone:
//     static auto References() { return std::tuple(&Card::title, &Card::list); }
// A derived type's list starts with its base's (std::tuple_cat(Base::References(), ...)).
// Members may be a Ref to a component, a GameObject or a Transform, or a std::vector or
// std::array of them.
// A hand-written copy constructor (for state a copy must start without) leaves the listed
// references out: they are copied here after it.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> CloneComponent() const override {
        const Derived& original = static_cast<const Derived&>(*this);
#ifdef NDEBUG
        auto copy = std::make_unique<Derived>(original);
#else
        // On zeroed memory, so that the check after the remap sees only what the copy wrote.
        static_assert(alignof(Derived) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        void* room = ::operator new(sizeof(Derived));
        std::memset(room, 0, sizeof(Derived));
        std::unique_ptr<Derived> copy(new (room) Derived(original));
#endif
        if constexpr (requires { Derived::References(); })
            std::apply([&](auto... member) { ((*copy.*member = original.*member), ...); }, Derived::References());
        return copy;
    }
    void RemapReferences(const CloneMap& map) override {
        Derived& self = static_cast<Derived&>(*this);
        if constexpr (requires { Derived::References(); })
            std::apply([&](auto... member) { (map(self.*member), ...); }, Derived::References());
        assert(!map.PointsIntoTemplate(&self, sizeof(Derived)) &&
               "a copy still points into its template: a reference is missing from References()");
    }
};

} // namespace engine
