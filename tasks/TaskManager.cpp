/*
 * Queues tasks and hands them to a fixed set of executors by priority, asking each candidate's
 * restriction policy first. AddTask, Resume, a finished task and a timer lead to Check, which runs
 * Dispatch until no executor is free or no task may start. An executor reports the end of a task
 * to OnComplete, which queues it again, leaves it to its retry policy, or adds its follow-up and
 * raises the completion event. The paused flag stops hand-overs but not queuing.
 */
#include "tasks/TaskManager.h"

#include <utility>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "tasks/DefaultExecutor.h"
#include "tasks/Tasks/SequentialTask.h"

namespace TaskManager {

TaskManager* TaskManager::Instanace = nullptr;

const char* ToString(Result result) {
    switch (result) {
    case Result::Cancelled: return "Cancelled";
    case Result::Failed: return "Failed";
    case Result::Success: return "Success";
    }
    return "Failed";
}

const char* ToString(Priority priority) {
    switch (priority) {
    case Priority::ExtraLow: return "ExtraLow";
    case Priority::Low: return "Low";
    case Priority::Normal: return "Normal";
    case Priority::Hight: return "Hight";
    case Priority::ExtraHight: return "ExtraHight";
    }
    return "Normal";
}

std::string KeyText(const ITask& task) { return task.GetKey().value_or(std::string()); }

TaskManager& TaskManager::GetInstance() {
    if (!Instanace) {
        auto& object = engine::GameObject::Create("TaskManager");
        engine::DontDestroyOnLoad(object);
        TaskManager& manager = object.AddComponent<TaskManager>();
        // Inside a scene build Awake comes later; the manager is needed now.
        manager.StartUp();
    }
    return *Instanace;
}

void TaskManager::Awake() { StartUp(); }

void TaskManager::StartUp() {
    // GetInstance calls StartUp directly and Awake calls it again later; the flag keeps the second
    // call from adding another set of executors.
    if (_started) return;
    _started = true;
    if (Instanace) return; // a second manager stays inert
    Instanace = this;
    DefaultExecutorFabric fabric(gameObject());
    for (int i = 0; i < kExecutorCount; ++i) {
        IExecutor* executor = fabric.Create();
        {
            std::lock_guard lock(_executorsSync);
            _executors.push_back(executor);
        }
        Log::Debug(TAG, "Adding executor {0}", i);
    }
    engine::DontDestroyOnLoad(gameObject());
    Log::Debug(TAG, "Task manager is initialized");
}

void TaskManager::OnDestroy() {
    // Pausing comes first so that a cancelled task put back in the queue at once is cleared below
    // with the rest, and no later Check starts anything.
    Pause();
    StopAllCoroutines();
    {
        std::lock_guard lock(_sync);
        _tasks.clear();
        _holes = 0;
        _waitingKeys.clear();
    }
    {
        std::lock_guard lock(_executorsSync);
        _executors.clear();
    }
    if (Instanace == this) Instanace = nullptr;
}

engine::SubscriptionId TaskManager::SubscribeTaskCompleted(TaskCompletedEvent::Handler handler) {
    return OnTaskCompleted.Subscribe(std::move(handler));
}

bool TaskManager::UnsubscribeTaskCompleted(engine::SubscriptionId id) { return OnTaskCompleted.Unsubscribe(id); }

// False only for a null task. A task whose key already waits is dropped, yet the call still
// returns true.
bool TaskManager::AddTask(TaskPtr task) {
    if (!task) return false;
    if (Enqueue(task)) Check();
    return true;
}

bool TaskManager::Enqueue(const TaskPtr& task) {
    std::optional<std::string> key = task->GetKey();
    Log::Debug(TAG, "Trying to add task with key " + key.value_or(std::string()));
    std::size_t count = 0;
    {
        std::lock_guard lock(_sync);
        // The insert both tests and claims the key in one step under the lock. Tasks without a key
        // are never duplicates. TakeOut frees the key at dispatch, so an equal task may be queued
        // while the first one runs.
        if (key && !_waitingKeys.insert(*key).second) {
            Log::Debug(TAG, "Task with key " + *key + " already exist");
            return false;
        }
        _tasks.push_back(Waiting{task, std::move(key), task->GetRestrictionPolicy()});
        count = _tasks.size() - _holes;
    }
    Log::Debug(TAG, "Active tasks: {0}", count);
    return true;
}

// Needs _sync held by the caller. With priorities 0, 1 (policy says no), 1, 0 it takes index 0,
// passes over the refused index 1, moves to index 2 and skips index 3. Policies are asked under
// the lock, so they must not call back into methods that take _sync.
std::optional<std::size_t> TaskManager::ChooseTask() const {
    std::optional<std::size_t> best;
    // Compared only once something is chosen, so a lone ExtraLow task can still be picked.
    Priority bestPriority = Priority::ExtraLow;
    for (std::size_t i = 0; i < _tasks.size(); ++i) {
        const Waiting& waiting = _tasks[i];
        if (!waiting.task) continue;
        const Priority priority = waiting.task->GetPriority();
        // Strictly greater: among equal priorities the one added first stays chosen.
        if (best && priority <= bestPriority) continue;
        if (waiting.policy && !waiting.policy->IsEnabled()) continue;
        best = i;
        bestPriority = priority;
        if (priority >= Priority::ExtraHight) break; // nothing can be more urgent
    }
    return best;
}

IExecutor* TaskManager::ChooseExecutor() const {
    std::lock_guard lock(_executorsSync);
    for (IExecutor* executor : _executors)
        if (!executor->IsRunning()) return executor;
    return nullptr;
}

void TaskManager::Check() {
    if (_checkDepth > 0) {
        // A completion inside the outer check's hand-over: the outer check chooses again.
        _recheck = true;
        return;
    }
    ++_checkDepth;
    do {
        // Cleared before the pass, not after it, so that a request arriving during Dispatch causes
        // another round.
        _recheck = false;
        Dispatch();
    } while (_recheck);
    --_checkDepth;
}

void TaskManager::Dispatch() {
    Log::Debug(TAG, "Checking tasks state...");
    // Drops the pending timer so that checks do not pile up; a pass that runs out of work starts a
    // new one. A paused pass leaves none, since Resume checks by itself.
    StopCoroutine(kDelayedCheck);
    if (_paused) return;
    while (true) {
        IExecutor* executor = ChooseExecutor();
        if (!executor) break;
        TaskPtr task;
        {
            std::lock_guard lock(_sync);
            const std::optional<std::size_t> index = ChooseTask();
            if (!index) break;
            if (!gameObject().activeInHierarchy()) return;
            Waiting& waiting = _tasks[*index];
            Log::Debug(TAG, "Task " + waiting.key.value_or(std::string()) + " ready to execute on executor " +
                                executor->ToString());
            // The task is copied out first because TakeOut blanks the slot and may shift the list;
            // neither `waiting` nor the index may be used after it.
            task = waiting.task;
            TakeOut(*index);
            Log::Debug(TAG, "Active tasks: {0}", _tasks.size() - _holes);
        }
        // Called with _sync released: a task that ends during the hand-over reaches OnComplete,
        // which may lock it again through Enqueue.
        executor->Execute(std::move(task), [this](const TaskPtr& ended) { OnComplete(ended); });
        if (_paused) return;
    }
    Log::Debug(TAG, "Currently nothing to do");
    ScheduleDelayedCheck();
}

void TaskManager::TakeOut(std::size_t index) {
    Waiting& waiting = _tasks[index];
    if (waiting.key) _waitingKeys.erase(*waiting.key);
    waiting = Waiting{};
    ++_holes;
    // With 128 slots the list is squeezed at 64 holes, with 200 at 100. Below 64 holes it is
    // emptied only when every slot is a hole. Squeezing keeps the order, which decides between
    // equal priorities.
    if (_holes >= 64 && _holes * 2 >= _tasks.size()) {
        std::erase_if(_tasks, [](const Waiting& w) { return !w.task; });
        _holes = 0;
    } else if (_holes == _tasks.size()) {
        _tasks.clear();
        _holes = 0;
    }
}

void TaskManager::ScheduleDelayedCheck() {
    if (!gameObject().activeInHierarchy()) return;
    StartCoroutine(DelayedCheck(), kDelayedCheck);
}

engine::Routine TaskManager::DelayedCheck() {
    co_await engine::WaitForSecondsRealtime(kDelayedCheckSeconds);
    Check();
}

// A cancelled task goes to the back of the queue without a dispatch or an event, so after Pause it
// waits for Resume. A failed one goes to its retry policy first. Anything else ends for good.
void TaskManager::OnComplete(const TaskPtr& task) {
    if (!task) return;
    const Result result = task->GetResult();
    if (result == Result::Cancelled) {
        task->Reset();
        static_cast<void>(Enqueue(task)); // refused only when its key already waits
        return;
    }
    if (result == Result::Failed) {
        if (const RetryPtr retry = task->GetRetryPolicy()) {
            // True means the policy has taken the task over, so neither the follow-up nor the
            // event happens for this run.
            if (retry->Retry(*this, task)) {
                Check();
                return;
            }
        }
    }
    TaskPtr reported = task;
    if (auto* sequential = dynamic_cast<Tasks::SequentialTask*>(task.get())) {
        Log::Debug(TAG, "Task " + KeyText(*task) + " is sequential");
        // The follow-up depends on the result and may be null. Listeners are then given the base
        // task, not the sequential wrapper.
        const TaskPtr next = result == Result::Success ? sequential->OnSuccessTask : sequential->OnFailedTask;
        if (next) AddTask(next);
        reported = sequential->GetBaseTask();
    }
    // Comes before the event, so the queue is served before listeners run; inside an outer check
    // it only asks for another round.
    Check();
    if (!OnTaskCompleted.Empty()) OnTaskCompleted.Raise(static_cast<const void*>(this), TaskCompleteEventArgs{reported});
}

void TaskManager::Pause() {
    if (_paused) return;
    Log::Debug(TAG, "Move to paused state");
    // Set before cancelling: a completion that arrives during Cancel then leaves Dispatch before
    // ChooseExecutor, which would lock the mutex held here a second time.
    _paused = true;
    std::lock_guard lock(_executorsSync);
    for (IExecutor* executor : _executors) executor->Cancel();
}

void TaskManager::Resume() {
    if (!_paused) return;
    Log::Debug(TAG, "Move to resumed state");
    // Must be cleared before Check, or Dispatch would return at once.
    _paused = false;
    Check();
}

std::size_t TaskManager::WaitingCount() const {
    std::lock_guard lock(_sync);
    return _tasks.size() - _holes;
}

std::vector<TaskPtr> TaskManager::WaitingTasks() const {
    std::lock_guard lock(_sync);
    std::vector<TaskPtr> tasks;
    // Reserves for holes too, so the result may have spare capacity but never grows while being
    // filled.
    tasks.reserve(_tasks.size());
    for (const Waiting& waiting : _tasks)
        if (waiting.task) tasks.push_back(waiting.task);
    return tasks;
}

std::vector<IExecutor*> TaskManager::Executors() const {
    std::lock_guard lock(_executorsSync);
    return _executors;
}

} // namespace TaskManager
