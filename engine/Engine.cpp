#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "diagnostics/GameTrace.h"
#include "diagnostics/Log.h"
#include "engine/Input.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"

namespace engine {
namespace {
constexpr const char* TAG = "Engine";
constexpr double kTimeEpsilon = 1e-6;
constexpr const char* kDontDestroyOnLoad = "DontDestroyOnLoad";

Engine* g_current = nullptr;

// A failing callback is logged and the frame goes on.
template <class F>
void Guarded(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(TAG, std::string("Can't run ") + what + " of '" + c.gameObject().name() + "': " + e.what(), &e);
    }
}
} // namespace

Engine::Engine() {
    assert(!g_current && "one engine at a time");
    g_current = this;
    GameTrace::UseClock(&Time::frameCount, &Time::timeAsDouble);
    auto ddol = std::make_unique<Scene>();
    ddol->name_ = kDontDestroyOnLoad;
    ddol->handle_ = nextSceneHandle_++;
    ddol->loaded_ = true;
    dontDestroyScene_ = ddol.get();
    scenes_.push_back(std::move(ddol));
    for (int i = 0; i < kRoutineStatesMadeAhead; ++i) MakeRoutineState();
}

Engine::~Engine() {
    for (auto& state : routines_) FinishRoutine(*state);
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& object = *objects_[i];
        if (!object.destroyed_ && !object.transform_.parent_) TearDown(object);
    }
    for (auto& state : routines_) FinishRoutine(*state);
    routines_.clear();
    objects_.clear();
    g_current = nullptr;
}

Engine& Engine::Current() {
    assert(g_current && "no engine is running");
    return *g_current;
}

Engine* Engine::TryCurrent() { return g_current; }

// ---------------------------------------------------------------------------------------------
// Frame

void Engine::Step(float unscaledDeltaTime) {
    TimeState& t = time_;
    t.frameCount++;
    t.unscaledDeltaTime = unscaledDeltaTime;
    t.unscaledTime += unscaledDeltaTime;
    t.realtimeSinceStartup += unscaledDeltaTime;
    t.deltaTime = unscaledDeltaTime * t.timeScale;
    t.time += t.deltaTime;

    for (std::size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i].second(t);

    MainThreadDispatcher::Instance().RunPending();

    if (!pendingLoads_.empty()) {
        std::vector<PendingLoad> loads;
        loads.swap(pendingLoads_);
        for (auto& load : loads) {
            if (load.unload) {
                if (Scene* scene = GetSceneByName(load.name)) UnloadSceneNow(*scene);
            } else {
                BuildScene(load.name, load.mode);
            }
            load.op->Complete();
        }
    }

    RunStarts();
    RunFixedSteps();

    RunHook(Component::kUpdate, "Update");
    ResumeRoutines(false);
    RunHook(Component::kLateUpdate, "LateUpdate");

    ResumeRoutines(true);
    ReapDestroyed();
    Input::EndFrame();
}

// Components added while the hook runs wait for the next frame (they have not started yet).
void Engine::RunHook(Component::Hook hook, const char* what) {
    std::vector<HookSlot>& list = hookLists_[hook];
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!list[i].runs) continue;
        Component* c = list[i].component;
        switch (hook) {
        case Component::kFixedUpdate: Guarded(*c, what, [c] { c->FixedUpdate(); }); break;
        case Component::kUpdate: Guarded(*c, what, [c] { c->Update(); }); break;
        default: Guarded(*c, what, [c] { c->LateUpdate(); }); break;
        }
    }
}

void Engine::RefreshRuns(Component& c) {
    const bool runs = c.started_ && c.enabledCalled_ && !c.destroyed_;
    for (int hook = 0; hook < Component::kHookCount; ++hook)
        if (c.hooks_ & (1u << hook)) hookLists_[hook][c.hookIndex_[hook]].runs = runs;
}

void Engine::RunStarts() {
    while (!startQueue_.empty()) {
        startRunning_.swap(startQueue_);
        for (std::size_t i = 0; i < startRunning_.size(); ++i) {
            Component* c = startRunning_[i];
            if (c->destroyed_ || c->started_ || !c->enabledCalled_) continue;
            c->started_ = true;
            RefreshRuns(*c);
            Guarded(*c, "Start", [c] { c->Start(); });
        }
        startRunning_.clear();
    }
}

