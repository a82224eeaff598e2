#pragma once
// Work done off the main thread (decoding an image or a song, parsing a model package) that a
// task routine waits for with engine::WaitForAsync. The thread is detached: a task that is
// stopped drops its job without waiting, and the job finishes on its own; the end of the
// process waits for it (platform::ServiceThreads).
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

namespace TaskManager::Misc {

template <class R>
class BackgroundJob : public engine::AsyncOperation {
public:
    static std::shared_ptr<BackgroundJob> Run(std::function<R()> work) {
        auto job = std::make_shared<BackgroundJob>();
        // Counted from here, so that an exit can't miss a job whose thread has yet to run.
        auto working = std::make_shared<platform::ServiceThreads::Work>(platform::ServiceThreads::Process());
        std::thread([job, work = std::move(work), working = std::move(working)]() mutable {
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
                std::lock_guard lock(job->mutex_);
                job->result_ = std::move(result);
                job->error_ = std::move(error);
            }
            job->done_.store(true, std::memory_order_release);
            // What the work held goes before the exit stops waiting for it.
            work = nullptr;
            job.reset();
            working.reset();
        }).detach();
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
    mutable std::mutex mutex_;
    R result_{};
    std::string error_;
    std::atomic<bool> done_{false};
};

} // namespace TaskManager::Misc
