#pragma once
#include <functional>

#include "engine/Event.h"
#include "tasks/ITask.h"

namespace TaskManager {

// What the completion event tells: the task that ended for good.
struct TaskCompleteEventArgs {
    TaskPtr Task;
};

using TaskCompletedEvent = engine::EventHandler<TaskCompleteEventArgs>;

class ITaskManager {
public:
    virtual ~ITaskManager() = default;

    virtual engine::SubscriptionId SubscribeTaskCompleted(TaskCompletedEvent::Handler handler) = 0;
    virtual bool UnsubscribeTaskCompleted(engine::SubscriptionId id) = 0;
    // Queues the task; false only for a missing task.
    virtual bool AddTask(TaskPtr task) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

} // namespace TaskManager
