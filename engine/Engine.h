#pragma once
// The engine instance: owns the scenes and their objects, the clocks and the routines, and
// advances everything by exactly one frame per Step(dt), so tests and headless runs are
// deterministic. One engine exists at a time; the game's static calls (Time, SceneManager,
// GameObject::Create, Instantiate, Destroy, FindObjectOfType) go to it.
//
// Frame order: posted main-thread actions; pending scene loads; Start of new components;
// fixed steps; Update; routines waiting for a frame, a time, a predicate or an operation;
// LateUpdate; routines waiting for the end of the frame; destruction of destroyed objects.
// FixedUpdate, Update and LateUpdate go only to the components whose class overrides them,
// each hook in the order its components were added.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace engine {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent();

    // Advances one frame of `unscaledDeltaTime` seconds.
    void Step(float unscaledDeltaTime);

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    // Objects.
    GameObject& CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
    void Destroy(GameObject& object, float delaySeconds = 0.0f);
    void Destroy(Component& component);
    void DestroyImmediate(GameObject& object);
    void DestroyImmediate(Component& component);
    void DontDestroyOnLoad(GameObject& object);
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    std::size_t objectCount() const { return liveObjects_; }
    // Moves on whenever an object is created, destroyed, reparented, activated or deactivated,
    // or a component added, enabled, disabled or destroyed: what caches a walk of the
    // hierarchy (a layout group's arrangement) compares it to know the walk would still agree.
    std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // Scenes.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool IsSceneRegistered(const std::string& name) const { return builders_.count(name) != 0; }
    void LoadScene(const std::string& name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    void UnloadScene(const std::string& name);
    Scene* GetSceneByName(const std::string& name) const;
    Scene* activeScene() const { return activeScene_; }
    void SetActiveScene(Scene& scene) { activeScene_ = &scene; }
    int loadedSceneCount() const;
    std::vector<GameObject*> FindRoots(const Scene& scene) const;
    Scene& dontDestroyOnLoadScene() { return *dontDestroyScene_; }

    // Services that must move with the frame clock before any component reads them (the
    // audio clock). Called at the start of each Step, after the clocks advanced.
    using FrameHook = std::function<void(const TimeState&)>;
    std::uint64_t AddFrameStartHook(FrameHook hook);
    void RemoveFrameStartHook(std::uint64_t id);

    // Raised once a scene is built, before its new objects wake (the run's trace lists scenes).
    Event<const Scene&> sceneLoaded;

    // Application events, forwarded to every live component.
    void SetApplicationFocus(bool hasFocus);
    void SetApplicationPause(bool paused);
    void Quit();

    // Routines (used through Component).
    RoutineHandle StartRoutine(Component& owner, Routine routine, std::string name);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(const Component& owner, std::string_view name);
    void StopRoutines(const Component& owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    bool IsRoutineRunning(const Component& owner, std::string_view name) const;
    std::size_t runningRoutineCount() const;
    bool InEndOfFramePhase() const { return routines_.inEndOfFramePhase(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<ManualAsyncOperation> op;
        bool unload = false;
    };
    struct DelayedDestroy {
        Ref<GameObject> object;
        double when;
    };

    // Lifecycle plumbing.
    void Register(GameObject& object);
    void Reparented(GameObject& object);
    void WakeAndEnable(Component& component);
    void ComponentAdded(Component& component);
    void RefreshActive(GameObject& object, bool parentActive);
    void DeactivateComponent(Component& component);
    void QueueStart(Component& component);
    void TearDown(GameObject& object);
    void TearDown(Component& component);
    void FlushAwake();
    void ReapDestroyed();
    void BuildScene(const std::string& name, LoadSceneMode mode);
    void UnloadSceneNow(Scene& scene);
    Scene& SceneForNewObject();
    GameObject& CloneHierarchy(const GameObject& original, Transform* parent, CloneMap& map);

    // One entry of a per-hook list: whether the component runs (started, enabled and active)
    // sits beside it, so that idle components cost no look at them.
    struct HookSlot {
        Component* component = nullptr; // null once destroyed
        bool runs = false;
    };
    void RefreshRuns(Component& component);
    void RunHook(Component::Hook hook, const char* what);

    void RunStarts();
    void RunFixedSteps();

    TimeState time_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_; // in the order added; null once destroyed
    std::vector<HookSlot> hookLists_[Component::kHookCount];
    std::vector<Component*> startQueue_;
    std::vector<Component*> startRunning_; // the queue being run; kept for its capacity
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Component*> awakeQueue_; // deferred while a scene or a copy is being built
    int buildDepth_ = 0;
    std::size_t liveObjects_ = 0;
    bool componentsDirty_ = false;
    bool objectsDirty_ = false; // an object was destroyed since the last reaping
    std::uint64_t hierarchyVersion_ = 1;

    std::unordered_map<std::string, SceneBuilder> builders_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* buildingScene_ = nullptr;
    Scene* dontDestroyScene_ = nullptr;
    int nextSceneHandle_ = 1;
    std::vector<PendingLoad> pendingLoads_;

    std::vector<std::pair<std::uint64_t, FrameHook>> frameHooks_;
    std::uint64_t nextHookId_ = 1;

    RoutineScheduler routines_; // after time_, whose clocks its waits read
};

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (const auto& object : objects_) {
        if (object->destroyed_ || !object->scene_ || !object->scene_->loaded_) continue;
        if (!includeInactive && !object->activeInHierarchy_) continue;
        if (T* found = object->GetComponent<T>()) return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& object : objects_) {
        if (object->destroyed_ || !object->scene_ || !object->scene_->loaded_) continue;
        if (!includeInactive && !object->activeInHierarchy_) continue;
        object->GetComponents<T>(out);
    }
    return out;
}

// The game's static entry points.
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
void Destroy(GameObject& object, float delaySeconds = 0.0f);
void Destroy(Component& component);
void DestroyImmediate(GameObject& object);
void DontDestroyOnLoad(GameObject& object);
template <class T>
T* FindObjectOfType(bool includeInactive = false) { return Engine::Current().FindObjectOfType<T>(includeInactive); }
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

} // namespace engine