void Engine::RunFixedSteps() {
    TimeState& t = time_;
    if (t.fixedDeltaTime <= 0.0f) return;
    if (t.time - t.fixedTime > t.maximumDeltaTime + t.fixedDeltaTime) t.fixedTime = t.time - t.maximumDeltaTime;
    while (t.fixedTime + t.fixedDeltaTime <= t.time + kTimeEpsilon) {
        t.fixedTime += t.fixedDeltaTime;
        RunHook(Component::kFixedUpdate, "FixedUpdate");
    }
}

// ---------------------------------------------------------------------------------------------
// Objects and components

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
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject& object = *owned;
    objects_.push_back(std::move(owned));
    ++liveObjects_;
    ++hierarchyVersion_;
    if (parent) {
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
    c.updateIndex_ = components_.size();
    components_.push_back(&c);
    ++hierarchyVersion_;
    for (int hook = 0; hook < Component::kHookCount; ++hook) {
        if (!(c.hooks_ & (1u << hook))) continue;
        c.hookIndex_[hook] = hookLists_[hook].size();
        hookLists_[hook].push_back({&c, false});
    }
    if (buildDepth_ > 0) {
        awakeQueue_.push_back(&c);
        return;
    }
    WakeAndEnable(c);
}

void Engine::WakeAndEnable(Component& c) {
    GameObject& object = c.gameObject();
    if (c.destroyed_ || !object.activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        Guarded(c, "Awake", [&c] { c.Awake(); });
    }
    if (c.destroyed_ || !object.activeInHierarchy_ || !c.enabled_ || c.enabledCalled_) return;
    c.enabledCalled_ = true;
    ++hierarchyVersion_;
    RefreshRuns(c);
    Guarded(c, "OnEnable", [&c] { c.OnEnable(); });
    if (!c.started_) QueueStart(c);
}

void Engine::DeactivateComponent(Component& c) {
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
        queue.swap(awakeQueue_);
        for (Component* c : queue) WakeAndEnable(*c);
    }
}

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
    for (std::size_t i = 0; i < children.size(); ++i) RefreshActive(children[i]->gameObject(), object.activeInHierarchy_);
}

void Engine::Reparented(GameObject& object) {
    ++hierarchyVersion_;
    const Transform* parent = object.transform_.parent_;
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

void Engine::DestroyImmediate(GameObject& object) { TearDown(object); }
void Engine::DestroyImmediate(Component& component) { TearDown(component); }

void Engine::TearDown(Component& c) {
    if (c.destroyed_) return;
    DeactivateComponent(c);
    StopRoutines(c);
    c.destroyed_ = true;
    ++hierarchyVersion_;
    if (c.awoken_) Guarded(c, "OnDestroy", [&c] { c.OnDestroy(); });
    StopRoutines(c); // OnDestroy may have started one
    components_[c.updateIndex_] = nullptr;
    for (int hook = 0; hook < Component::kHookCount; ++hook)
        if (c.hooks_ & (1u << hook)) hookLists_[hook][c.hookIndex_[hook]] = HookSlot{};
    componentsDirty_ = true;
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
        o.destroyed_ = true;
        objectsDirty_ = true;
        ++hierarchyVersion_;
        for (std::size_t i = 0; i < o.components_.size(); ++i) TearDown(*o.components_[i]);
        const std::vector<Transform*> children = o.transform_.children_;
        for (Transform* child : children) self(self, child->gameObject());
        o.Expire();
        --liveObjects_;
    };
    destroyTree(destroyTree, object);
    if (object.transform_.parent_) {
        object.transform_.parent_->RemoveChild(&object.transform_);
        object.transform_.parent_ = nullptr;
    }
}

