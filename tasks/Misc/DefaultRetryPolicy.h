#pragma once
#include "tasks/ITask.h"

namespace TaskManager::Misc {

// Runs a failed task again up to `retryCount` times, the n-th retry no sooner than
// n * `timeoutSec` seconds after that failure. The count belongs to the policy object: give
// each task its own.
class DefaultRetryPolicy : public IRetryPolicy {
public:
    DefaultRetryPolicy(int retryCount, float timeoutSec) : _retryCount(retryCount), _timeoutSec(timeoutSec) {}

    bool Retry(ITaskManager& manager, const TaskPtr& task) override;
    int Retries() const { return _retries; }

private:
    int _retryCount;
    float _timeoutSec;
    int _retries = 0;
};

} // namespace TaskManager::Misc
