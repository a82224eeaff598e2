#pragma once
// A thread-safe queue of actions that the engine runs on the main thread at the start of the
// next frame. The queue is swapped out before it runs, so an action posted while the queue
// runs waits for the frame after.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadDispatcher {
public:
    static MainThreadDispatcher& Instance();

    // Any thread.
    void Enqueue(std::function<void()> action);
    // Main thread, once per frame; returns how many actions ran.
    std::size_t RunPending();
    std::size_t PendingCount() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

} // namespace engine
