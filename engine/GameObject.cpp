/*
 * Gives game objects their activation, component attachment and named messages, leaving creation
 * and lifecycle callbacks to the engine. SetActive records the object's own flag and lets the
 * engine carry the effect down the tree. Attach takes ownership of a component before announcing
 * it. Messages go to one object, up the parent chain, or down the active subtree.
 */
#include "engine/GameObject.h"

#include "engine/Engine.h"

namespace engine {

GameObject& GameObject::Create(std::string name, Transform* parent) {
    return Engine::Current().CreateObject(std::move(name), parent);
}

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

// Parent and children are freed together at the end of a frame; nothing here looks at them.
GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (Engine* engine = Engine::TryCurrent()) {
        const Transform* p = transform_.parent();
        engine->RefreshActive(*this, p ? p->gameObject().activeInHierarchy_ : true);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The back reference and the ownership must be in place before ComponentAdded, which may run
    // Awake and OnEnable at once.
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    Engine::Current().ComponentAdded(c);
}

void GameObject::SendMessage(std::string_view name, const MessageArg& arg) {
    if (destroyed_ || !activeInHierarchy_) return;
    // Index loop: a handler may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (!c.destroyed_) c.ReceiveMessage(name, arg);
    }
}

void GameObject::SendMessageUpwards(std::string_view name, const MessageArg& arg) {
    for (Transform* t = &transform_; t; t = t->parent()) t->gameObject().SendMessage(name, arg);
}

void GameObject::BroadcastMessage(std::string_view name, const MessageArg& arg) {
    if (destroyed_ || !activeInHierarchy_) return;
    SendMessage(name, arg);
    // Walks a copy, because a handler may reparent or destroy children and change the live list.
    const std::vector<Transform*> children = transform_.children();
    for (Transform* child : children) child->gameObject().BroadcastMessage(name, arg);
}

} // namespace engine
