// The engine's objects and components: creation, activation, copies and deferred destruction.
#include "engine/Engine.h"

#include <algorithm>
#include <vector>

#include "diagnostics/Log.h"
#include "engine/Guarded.h"

namespace engine {
namespace {
constexpr const char* TAG = "Engine";
using detail::Guarded;
} // namespace

// Chooses the scene for an object without a parent: the one being built, else the active one. With
// neither, it makes an empty loaded scene and activates it, so the result is always usable.
Scene& Engine::SceneForNewObject() {
    if (buildingScene_) return *buildingScene_;
    if (!activeScene_) {
        auto scene = std::make_unique<Scene>();
        scene->name_ = "Untitled";
        scene->handle_ = nextSceneHandle_++;
        scene->loaded_ = true;
        activeScene_ = scene.get();
        scenes_.push_back(std::move(scene));
    }
    return *activeScene_;
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    // Plain new, because std::make_unique can't reach the private constructor.
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject& object = *owned;
    objects_.push_back(std::move(owned));
    ++liveObjects_;
    ++hierarchyVersion_;
    if (parent) {
        // A child takes its scene, persistence and active state from the parent. The link is
        // written directly, without Reparented, as the new object has no components or children to
        // update.
        object.transform_.parent_ = parent;
        parent->children_.push_back(&object.transform_);
        object.scene_ = parent->gameObject().scene_;
        object.dontDestroyOnLoad_ = parent->gameObject().dontDestroyOnLoad_;
        object.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
    } else {
        object.scene_ = &SceneForNewObject();
        object.activeInHierarchy_ = true;
    }
    return object;
}

void Engine::ComponentAdded(Component& c) {
    // The component remembers its slot in each list, so teardown can blank it without a search.
    c.updateIndex_ = components_.size();
    components_.push_back(&c);
    ++hierarchyVersion_;
    for (int hook = 0; hook < Component::kHookCount; ++hook) {
        // Each bit of hooks_ selects one list: a value of 5 (binary 101) puts the component in
        // lists 0 and 2.
        if (!(c.hooks_ & (1u << hook))) continue;
        c.hookIndex_[hook] = hookLists_[hook].size();
        hookLists_[hook].push_back({&c, false});
    }
    // While a scene or copy is being built, waking waits until the build is done, so Awake doesn't
    // see a half-built hierarchy.
    if (buildDepth_ > 0) {
        awakeQueue_.push_back(&c);
        return;
    }
    WakeAndEnable(c);
}

// Brings a component as far as its state allows, and can be called again: awoken_ and
// enabledCalled_ keep Awake and OnEnable from repeating. A component on an inactive object is left
// alone and gets its Awake when RefreshActive turns the object on.
void Engine::WakeAndEnable(Component& c) {
    GameObject& object = c.gameObject();
    if (c.destroyed_ || !object.activeInHierarchy_) return;
    if (!c.awoken_) {
        // Set before the call, so an Awake that throws or re-enters this method isn't run a second
        // time.
        c.awoken_ = true;
        Guarded(c, "Awake", [&c] { c.Awake(); });
    }
    // Checked again because Awake may have destroyed the component, disabled it or deactivated its
    // object.
    if (c.destroyed_ || !object.activeInHierarchy_ || !c.enabled_ || c.enabledCalled_) return;
    c.enabledCalled_ = true;
    ++hierarchyVersion_;
    RefreshRuns(c);
    Guarded(c, "OnEnable", [&c] { c.OnEnable(); });
    if (!c.started_) QueueStart(c);
}

void Engine::DeactivateComponent(Component& c) {
    // OnDisable pairs with an earlier OnEnable; a component that was never enabled gets neither.
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    ++hierarchyVersion_;
    RefreshRuns(c);
    Guarded(c, "OnDisable", [&c] { c.OnDisable(); });
}

void Engine::QueueStart(Component& c) { startQueue_.push_back(&c); }

void Engine::FlushAwake() {
    while (!awakeQueue_.empty()) {
        std::vector<Component*> queue;
        // Swapping empties the member queue first, so callbacks can queue more components without
        // disturbing this walk; the outer loop picks those up.
        queue.swap(awakeQueue_);
        for (Component* c : queue) WakeAndEnable(*c);
    }
}

// Recomputes the active state and goes down the tree only where it changed. If a parent turns on
// but a child has activeSelf_ false, the child stays off and its subtree is skipped.
void Engine::RefreshActive(GameObject& object, bool parentActive) {
    const bool active = object.activeSelf_ && parentActive && !object.destroyed_;
    if (active == object.activeInHierarchy_) return;
    object.activeInHierarchy_ = active;
    ++hierarchyVersion_;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.destroyed_) continue;
        if (active) {
            // Components of a scene or copy still being built wake when it is done.
            if (buildDepth_ == 0 || c.awoken_) WakeAndEnable(c);
        } else {
            DeactivateComponent(c);
            StopRoutines(c);
        }
    }
    // By index, without a copy: pooled objects turn on and off every frame. A callback that
    // moves a child elsewhere only shifts the ones after it.
    const auto& children = object.transform_.children_;
    // Passes the stored flag, not the local `active`, because a callback above may have switched
    // this object again.
    for (std::size_t i = 0; i < children.size(); ++i) RefreshActive(children[i]->gameObject(), object.activeInHierarchy_);
}