void Engine::ReapDestroyed() {
    if (!delayedDestroys_.empty()) {
        auto due = [this](const DelayedDestroy& d) { return !d.object || d.when <= time_.time + kTimeEpsilon; };
        std::vector<DelayedDestroy> ready;
        for (auto& d : delayedDestroys_)
            if (due(d)) ready.push_back(d);
        std::erase_if(delayedDestroys_, due);
        for (auto& d : ready)
            if (GameObject* o = d.object.Get()) Destroy(*o);
    }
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
        std::erase_if(startQueue_, [](Component* c) { return c->destroyed_; });
        std::erase(components_, nullptr);
        for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->updateIndex_ = i;
        for (int hook = 0; hook < Component::kHookCount; ++hook) {
            std::vector<HookSlot>& list = hookLists_[hook];
            std::erase_if(list, [](const HookSlot& slot) { return !slot.component; });
            for (std::size_t i = 0; i < list.size(); ++i) list[i].component->hookIndex_[hook] = i;
        }
        for (const auto& o : objects_)
            if (!o->destroyed_) std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
        componentsDirty_ = false;
    }
    if (anyObjectDead) std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });

    // Scenes that were unloaded and have no objects left.
    std::erase_if(scenes_, [this](const std::unique_ptr<Scene>& s) {
        if (s->loaded_) return false;
        for (const auto& o : objects_)
            if (o->scene_ == s.get()) return false;
        return true;
    });
    CompactRoutines();
}

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    ++buildDepth_;
    CloneMap map;
    GameObject& copy = CloneHierarchy(original, parent, map);
    if (worldPositionStays) {
        copy.transform_.SetPosition(original.transform_.position());
        copy.transform_.SetRotation(original.transform_.rotation());
    }
    std::vector<Component*> copied;
    copy.GetComponentsInChildren(copied, true);
    for (Component* c : copied) c->RemapReferences(map);
    if (--buildDepth_ == 0) FlushAwake();
    return copy;
}

GameObject& Engine::CloneHierarchy(const GameObject& original, Transform* parent, CloneMap& map) {
    GameObject& copy = CreateObject(original.name_, parent);
    copy.tag_ = original.tag_;
    copy.activeSelf_ = original.activeSelf_;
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
    Transform& root = object.transform_.root();
    auto mark = [&](auto&& self, GameObject& o) -> void {
        o.scene_ = dontDestroyScene_;
        o.dontDestroyOnLoad_ = true;
        for (Transform* child : o.transform_.children_) self(self, child->gameObject());
    };
    mark(mark, root.gameObject());
}

// ---------------------------------------------------------------------------------------------
// Scenes

void Engine::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

void Engine::LoadScene(const std::string& name, LoadSceneMode mode) { BuildScene(name, mode); }

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<ManualAsyncOperation>();
    pendingLoads_.push_back({name, mode, op, false});
    return op;
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(const std::string& name) {
    auto op = std::make_shared<ManualAsyncOperation>();
    pendingLoads_.push_back({name, LoadSceneMode::Additive, op, true});
    return op;
}

void Engine::UnloadScene(const std::string& name) {
    if (Scene* scene = GetSceneByName(name)) UnloadSceneNow(*scene);
}

Scene* Engine::GetSceneByName(const std::string& name) const {
    for (const auto& s : scenes_)
        if (s->loaded_ && s->name_ == name && s.get() != dontDestroyScene_) return s.get();
    return nullptr;
}

int Engine::loadedSceneCount() const {
    int count = 0;
    for (const auto& s : scenes_)
        if (s->loaded_ && s.get() != dontDestroyScene_) ++count;
    return count;
}

