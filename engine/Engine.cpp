/*
 * Drives the game frame by frame and builds and unloads its scenes. Step advances the clocks
 * first, then runs queued work and component hooks in a fixed order, so what runs later in the
 * frame sees the new time. Asynchronous loads wait in pendingLoads_ for Step, and objects made by
 * a scene builder wake only when the outermost build has ended. Passes that call components go by
 * index, because a callback may append to the list being walked. Whether a component gets its
 * per-frame hooks is kept as a flag in its list slots, which RefreshRuns must bring up to date.
 */
#include "engine/Engine.h"

#include <cassert>
#include <exception>

#include "diagnostics/GameTrace.h"
#include "diagnostics/Log.h"
#include "engine/Guarded.h"
#include "engine/Input.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/PlayerPrefs.h"

namespace engine {
namespace {
constexpr const char* TAG = "Engine";
constexpr const char* kDontDestroyOnLoad = "DontDestroyOnLoad";

Engine* g_current = nullptr;

using detail::Guarded;
} // namespace

// The DontDestroyOnLoad scene is made first and takes handle 1. It counts as loaded, but lookup by
// name, the scene count and unloading all pass over it.
Engine::Engine() : routines_(time_) {
    assert(!g_current && "one engine at a time");
    g_current = this;
    GameTrace::UseClock(&Time::frameCount, &Time::timeAsDouble);
    auto ddol = std::make_unique<Scene>();
    ddol->name_ = kDontDestroyOnLoad;
    ddol->handle_ = nextSceneHandle_++;
    ddol->loaded_ = true;
    dontDestroyScene_ = ddol.get();
    scenes_.push_back(std::move(ddol));
}

Engine::~Engine() {
    // Routines are finished before the teardown, and again after it for those that teardown
    // callbacks may have started.
    routines_.FinishAll();
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& object = *objects_[i];
        if (!object.destroyed_ && !object.transform_.parent_) TearDown(object);
    }
    routines_.FinishAll();
    // Cleared while g_current is still set, so component destructors can still reach the engine.
    objects_.clear();
    g_current = nullptr;
}

Engine& Engine::Current() {
    // The assert is gone under NDEBUG; code that may run without an engine has to use TryCurrent.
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
    // Only the scaled clocks follow timeScale: at 0.5 a frame of 0.02 s adds 0.01 s to time, and
    // at 0 time stands still while Update goes on.
    t.deltaTime = unscaledDeltaTime * t.timeScale;
    t.time += t.deltaTime;

    for (std::size_t i = 0; i < frameHooks_.size(); ++i) frameHooks_[i].second(t);

    MainThreadDispatcher::Instance().RunPending();

    if (!pendingLoads_.empty()) {
        std::vector<PendingLoad> loads;
        // Swapped out first, so a load requested by a builder or a teardown callback waits for the
        // next Step and doesn't disturb this loop.
        loads.swap(pendingLoads_);
        for (auto& load : loads) {
            if (load.unload) {
                if (Scene* scene = GetSceneByName(load.name)) UnloadSceneNow(*scene);
            } else {
                BuildScene(load.name, load.mode);
            }
            // Completed even when the scene is unknown or its builder threw, so whoever waits on
            // the operation goes on.
            load.op->Complete();
        }
    }

    RunStarts();
    RunFixedSteps();

    RunHook(Component::kUpdate, "Update");
    routines_.ResumeWaiting(false);
    RunHook(Component::kLateUpdate, "LateUpdate");

    routines_.ResumeWaiting(true);
    ReapDestroyed();
    Input::EndFrame();
}

