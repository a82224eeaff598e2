#pragma once
// A fixed number of threads taking work from one queue in the order it was posted. Images are
// decoded here rather than on a thread each, so that however many covers a list asks for at
// once, only as many decoders hold memory as the pool has threads.
//
// Stopping or destroying a pool drops the work not yet started and waits for the work
// running; work posted after that never runs. The pool the game decodes images on is made on
// first use and never destroyed: the end of the process stops it with the other services'
// threads (platform::ServiceThreads), before the statics a decode reads go.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TaskManager::Misc {

class WorkerPool {
public:
    static constexpr int kImageThreads = 2;

    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `work` on one of the pool's threads once those before it have started.
    void Post(std::function<void()> work);
    void Stop();
    int Threads() const { return static_cast<int>(threads_.size()); }

    // Where covers, icons and other images are decoded.
    static WorkerPool& Images();

private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::once_flag joined_;
};

} // namespace TaskManager::Misc