void Engine::BuildScene(const std::string& name, LoadSceneMode mode) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Log::Debug(TAG, "Can't load scene '{0}': no such scene", name);
        return;
    }
    const SceneBuilder builder = it->second; // the builder may register scenes
    if (mode == LoadSceneMode::Single) {
        for (std::size_t i = 0; i < scenes_.size(); ++i) {
            Scene& s = *scenes_[i];
            if (s.loaded_ && &s != dontDestroyScene_) UnloadSceneNow(s);
        }
    }
    auto owned = std::make_unique<Scene>();
    Scene& scene = *owned;
    scene.name_ = name;
    scene.handle_ = nextSceneHandle_++;
    scene.loaded_ = true;
    scenes_.push_back(std::move(owned));

    Scene* previousBuilding = buildingScene_;
    buildingScene_ = &scene;
    ++buildDepth_;
    try {
        builder(scene);
    } catch (const std::exception& e) {
        Log::Error(TAG, "Can't build scene '" + name + "': " + e.what(), &e);
    }
    --buildDepth_;
    buildingScene_ = previousBuilding;
    if (mode == LoadSceneMode::Single || !activeScene_) {
        activeScene_ = &scene;
        time_.sceneLoadTime = time_.time;
    }
    sceneLoaded.Raise(scene); // before its objects wake: what they do at once comes after it
    if (buildDepth_ == 0) FlushAwake();
}

void Engine::UnloadSceneNow(Scene& scene) {
    if (!scene.loaded_ || &scene == dontDestroyScene_) return;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (o.scene_ == &scene && !o.destroyed_ && !o.transform_.parent_) TearDown(o);
    }
    scene.loaded_ = false;
    if (activeScene_ == &scene) {
        activeScene_ = nullptr;
        for (const auto& s : scenes_)
            if (s->loaded_ && s.get() != dontDestroyScene_) activeScene_ = s.get();
    }
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    Engine* engine = Engine::TryCurrent();
    return engine ? engine->FindRoots(*this) : std::vector<GameObject*>{};
}

std::vector<GameObject*> Engine::FindRoots(const Scene& scene) const {
    std::vector<GameObject*> roots;
    for (const auto& o : objects_)
        if (o->scene_ == &scene && !o->destroyed_ && !o->transform_.parent_) roots.push_back(o.get());
    return roots;
}

std::uint64_t Engine::AddFrameStartHook(FrameHook hook) {
    const std::uint64_t id = nextHookId_++;
    frameHooks_.emplace_back(id, std::move(hook));
    return id;
}

void Engine::RemoveFrameStartHook(std::uint64_t id) {
    std::erase_if(frameHooks_, [id](const auto& h) { return h.first == id; });
}

// ---------------------------------------------------------------------------------------------
// Application events

void Engine::SetApplicationFocus(bool hasFocus) {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_)
            Guarded(*c, "OnApplicationFocus", [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
}

void Engine::SetApplicationPause(bool paused) {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_)
            Guarded(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void Engine::Quit() {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_)
            Guarded(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    if (PlayerPrefs::Store().HasPendingChanges()) PlayerPrefs::Save();
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine, std::string name) {
    if (owner.destroyed_ || !owner.gameObject().activeInHierarchy_) {
        Log::Debug(TAG, "Can't start routine '{0}': object '{1}' is inactive", name, owner.gameObject().name());
        return {};
    }
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    handle.promise().leaf = handle;
    if (freeRoutineStates_.empty()) MakeRoutineState();
    std::unique_ptr<RoutineState> state = std::move(freeRoutineStates_.back());
    freeRoutineStates_.pop_back();
    *state = RoutineState{};
    state->id = nextRoutineId_++;
    state->owner = &owner;
    state->name = std::move(name);
    state->root = handle;
    RoutineState& s = *state;
    routines_.push_back(std::move(state));
    Resume(s);
    return RoutineHandle{s.id};
}

// Both lists have room for every state made, so starting, finishing and compacting routines
// allocate nothing until more run at once than ever before.
void Engine::MakeRoutineState() {
    ++routineStatesMade_;
    if (routineStatesMade_ > freeRoutineStates_.capacity())
        freeRoutineStates_.reserve(std::max(routineStatesMade_, 2 * freeRoutineStates_.capacity()));
    if (routineStatesMade_ > routines_.capacity())
        routines_.reserve(std::max(routineStatesMade_, 2 * routines_.capacity()));
    freeRoutineStates_.push_back(std::make_unique<RoutineState>());
}

void Engine::Resume(RoutineState& s) {
    s.running = true;
    Routine::Handle leaf = s.root.promise().leaf;
    leaf.resume();
    s.running = false;
    if (s.stopped || s.root.done()) FinishRoutine(s);
}

void Engine::FinishRoutine(RoutineState& s) {
    if (!s.root) return;
    if (s.running) { // stopped from inside itself: finish once it has suspended
        s.stopped = true;
        return;
    }
    if (std::exception_ptr error = s.root.promise().error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error(TAG, "Can't finish routine '" + s.name + "': " + e.what(), &e);
        } catch (...) {
            Log::Error(TAG, "Can't finish routine '" + s.name + "'", nullptr);
        }
    }
    Routine::Handle root = s.root;
    s.root = {};
    s.stopped = true;
    root.destroy();
    routinesDirty_ = true;
}

void Engine::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& s : routines_)
        if (s->id == handle.id && s->root) FinishRoutine(*s);
}