// Components added while the hook runs wait for the next frame (they have not started yet).
void Engine::RunHook(Component::Hook hook, const char* what) {
    std::vector<HookSlot>& list = hookLists_[hook];
    // The count is fixed up front, but each slot's flag is read when its turn comes: a component
    // disabled by an earlier one in the same pass is skipped.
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

// Has to follow every change to started_, enabledCalled_ or destroyed_. hookIndex_ means something
// only for hooks whose bit is set: with hooks_ equal to 2, only the Update list is touched.
void Engine::RefreshRuns(Component& c) {
    const bool runs = c.started_ && c.enabledCalled_ && !c.destroyed_;
    for (int hook = 0; hook < Component::kHookCount; ++hook)
        if (c.hooks_ & (1u << hook)) hookLists_[hook][c.hookIndex_[hook]].runs = runs;
}

void Engine::RunStarts() {
    // Repeats until the queue stays empty, so components queued by a Start are started in this
    // same pass.
    while (!startQueue_.empty()) {
        startRunning_.swap(startQueue_);
        for (std::size_t i = 0; i < startRunning_.size(); ++i) {
            Component* c = startRunning_[i];
            // A component disabled before its turn is dropped from the queue and must be queued
            // again to start.
            if (c->destroyed_ || c->started_ || !c->enabledCalled_) continue;
            // Marked before the call, so Start can't run twice, even if the component is queued
            // again meanwhile.
            c->started_ = true;
            RefreshRuns(*c);
            Guarded(*c, "Start", [c] { c->Start(); });
        }
        startRunning_.clear();
    }
}

void Engine::RunFixedSteps() {
    TimeState& t = time_;
    // A step of zero or less would never let the loop below end.
    if (t.fixedDeltaTime <= 0.0f) return;
    // Limits the catch-up after a long frame; the time beyond it is dropped. With a step of 0.02
    // and a maximum of 0.1, a frame of 1 s moves fixedTime to 0.1 s behind time, and 5 steps run
    // instead of 50.
    if (t.time - t.fixedTime > t.maximumDeltaTime + t.fixedDeltaTime) t.fixedTime = t.time - t.maximumDeltaTime;
    // The epsilon lets a step that is due run now, though rounding left the sum slightly past
    // time.
    while (t.fixedTime + t.fixedDeltaTime <= t.time + kTimeEpsilon) {
        t.fixedTime += t.fixedDeltaTime;
        RunHook(Component::kFixedUpdate, "FixedUpdate");
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes

void Engine::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

// Builds at once, inside the caller: in Single mode the caller's own object may be torn down
// before this returns.
void Engine::LoadScene(const std::string& name, LoadSceneMode mode) { BuildScene(name, mode); }

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<ManualAsyncOperation>();
    pendingLoads_.push_back({name, mode, op, false});
    return op;
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(const std::string& name) {
    auto op = std::make_shared<ManualAsyncOperation>();
    // The mode is only a filler here, as Step doesn't read it for an unload.
    pendingLoads_.push_back({name, LoadSceneMode::Additive, op, true});
    return op;
}

void Engine::UnloadScene(const std::string& name) {
    if (Scene* scene = GetSceneByName(name)) UnloadSceneNow(*scene);
}

Scene* Engine::GetSceneByName(const std::string& name) const {
    // Additive loads can leave several scenes of one name loaded; the oldest is returned.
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
    // Checked before anything is unloaded, so an unknown name leaves the current scenes as they
    // are.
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
    // A save that failed (a full disk) is tried again here, with what the old scene wrote as it
    // went; the store logs a failure and keeps the changes pending.
    if (PlayerPrefs::Store().HasPendingChanges()) static_cast<void>(PlayerPrefs::Save());
    auto owned = std::make_unique<Scene>();
    Scene& scene = *owned;
    scene.name_ = name;
    scene.handle_ = nextSceneHandle_++;
    scene.loaded_ = true;
    scenes_.push_back(std::move(owned));

    // A builder may load another scene, so the outer one is remembered and put back afterwards.
    Scene* previousBuilding = buildingScene_;
    buildingScene_ = &scene;
    ++buildDepth_;
    try {
        builder(scene);
    } catch (const std::exception& e) {
        // The scene stays loaded with whatever the builder made before it threw.
        Log::Error(TAG, "Can't build scene '" + name + "': " + e.what(), &e);
    }
    --buildDepth_;
    buildingScene_ = previousBuilding;
    // An additive scene becomes active only when no other is.
    if (mode == LoadSceneMode::Single || !activeScene_) {
        activeScene_ = &scene;
        time_.sceneLoadTime = time_.time;
    }
    sceneLoaded.Raise(scene); // before its objects wake: what they do at once comes after it
    // A nested build leaves its objects queued for the outermost one to wake.
    if (buildDepth_ == 0) FlushAwake();
}

void Engine::UnloadSceneNow(Scene& scene) {
    if (!scene.loaded_ || &scene == dontDestroyScene_) return;
    // The size is read anew each time round, so objects that teardown callbacks add to this scene
    // are reached too. The scene still counts as loaded during those callbacks.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (o.scene_ == &scene && !o.destroyed_ && !o.transform_.parent_) TearDown(o);
    }
    scene.loaded_ = false;
    if (activeScene_ == &scene) {
        activeScene_ = nullptr;
        // The last match wins: with A, B and C loaded in that order, unloading the active A makes
        // C active.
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
    // Ids start at 1 and aren't reused, so an old id can't remove a newer hook.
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
    // Disabled components are told as well, provided they have awoken; destroyed ones have left a
    // null entry.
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
    // Saved after the callbacks, so preferences they changed are included.
    if (PlayerPrefs::Store().HasPendingChanges()) PlayerPrefs::Save();
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine, std::string name) {
    // Only the object has to be active: a disabled component on an active object may still start
    // routines. A refusal returns the empty handle, id 0.
    if (owner.destroyed_ || !owner.gameObject().activeInHierarchy_) {
        Log::Debug(TAG, "Can't start routine '{0}': object '{1}' is inactive", name, owner.gameObject().name());
        return {};
    }
    return routines_.Start(owner, std::move(routine), std::move(name));
}

void Engine::StopRoutine(RoutineHandle handle) { routines_.Stop(handle); }
void Engine::StopRoutines(const Component& owner, std::string_view name) { routines_.StopAll(owner, name); }
void Engine::StopRoutines(const Component& owner) { routines_.StopAll(owner); }
bool Engine::IsRoutineRunning(RoutineHandle handle) const { return routines_.IsRunning(handle); }
bool Engine::IsRoutineRunning(const Component& owner, std::string_view name) const {
    return routines_.IsRunning(owner, name);
}
std::size_t Engine::runningRoutineCount() const { return routines_.runningCount(); }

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
