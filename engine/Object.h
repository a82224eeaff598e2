#pragma once
// Base of everything that lives in a scene (game objects and components), and the checked
// reference the game keeps across frames: a Ref is "none" once its object is destroyed,
// never a dangling pointer.
#include <memory>

namespace engine {

class Object {
public:
    Object() : alive_(std::make_shared<char>(0)) {}
    // A copy is a new object with a lifetime of its own.
    Object(const Object&) : alive_(std::make_shared<char>(0)) {}
    // Assigning keeps this object's own lifetime, so there is nothing for a self-assignment to break.
    Object& operator=(const Object&) { return *this; } // NOLINT(bugprone-unhandled-self-assignment)
    virtual ~Object() = default;

    std::weak_ptr<void> LifetimeToken() const { return alive_; }
    bool IsAlive() const { return alive_ != nullptr; }

protected:
    // Called when the object is destroyed: every Ref to it becomes none from here on.
    void Expire() { alive_.reset(); }

private:
    std::shared_ptr<char> alive_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), token_(object ? object->LifetimeToken() : std::weak_ptr<void>{}) {}
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() { *this = Ref(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

} // namespace engine
