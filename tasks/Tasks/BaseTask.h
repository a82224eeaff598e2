#pragma once
// What every task of the game builds on: priority, result, done flag, one composite
// restriction policy (never absent) and at most one retry policy. Set up in one go:
//   auto task = std::make_shared<DownloadFileTask>(url, path);
//   task->WithPriority(Priority::Normal).WithRestrictionPolicy(std::make_shared<NetworkPolicy>());
// A task may run several times: each run starts with Reset() and a fresh routine from Start(),
// which must end by setting a result (SetResult). The result reads Failed until then.
#include <memory>
#include <optional>
#include <string>

#include "tasks/ITask.h"
#include "tasks/Policies/CompositeRestrictionPolicy.h"

namespace TaskManager::Tasks {

class BaseTask : public ITask {
public:
    BaseTask();

    Priority GetPriority() const override { return _priority; }
    [[nodiscard]] std::optional<std::string> GetKey() const override { return std::nullopt; }
    engine::Routine Start() override;
    Result GetResult() const override { return _result; }
    bool IsDone() const override { return _done; }
    RestrictionPtr GetRestrictionPolicy() const final { return _policy; }
    void AddRestrictionPolicy(RestrictionPtr policy) override;
    RetryPtr GetRetryPolicy() const override { return _retry; }
    void SetRetryPolicy(RetryPtr policy) final { _retry = std::move(policy); }
    void Cancel() override;
    void Reset() override;

    BaseTask& WithRetryPolicy(RetryPtr policy);
    BaseTask& WithRestrictionPolicy(RestrictionPtr policy);
    BaseTask& WithPriority(Priority priority);

protected:
    void SetResult(Result result);

    Priority _priority = Priority::Normal;
    Result _result = Result::Failed;
    bool _done = false;
    std::shared_ptr<Policies::CompositeRestrictionPolicy> _policy;
    RetryPtr _retry;
};

} // namespace TaskManager::Tasks