void Engine::Reparented(GameObject& object) {
    ++hierarchyVersion_;
    const Transform* parent = object.transform_.parent_;
    // An object moved to the root keeps the scene and persistence it had; under a parent, the
    // whole subtree adopts the parent's.
    if (parent) {
        const GameObject& p = parent->gameObject();
        auto adopt = [&](auto&& self, GameObject& o) -> void {
            o.scene_ = p.scene_;
            o.dontDestroyOnLoad_ = p.dontDestroyOnLoad_;
            for (Transform* child : o.transform_.children_) self(self, child->gameObject());
        };
        adopt(adopt, object);
    }
    RefreshActive(object, parent ? parent->gameObject().activeInHierarchy_ : true);
}

void Engine::Destroy(GameObject& object, float delaySeconds) {
    if (object.destroyed_ || object.destroyQueued_) return;
    if (delaySeconds > 0.0f) {
        // Holds a Ref, so an object destroyed earlier by other means is simply dropped.
        // destroyQueued_ stays false, which lets a later Destroy without delay overtake this one.
        delayedDestroys_.push_back({Ref<GameObject>(object), time_.time + delaySeconds});
        return;
    }
    object.destroyQueued_ = true;
    destroyQueue_.push_back(&object);
}

void Engine::Destroy(Component& component) {
    if (component.destroyed_ || component.destroyQueued_) return;
    component.destroyQueued_ = true;
    componentDestroyQueue_.push_back(&component);
}

// Callbacks run at once, but the memory is kept until ReapDestroyed, so raw pointers in the
// engine's queues remain valid until then.
void Engine::DestroyImmediate(GameObject& object) { TearDown(object); }
void Engine::DestroyImmediate(Component& component) { TearDown(component); }

void Engine::TearDown(Component& c) {
    if (c.destroyed_) return;
    DeactivateComponent(c);
    StopRoutines(c);
    // Set before OnDestroy, so a nested teardown of the same component returns at once.
    c.destroyed_ = true;
    ++hierarchyVersion_;
    // A component that never woke gets no OnDestroy.
    if (c.awoken_) Guarded(c, "OnDestroy", [&c] { c.OnDestroy(); });
    StopRoutines(c); // OnDestroy may have started one
    // Blanks the slots instead of erasing them, which would shift other components and make their
    // stored indices wrong. ReapDestroyed closes the gaps.
    components_[c.updateIndex_] = nullptr;
    for (int hook = 0; hook < Component::kHookCount; ++hook)
        if (c.hooks_ & (1u << hook)) hookLists_[hook][c.hookIndex_[hook]] = HookSlot{};
    componentsDirty_ = true;
    // Comes after OnDestroy, so Refs to the component still resolve during that callback.
    c.Expire();
}

void Engine::TearDown(GameObject& object) {
    if (object.destroyed_) return;
    // Disable the whole subtree first, then destroy it.
    if (object.activeInHierarchy_) {
        object.activeSelf_ = false;
        RefreshActive(object, false);
    }
    auto destroyTree = [&](auto&& self, GameObject& o) -> void {
        if (o.destroyed_) return;
        // Marked first, so RefreshActive can no longer turn the object on from a callback.
        o.destroyed_ = true;
        objectsDirty_ = true;
        ++hierarchyVersion_;
        for (std::size_t i = 0; i < o.components_.size(); ++i) TearDown(*o.components_[i]);
        // A copy, because OnDestroy callbacks may change the child list.
        const std::vector<Transform*> children = o.transform_.children_;
        for (Transform* child : children) self(self, child->gameObject());
        o.Expire();
        --liveObjects_;
    };
    destroyTree(destroyTree, object);
    // Only the top of the tree is unlinked, so the surviving parent keeps no pointer to an object
    // about to be freed.
    if (object.transform_.parent_) {
        object.transform_.parent_->RemoveChild(&object.transform_);
        object.transform_.parent_ = nullptr;
    }
}

