#pragma once
#include <functional>
#include <string>

#include "tasks/ITask.h"

namespace TaskManager {

// Runs one task at a time.
class IExecutor {
public:
    using OnComplete = std::function<void(const TaskPtr&)>;

    virtual ~IExecutor() = default;
    // Starts running the task; `onComplete` hears the task once it has ended.
    virtual void Execute(TaskPtr task, OnComplete onComplete) = 0;
    virtual bool IsRunning() const = 0;
    // Asks the running task to stop.
    virtual void Cancel() = 0;
    // How the executor is named in log lines.
    virtual std::string ToString() const = 0;
};

// Makes new instances of T.
template <class T>
class IFabric {
public:
    virtual ~IFabric() = default;
    virtual T* Create() = 0;
};

} // namespace TaskManager
