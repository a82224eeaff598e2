/*
 * Runs posted closures on a fixed set of threads that share one queue under one mutex. Serve is
 * the loop of each thread, Post feeds it, and Stop sets a flag that ends the loops and turns later
 * posts away. The image pool registers its Stop with the service threads when it is made.
 */
#include "tasks/Misc/WorkerPool.h"

#include <algorithm>
#include <utility>

#include "platform/ServiceThreads.h"

namespace TaskManager::Misc {

WorkerPool::WorkerPool(int threads) {
    const int count = std::max(1, threads);
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
    // Swapped out under the lock but destroyed after it is released, so a closure's destructor
    // that calls Post cannot deadlock.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    // A thread can be joined only once; a second Stop, such as the destructor's, passes through
    // here.
    std::call_once(joined_, [this] {
        for (std::thread& thread : threads_) thread.join();
    });
}

void WorkerPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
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
            // Tested before the queue is read, so stopping wins over waiting work.
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, so work may itself call Post.
        work();
    }
}

WorkerPool& WorkerPool::Images() {
    static WorkerPool* pool = [] {
        auto* made = new WorkerPool(kImageThreads);
        static platform::ServiceThreads::Entry entry(platform::ServiceThreads::Process(), "image decoding",
                                                     [made] { made->Stop(); });
        return made;
    }();
    return *pool;
}

} // namespace TaskManager::Misc
