/*
 * Collects actions under a lock and runs them in posting order with the lock released, so an
 * action may itself call Enqueue without a deadlock.
 */
#include "engine/MainThreadDispatcher.h"

#include <exception>
#include <string>

#include "diagnostics/Log.h"

namespace engine {

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    static MainThreadDispatcher instance;
    return instance;
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    // Calling an empty std::function would throw.
    if (!action) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
}

std::size_t MainThreadDispatcher::RunPending() {
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return 0;
        running_.swap(queue_);
    }
    const std::size_t count = running_.size();
    for (auto& action : running_) {
        // An action that throws a std::exception doesn't stop the rest and still counts in the
        // result.
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error("MainThreadDispatcher", std::string("Can't run a posted action: ") + e.what(), &e);
        }
    }
    // Keeps the capacity, which the next swap hands to queue_.
    running_.clear();
    return count;
}

std::size_t MainThreadDispatcher::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainThreadDispatcher::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

} // namespace engine
