#include "tasks/Misc/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace TaskManager::Misc {

WorkerPool::WorkerPool(int threads) {
    const int count = std::max(1, threads);
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void WorkerPool::Serve() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

WorkerPool& WorkerPool::Images() {
    // Never destroyed: the threads outlive every static that a decode might touch.
    static WorkerPool* pool = new WorkerPool(kImageThreads);
    return *pool;
}

} // namespace TaskManager::Misc
