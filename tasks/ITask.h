#pragma once
// The contract of every background task. A task is owned through TaskPtr: the queue, the
// executor running it and the screens waiting for it share it, and compare it by object.
#include <memory>
#include <optional>
#include <string>

#include "engine/Routine.h"
#include "tasks/Priority.h"

namespace TaskManager {

class ITask;
class ITaskManager;
using TaskPtr = std::shared_ptr<ITask>;

// Whether a waiting task may start now. Asked at every dispatch check for every waiting
// task: cheap and free of side effects. Main thread only.
class IRestrictionPolicy {
public:
    virtual ~IRestrictionPolicy() = default;
    virtual bool IsEnabled() const = 0;
};
using RestrictionPtr = std::shared_ptr<IRestrictionPolicy>;

// Asked when a task has failed: true when the policy has queued it again.
class IRetryPolicy {
public:
    virtual ~IRetryPolicy() = default;
    virtual bool Retry(ITaskManager& manager, const TaskPtr& task) = 0;
};
using RetryPtr = std::shared_ptr<IRetryPolicy>;

class ITask {
public:
    virtual ~ITask() = default;

    virtual Priority GetPriority() const = 0;
    // The identity of the task in the queue: two waiting tasks with equal keys are
    // duplicates; a task without a key never is.
    [[nodiscard]] virtual std::optional<std::string> GetKey() const = 0;
    // The task's work, as a routine the executor starts and the engine steps once per frame.
    // It must end by setting a result. The routine may refer to the task: the executor keeps
    // the task alive while its routine lives.
    virtual engine::Routine Start() = 0;
    virtual Result GetResult() const = 0;
    virtual bool IsDone() const = 0;
    virtual RestrictionPtr GetRestrictionPolicy() const = 0;
    virtual void AddRestrictionPolicy(RestrictionPtr policy) = 0;
    virtual RetryPtr GetRetryPolicy() const = 0;
    virtual void SetRetryPolicy(RetryPtr policy) = 0;
    virtual void Cancel() = 0;
    // Makes the task ready to run again.
    virtual void Reset() = 0;
};

// The key as it appears in log lines: the key, or nothing at all.
std::string KeyText(const ITask& task);

} // namespace TaskManager
