#pragma once
// The background task queue. This first version lives on its object that survives scene
// changes and can be paused and resumed; the queue and its executors come later.
#include "engine/Component.h"

namespace TaskManager {

class TaskManager : public engine::Component {
public:
    static constexpr const char* TAG = "TaskManager";
    // The running manager, created on an object that survives scene changes when missing.
    static TaskManager& GetInstance();

    void Pause();
    void Resume();
    bool isPaused() const { return paused_; }

    void OnDestroy() override;

private:
    bool paused_ = false;
};

} // namespace TaskManager
