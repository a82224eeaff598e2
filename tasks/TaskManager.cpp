#include "tasks/TaskManager.h"

#include "diagnostics/Log.h"
#include "engine/Engine.h"

namespace TaskManager {
namespace {
TaskManager* g_instance = nullptr;
}

TaskManager& TaskManager::GetInstance() {
    if (!g_instance) {
        auto& object = engine::GameObject::Create("TaskManager");
        engine::DontDestroyOnLoad(object);
        g_instance = &object.AddComponent<TaskManager>();
    }
    return *g_instance;
}

void TaskManager::Pause() {
    paused_ = true;
    Log::Debug(TAG, "Pause()");
}

void TaskManager::Resume() {
    paused_ = false;
    Log::Debug(TAG, "Resume()");
}

void TaskManager::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
}

} // namespace TaskManager