// Ends the destruction cycle: due delayed requests join the queue, the queues are torn down, and
// only then are lists compacted and memory freed.
void Engine::ReapDestroyed() {
    if (!delayedDestroys_.empty()) {
        // An entry is due when its object is already gone or its time has come: Destroy with a
        // delay of 2 at time 10 falls due at 12, less the small tolerance.
        auto due = [this](const DelayedDestroy& d) { return !d.object || d.when <= time_.time + kTimeEpsilon; };
        std::vector<DelayedDestroy> ready;
        for (auto& d : delayedDestroys_)
            if (due(d)) ready.push_back(d);
        std::erase_if(delayedDestroys_, due);
        for (auto& d : ready)
            if (GameObject* o = d.object.Get()) Destroy(*o);
    }
    // Repeats until both queues are empty, since OnDisable and OnDestroy may request further
    // destruction.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> components;
        components.swap(componentDestroyQueue_);
        for (Component* c : components) TearDown(*c);
        std::vector<GameObject*> objects;
        objects.swap(destroyQueue_);
        for (GameObject* o : objects) TearDown(*o);
    }

    // Flags, not a look at every object: a screen of many objects pays nothing in a quiet frame.
    const bool anyObjectDead = objectsDirty_;
    objectsDirty_ = false;
    if (componentsDirty_) {
        // These lists hold raw pointers and must be purged before the owners below release the
        // components.
        std::erase_if(startQueue_, [](Component* c) { return c->destroyed_; });
        std::erase(components_, nullptr);
        // Erasing shifted the entries, so stored indices are rewritten: from A, null, C, the
        // component C moves from 2 to 1.
        for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->updateIndex_ = i;
        for (int hook = 0; hook < Component::kHookCount; ++hook) {
            std::vector<HookSlot>& list = hookLists_[hook];
            std::erase_if(list, [](const HookSlot& slot) { return !slot.component; });
            for (std::size_t i = 0; i < list.size(); ++i) list[i].component->hookIndex_[hook] = i;
        }
        // Destroyed objects are passed over; their components are freed along with them below.
        for (const auto& o : objects_)
            if (!o->destroyed_) std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
        componentsDirty_ = false;
    }
    if (anyObjectDead) std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });

    // Scenes that were unloaded and have no objects left.
    std::erase_if(scenes_, [this](const std::unique_ptr<Scene>& s) {
        // An unloaded scene is kept while any object still points to it, for instance one awaiting
        // destruction.
        if (s->loaded_) return false;
        for (const auto& o : objects_)
            if (o->scene_ == s.get()) return false;
        return true;
    });
    routines_.Compact();
}

// Copies a hierarchy with waking held back until poses and references are final. Copies nest: only
// the outermost call brings buildDepth_ to 0 and flushes the queue.
GameObject& Engine::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    ++buildDepth_;
    CloneMap map;
    GameObject& copy = CloneHierarchy(original, parent, map);
    // CloneHierarchy copied local values, which give another world pose under another parent; this
    // restores the original's world position and rotation, but not its scale.
    if (worldPositionStays) {
        copy.transform_.SetPosition(original.transform_.position());
        copy.transform_.SetRotation(original.transform_.rotation());
    }
    std::vector<Component*> copied;
    copy.GetComponentsInChildren(copied, true);
    // Needs the complete map, as a component may refer to an object cloned after it. Inactive
    // copies are included.
    for (Component* c : copied) c->RemapReferences(map);
    if (--buildDepth_ == 0) FlushAwake();
    return copy;
}

GameObject& Engine::CloneHierarchy(const GameObject& original, Transform* parent, CloneMap& map) {
    GameObject& copy = CreateObject(original.name_, parent);
    copy.tag_ = original.tag_;
    copy.activeSelf_ = original.activeSelf_;
    // Replaces the state CreateObject inherited, which ignores activeSelf_. It must come before
    // the children are cloned, since they read it from this copy.
    copy.activeInHierarchy_ = original.activeSelf_ && (parent ? parent->gameObject().activeInHierarchy_ : true);
    copy.transform_.localPosition_ = original.transform_.localPosition_;
    copy.transform_.localRotation_ = original.transform_.localRotation_;
    copy.transform_.localScale_ = original.transform_.localScale_;
    map.Add(&original, &copy);
    for (const auto& component : original.components_) {
        if (component->destroyed_) continue;
        std::unique_ptr<Component> clone = component->CloneComponent();
        if (!clone) {
            Log::Debug(TAG, "Can't copy a component of '{0}': its type has no copy", original.name_);
            continue;
        }
        map.Add(component.get(), clone.get());
        copy.Attach(std::move(clone));
    }
    for (const Transform* child : original.transform_.children_)
        CloneHierarchy(child->gameObject(), &copy.transform_, map);
    return copy;
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    // Marks from the root, so a tree is never split between the persistent scene and another.
    Transform& root = object.transform_.root();
    auto mark = [&](auto&& self, GameObject& o) -> void {
        o.scene_ = dontDestroyScene_;
        o.dontDestroyOnLoad_ = true;
        for (Transform* child : o.transform_.children_) self(self, child->gameObject());
    };
    mark(mark, root.gameObject());
}

} // namespace engine