void Engine::StopRoutines(const Component& owner, std::string_view name) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineState& s = *routines_[i];
        if (s.owner == &owner && s.root && s.name == name) FinishRoutine(s);
    }
}

void Engine::StopRoutines(const Component& owner) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineState& s = *routines_[i];
        if (s.owner == &owner && s.root) FinishRoutine(s);
    }
}

bool Engine::IsRoutineRunning(RoutineHandle handle) const {
    for (const auto& s : routines_)
        if (s->id == handle.id) return s->root && !s->stopped;
    return false;
}

bool Engine::IsRoutineRunning(const Component& owner, std::string_view name) const {
    for (const auto& s : routines_)
        if (s->owner == &owner && s->name == name && s->root && !s->stopped) return true;
    return false;
}

std::size_t Engine::runningRoutineCount() const {
    std::size_t n = 0;
    for (const auto& s : routines_)
        if (s->root && !s->stopped) ++n;
    return n;
}

bool Engine::WaitOver(const WaitState& w, bool endOfFrame) const {
    const long frame = time_.frameCount;
    if (w.kind == WaitKind::EndOfFrame) return endOfFrame && (w.frame < frame || !w.atEndOfFrame);
    if (endOfFrame) return false;
    switch (w.kind) {
    case WaitKind::Seconds:
        return w.frame < frame && time_.time + kTimeEpsilon >= w.until;
    case WaitKind::RealSeconds:
        return w.frame < frame && time_.realtimeSinceStartup + kTimeEpsilon >= w.until;
    case WaitKind::Predicate:
        return w.frame < frame && (!w.predicate || w.predicate());
    case WaitKind::Async:
        return w.frame < frame && (!w.operation || w.operation->isDone());
    default:
        return w.frame < frame;
    }
}

void Engine::ResumeRoutines(bool endOfFrame) {
    inEndOfFramePhase_ = endOfFrame;
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineState& s = *routines_[i];
        if (!s.root || s.stopped) continue;
        bool over = false;
        try {
            over = WaitOver(s.root.promise().leaf.promise().wait, endOfFrame);
        } catch (const std::exception& e) {
            Log::Error(TAG, "Can't check the wait of routine '" + s.name + "': " + e.what(), &e);
            FinishRoutine(s);
            continue;
        }
        if (over) Resume(s);
    }
    inEndOfFramePhase_ = false;
}

void Engine::CompactRoutines() {
    if (!routinesDirty_) return;
    auto kept = routines_.begin();
    for (auto it = routines_.begin(); it != routines_.end(); ++it) {
        if ((*it)->root) {
            if (kept != it) std::swap(*kept, *it);
            ++kept;
        }
    }
    for (auto it = kept; it != routines_.end(); ++it) freeRoutineStates_.push_back(std::move(*it));
    routines_.erase(kept, routines_.end());
    routinesDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// Static entry points

GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    return Engine::Current().Instantiate(original, parent, worldPositionStays);
}
void Destroy(GameObject& object, float delaySeconds) { Engine::Current().Destroy(object, delaySeconds); }
void Destroy(Component& component) { Engine::Current().Destroy(component); }
void DestroyImmediate(GameObject& object) { Engine::Current().DestroyImmediate(object); }
void DontDestroyOnLoad(GameObject& object) { Engine::Current().DontDestroyOnLoad(object); }

} // namespace engine
