#pragma once
// Work done off the main thread (decoding an image or a song, parsing a model package) that a
// task routine waits for with engine::WaitForAsync. Run gives the work a detached thread of its
// own, which the end of the process waits for (platform::ServiceThreads); RunOn queues it on a
// pool, which the end of the process stops. Either way a task that is stopped drops its job
// without waiting: a running job finishes on its own, and a queued one that nobody holds is
// skipped.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "engine/Routine.h"
#include "platform/ServiceThreads.h"
#include "tasks/Misc/WorkerPool.h"

namespace TaskManager::Misc {

template <class R>
class BackgroundJob : public engine::AsyncOperation {
public:
    static std::shared_ptr<BackgroundJob> Run(std::function<R()> work) {
        auto job = std::make_shared<BackgroundJob>();
        // Counted from here, so that an exit can't miss a job whose thread has yet to run.
        auto working = std::make_shared<platform::ServiceThreads::Work>(platform::ServiceThreads::Process());
        std::thread([job, work = std::move(work), working = std::move(working)]() mutable {
            job->Finish(work);
            // What the work held goes before the exit stops waiting for it.
            work = nullptr;
            job.reset();
            working.reset();
        }).detach();
        return job;
    }

    static std::shared_ptr<BackgroundJob> RunOn(WorkerPool& pool, std::function<R()> work) {
        auto job = std::make_shared<BackgroundJob>();
        pool.Post([weak = std::weak_ptr<BackgroundJob>(job), work = std::move(work)] {
            if (const std::shared_ptr<BackgroundJob> waited = weak.lock()) waited->Finish(work);
        });
        return job;
    }

    bool isDone() const override { return done_.load(std::memory_order_acquire); }
    // Valid once done.
    R TakeResult() {
        std::lock_guard lock(mutex_);
        return std::move(result_);
    }
    std::string Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void Finish(const std::function<R()>& work) {
        R result{};
        std::string error;
        try {
            result = work();
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown failure";
        }
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(result);
            error_ = std::move(error);
        }
        done_.store(true, std::memory_order_release);
    }

    mutable std::mutex mutex_;
    R result_{};
    std::string error_;
    std::atomic<bool> done_{false};
};

} // namespace TaskManager::Misc
