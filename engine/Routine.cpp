#include "engine/Routine.h"

#include <chrono>
#include <new>
#include <thread>

#include "diagnostics/Log.h"
#include "engine/Engine.h"

namespace engine {
namespace {

// Free lists of frames by size class (64-byte steps up to 4 KiB); larger frames go straight to
// the heap. Per thread, so no locks: a frame freed on another thread joins that thread's list.
// A free frame holds the link to the next one, so giving a frame back never allocates.
class FramePool {
public:
    static constexpr std::size_t kStep = 64;
    static constexpr std::size_t kClasses = 64;

    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool() {
        for (FreeFrame*& list : free_)
            while (FreeFrame* frame = list) {
                list = frame->next;
                ::operator delete(frame);
            }
    }
    void* Take(std::size_t size) {
        const std::size_t c = Class(size);
        if (c >= kClasses) return ::operator new(size);
        FreeFrame* frame = free_[c];
        if (!frame) return ::operator new((c + 1) * kStep);
        free_[c] = frame->next;
        frame->~FreeFrame();
        return frame;
    }
    void Give(void* block, std::size_t size) {
        const std::size_t c = Class(size);
        if (c >= kClasses) {
            ::operator delete(block);
            return;
        }
        free_[c] = new (block) FreeFrame{free_[c]};
    }

private:
    struct FreeFrame {
        FreeFrame* next;
    };
    static std::size_t Class(std::size_t size) { return (size + kStep - 1) / kStep - 1; }
    FreeFrame* free_[kClasses] = {};
};

FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) { return Pool().Take(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { Pool().Give(frame, size); }

namespace detail {

void WaitAwaiter::await_suspend(Routine::Handle h) {
    WaitState& wait = h.promise().wait;
    wait = std::move(state);
    if (Engine* engine = Engine::TryCurrent()) {
        const TimeState& t = engine->time();
        wait.frame = t.frameCount;
        wait.atEndOfFrame = engine->InEndOfFramePhase();
        if (wait.kind == WaitKind::Seconds) wait.until += t.time;
        if (wait.kind == WaitKind::RealSeconds) wait.until += t.realtimeSinceStartup;
    }
}

WaitAwaiter MakeTimedWait(WaitKind kind, float seconds) {
    WaitState s{kind};
    s.until = seconds; // made absolute when the routine suspends
    return {std::move(s)};
}

} // namespace detail

void RunSync(Routine routine) {
    Routine::Handle root = routine.handle();
    if (!root) return;
    root.promise().leaf = root;
    while (!root.done()) {
        Routine::Handle leaf = root.promise().leaf;
        const WaitState& wait = leaf.promise().wait;
        if (wait.kind == WaitKind::Async && wait.operation) {
            while (!wait.operation->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        leaf.resume();
    }
    if (std::exception_ptr error = root.promise().error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error("Routine", std::string("Can't run a routine to its end: ") + e.what(), &e);
        } catch (...) {
            Log::Error("Routine", "Can't run a routine to its end", nullptr);
        }
    }
}

} // namespace engine
