/*
 * Defines the scene object that ties components to a place in the transform tree. AddComponent
 * builds a component, records its hooks and passes it to Attach, which stores it and registers it
 * with the engine. The lookup templates walk the component list, the child transforms or the
 * parent chain, passing over destroyed components. Activation and destruction state is private but
 * written by Engine, a friend, so the flags here and the engine's own lists must change together.
 */
#pragma once
// A named object of a scene: a transform, a tag, an active flag and components.
// Objects are owned by the engine; create them with GameObject::Create or Engine::CreateObject
// and hold them across frames as Ref<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    // Creates an object in the scene being built (or the active scene), under `parent` if given.
    static GameObject& Create(std::string name = "GameObject", Transform* parent = nullptr);

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool IsDestroyed() const { return destroyed_; }

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        // The hooks must be set before Attach, since ComponentAdded reads them to choose the
        // callback lists. The returned reference stays good after the move because only the owning
        // pointer changes hands.
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        owned->Component::hooks_ = Component::HooksOf<T>();
        T& component = *owned;
        Attach(std::move(owned));
        return component;
    }
    template <class T>
    T* GetComponent() const {
        // Searches in the order of attachment and returns the first match; dynamic_cast lets T be
        // a base class or interface. Destroyed components stay in the list until the engine reaps
        // them, hence the check.
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    // May still contain components already torn down but not yet reaped.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Named messages; a missing receiver is not an error.
    void SendMessage(std::string_view name, const MessageArg& arg = {});
    void SendMessageUpwards(std::string_view name, const MessageArg& arg = {});
    void BroadcastMessage(std::string_view name, const MessageArg& arg = {});

private:
    friend class Engine;
    friend class Transform;
    // Private, so that objects come from Engine::CreateObject, which also registers and owns them.
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);

    std::string name_;
    std::string tag_ = "Untagged";
    // The object's own switch. activeInHierarchy_ also needs the ancestors to be active, so true
    // here can go with false there.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // set when the object joins the engine
    bool destroyed_ = false;
    // Set when destruction is queued, so a second Destroy adds no second entry; destroyed_ follows
    // at the actual teardown.
    bool destroyQueued_ = false;
    bool dontDestroyOnLoad_ = false;
    Scene* scene_ = nullptr;
    // Declared before components_, so the components are destructed first, while the transform
    // still exists.
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // Depth first, with the object itself before its children. An inactive object hides its whole
    // subtree unless includeInactive is set.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : transform_.children())
        if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_.children())
        child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    // Starts with the object itself and, unlike the search through children, doesn't look at the
    // active state.
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* found = t->gameObject().GetComponent<T>()) return found;
    return nullptr;
}

// Defined here because these bodies need the complete GameObject type.
template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

} // namespace engine
