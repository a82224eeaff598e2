#pragma once
// Runs one task at a time on the task manager's object.
//   Execute   resets the task and starts its run: the task's routine takes its first step at
//             once, then the run polls IsDone() once per frame, at the end of the frame
//   Cancel    while running, the next poll cancels the task and stops its routine
// Either way the run ends by reporting the task to the completion callback.
// Main thread only; its routines stop when the object is deactivated or destroyed.
#include <string>

#include "engine/Component.h"
#include "tasks/IExecutor.h"

namespace TaskManager {

class DefaultExecutor : public engine::Component, public IExecutor {
public:
    static constexpr const char* TAG = "TaskManager.DefaultExecutor";

    explicit DefaultExecutor(int index = 0) : _index(index) {}

    void Execute(TaskPtr task, OnComplete onComplete) override;
    bool IsRunning() const override { return _running; }
    void Cancel() override;
    std::string ToString() const override;

private:
    engine::Routine Run(TaskPtr task, OnComplete onComplete);

    int _index;
    bool _running = false;
    bool _canceled = false;
};

// Adds new executors to one object.
class DefaultExecutorFabric : public IFabric<IExecutor> {
public:
    explicit DefaultExecutorFabric(engine::GameObject& parent) : _parent(&parent) {}
    IExecutor* Create() override;

private:
    engine::GameObject* _parent;
    int _made = 0;
};

} // namespace TaskManager
