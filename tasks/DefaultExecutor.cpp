#include "tasks/DefaultExecutor.h"

#include <cmath>
#include <utility>

#include "diagnostics/Log.h"
#include "engine/GameObject.h"
#include "engine/Engine.h"

namespace TaskManager {
namespace {

double RealTime() {
    const engine::Engine* engine = engine::Engine::TryCurrent();
    return engine ? engine->time().realtimeSinceStartup : 0.0;
}

// The task's own routine, nested so that its frame keeps the task alive as long as it runs.
engine::Routine Hold(TaskPtr task, engine::Routine work) {
    (void)task;
    co_await std::move(work);
}

} // namespace

void DefaultExecutor::Execute(TaskPtr task, OnComplete onComplete) {
    if (!task || !gameObject().activeInHierarchy()) return;
    _canceled = false;
    task->Reset();
    StartCoroutine(Run(std::move(task), std::move(onComplete)), "Run");
}

void DefaultExecutor::Cancel() {
    if (_running) _canceled = true;
}

std::string DefaultExecutor::ToString() const { return std::string("DefaultExecutor#") + std::to_string(_index); }

engine::Routine DefaultExecutor::Run(TaskPtr task, OnComplete onComplete) {
    _running = true;
    const std::string key = KeyText(*task);
    Log::Debug(TAG, "Starting task: " + key);
    const double startedAt = RealTime();
    const engine::RoutineHandle work = StartCoroutine(Hold(task, task->Start()), "Task");
    while (!task->IsDone()) {
        // Polled at the end of the frame, after the task's own routine has stepped, so that a
        // task ending in a frame is reported, and the next one started, in that same frame.
        co_await engine::EndOfFrame();
        if (_canceled) {
            _canceled = false;
            task->Cancel();
            StopCoroutine(work);
            break;
        }
    }
    const auto elapsedMs = static_cast<long long>(std::llround((RealTime() - startedAt) * 1000.0));
    Log::Debug(TAG, "Task {0} executed in {1}ms with result: {2}", key, elapsedMs, ::TaskManager::ToString(task->GetResult()));
    _running = false;
    if (onComplete) onComplete(task);
}

IExecutor* DefaultExecutorFabric::Create() {
    return &_parent->AddComponent<DefaultExecutor>(_made++);
}

} // namespace TaskManager
