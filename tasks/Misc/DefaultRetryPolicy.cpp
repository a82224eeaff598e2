/*
 * Puts a failed task back in the queue with a delay that grows at each failure, until the retries
 * are used up.
 */
#include "tasks/Misc/DefaultRetryPolicy.h"

#include <memory>

#include "tasks/ITaskManager.h"
#include "tasks/Policies/TimedPolicy.h"

namespace TaskManager::Misc {

bool DefaultRetryPolicy::Retry(ITaskManager& manager, const TaskPtr& task) {
    ++_retries;
    // With a count of 3, the fourth failure makes _retries 4 and is refused.
    if (_retries > _retryCount || !task) return false;
    task->Reset();
    task->AddRestrictionPolicy(std::make_shared<Policies::TimedPolicy>(_timeoutSec * static_cast<float>(_retries)));
    manager.AddTask(task);
    return true;
}

} // namespace TaskManager::Misc
