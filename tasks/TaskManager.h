#pragma once
// The one background task queue: waiting tasks are handed, most urgent first, to three
// executors whose routines the engine steps once per frame on the main thread.
//
// Lifecycle: the manager lives on its own object ("TaskManager") that survives every scene
// change. GetInstance() makes it on first use, so it exists before anything queues work.
//   Awake      the first live manager becomes the instance, adds its three executors and
//              marks its object to survive scene changes; a second manager stays inert
//   AddTask    queues the task (a waiting task with an equal key refuses it) and dispatches
//   every frame  the executors poll their tasks; a completion dispatches again at once
//   Pause      stops dispatching and cancels the running tasks, which are queued again
//   Resume     dispatches again
//   OnDestroy  pauses, stops its routines and forgets the waiting tasks
// While nothing can start, a delayed check ("DelayedCheck", 5 s of real time) looks again,
// so tasks held back by a restriction (no network, a retry delay) start without any other
// event.
//
// Threads: main thread. The waiting list and the executor list are guarded by locks that
// are never held while a task runs or is handed to an executor.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Component.h"
#include "tasks/IExecutor.h"
#include "tasks/ITaskManager.h"

namespace TaskManager {

class TaskManager : public engine::Component, public ITaskManager {
public:
    static constexpr const char* TAG = "TaskManager";
    static constexpr int kExecutorCount = 3;
    static constexpr float kDelayedCheckSeconds = 5.0f;
    static constexpr const char* kDelayedCheck = "DelayedCheck";

    // The live manager, made (on an object that survives scene changes) when there is none.
    static TaskManager& GetInstance();
    // The live manager, or null when none has been made.
    static TaskManager* TryGetInstance() { return Instanace; }

    // ITaskManager
    engine::SubscriptionId SubscribeTaskCompleted(TaskCompletedEvent::Handler handler) override;
    bool UnsubscribeTaskCompleted(engine::SubscriptionId id) override;
    bool AddTask(TaskPtr task) override;
    void Pause() override;
    void Resume() override;

    // The dispatch step: starts waiting tasks on free executors, most urgent first.
    void Check();

    bool isPaused() const { return _paused; }
    std::size_t WaitingCount() const;
    // The waiting tasks in the order they were added.
    std::vector<TaskPtr> WaitingTasks() const;
    std::vector<IExecutor*> Executors() const;

    // Raised with the manager as sender when a task has ended for good.
    TaskCompletedEvent OnTaskCompleted;

    void Awake() override;
    void OnDestroy() override;

private:
    struct Waiting {
        TaskPtr task;
        std::optional<std::string> key;
        RestrictionPtr policy; // the task's own, kept so the dispatch scan asks it directly
    };

    static TaskManager* Instanace;

    void StartUp();
    // Queues the task under the duplicate rule; true when it was appended.
    [[nodiscard]] bool Enqueue(const TaskPtr& task);
    // The index of the most urgent waiting task allowed to start (the earliest among equals).
    [[nodiscard]] std::optional<std::size_t> ChooseTask() const;
    IExecutor* ChooseExecutor() const;
    void OnComplete(const TaskPtr& task);
    void Dispatch();
    void TakeOut(std::size_t index); // under _sync
    void ScheduleDelayedCheck();
    engine::Routine DelayedCheck();

    bool _started = false;
    bool _paused = false;
    // Waiting tasks in the order added. A dispatched task leaves a hole (null task) that the
    // scans pass over, so that taking one out of a long queue moves nothing; holes are
    // squeezed out once they make up half of the list.
    std::vector<Waiting> _tasks;
    std::size_t _holes = 0;
    std::unordered_set<std::string> _waitingKeys;
    mutable std::mutex _sync;
    std::vector<IExecutor*> _executors; // components on this object, destroyed with it
    mutable std::mutex _executorsSync;
    int _checkDepth = 0; // a check started from inside a check (a completion) runs in the outer one
    bool _recheck = false;
};

} // namespace TaskManager
