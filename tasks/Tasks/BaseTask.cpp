/*
 * Keeps the common task state and lets one task stand in for another. In the base, SetResult
 * stores the outcome and raises the done flag together, while Reset takes both back for another
 * run. The wrapper passes start, result, done flag and retry policy through to its inner task, so
 * its own copies of those count only when the inner task is null.
 */
#include "tasks/Tasks/BaseTask.h"

#include "tasks/Tasks/SequentialTask.h"

namespace TaskManager::Tasks {

// AddRestrictionPolicy dereferences the composite without a check, so it has to exist from
// construction on.
BaseTask::BaseTask() : _policy(std::make_shared<Policies::CompositeRestrictionPolicy>()) {}

// A task that does not override this ends as failed as soon as its routine runs, instead of
// staying unfinished.
engine::Routine BaseTask::Start() {
    SetResult(Result::Failed);
    co_return;
}

void BaseTask::AddRestrictionPolicy(RestrictionPtr policy) { _policy->AddPolicy(std::move(policy)); }

void BaseTask::Cancel() {
    _result = Result::Cancelled;
    _done = true;
}

void BaseTask::Reset() {
    _done = false;
    _result = Result::Failed;
}

BaseTask& BaseTask::WithRetryPolicy(RetryPtr policy) {
    _retry = std::move(policy);
    return *this;
}

BaseTask& BaseTask::WithRestrictionPolicy(RestrictionPtr policy) {
    AddRestrictionPolicy(std::move(policy));
    return *this;
}

BaseTask& BaseTask::WithPriority(Priority priority) {
    _priority = priority;
    return *this;
}

void BaseTask::SetResult(Result result) {
    _result = result;
    _done = true;
}

SequentialTask::SequentialTask(TaskPtr task, TaskPtr onSuccess, TaskPtr onFailure)
    : OnSuccessTask(std::move(onSuccess)), OnFailedTask(std::move(onFailure)), baseTask(std::move(task)) {
    if (baseTask) {
        if (RestrictionPtr inner = baseTask->GetRestrictionPolicy()) _policy->AddPolicy(std::move(inner));
    }
}

std::optional<std::string> SequentialTask::GetKey() const {
    // A keyless inner task keeps the wrapper keyless: "SK:" alone would make every such
    // wrapper a duplicate of the others.
    if (!baseTask) return std::nullopt;
    std::optional<std::string> inner = baseTask->GetKey();
    if (!inner) return std::nullopt;
    return "SK:" + *inner;
}

// Without an inner task the base routine ends the run as failed. IsDone already reads true in that
// case, even before a start.
engine::Routine SequentialTask::Start() { return baseTask ? baseTask->Start() : BaseTask::Start(); }

Result SequentialTask::GetResult() const { return baseTask ? baseTask->GetResult() : Result::Failed; }

bool SequentialTask::IsDone() const { return baseTask ? baseTask->IsDone() : true; }

RetryPtr SequentialTask::GetRetryPolicy() const { return baseTask ? baseTask->GetRetryPolicy() : _retry; }

void SequentialTask::Cancel() {
    // Updates the wrapper's own fields, which GetResult and IsDone do not read while there is an
    // inner task. The call after it is what makes the cancellation visible.
    BaseTask::Cancel();
    if (baseTask) baseTask->Cancel();
}

void SequentialTask::Reset() {
    BaseTask::Reset();
    if (baseTask) baseTask->Reset();
}

SequentialTask& SequentialTask::WithOnSuccess(TaskPtr task) {
    OnSuccessTask = std::move(task);
    return *this;
}

SequentialTask& SequentialTask::WithOnFailure(TaskPtr task) {
    OnFailedTask = std::move(task);
    return *this;
}

} // namespace TaskManager::Tasks
