#pragma once
// Wraps a task and, once it has ended, has the task manager queue a follow-up: OnSuccessTask
// after a success, OnFailedTask otherwise. The manager then reports the inner task, not the
// wrapper, through its completion event. Chains are built inside out:
//   auto copy = std::make_shared<SequentialTask>(extract); copy->WithOnFailure(download);
//   auto check = std::make_shared<SequentialTask>(validate); check->WithOnFailure(copy);
//
// The wrapper runs the inner task's routine and reads its done flag, result, retry policy and
// key ("SK:" + the inner key). It waits for whatever the inner task waits for (its restriction
// is a member of the wrapper's). It keeps its own priority.
// Cancel() and Reset() reach the inner task too, so a wrapper that was cancelled (the manager
// paused) or retried runs the inner task's work again and reports its new outcome.
#include "tasks/Tasks/BaseTask.h"

namespace TaskManager::Tasks {

class SequentialTask final : public BaseTask {
public:
    explicit SequentialTask(TaskPtr task, TaskPtr onSuccess = nullptr, TaskPtr onFailure = nullptr);

    [[nodiscard]] std::optional<std::string> GetKey() const override;
    engine::Routine Start() override;
    Result GetResult() const override;
    bool IsDone() const override;
    RetryPtr GetRetryPolicy() const override;
    void Cancel() override;
    void Reset() override;

    SequentialTask& WithOnSuccess(TaskPtr task);
    SequentialTask& WithOnFailure(TaskPtr task);
    const TaskPtr& GetBaseTask() const { return baseTask; }

    TaskPtr OnSuccessTask;
    TaskPtr OnFailedTask;

private:
    TaskPtr baseTask;
};

} // namespace TaskManager::Tasks
