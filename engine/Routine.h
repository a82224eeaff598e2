#pragma once
// Resumable routines on C++20 coroutines, stepped by the engine's frame loop.
//
//   engine::Routine Blink(Renderer& r) {
//       while (true) { r.Toggle(); co_await engine::WaitForSeconds(0.5f); }
//   }
//   component.StartCoroutine(Blink(renderer), "Blink");
//
// A started routine runs at once up to its first wait. Waits: NextFrame (resumes in the next
// frame, after the updates), EndOfFrame (after the late updates of this frame),
// WaitForSeconds (game time, frozen while the time scale is 0), WaitForSecondsRealtime,
// WaitUntil / WaitWhile (a predicate checked once per frame), WaitForAsync (an asynchronous
// operation's done flag) and `co_await OtherRoutine()` (runs the nested routine to its end).
//
// Never build a lambda with captures or a std::function inside an awaited expression (a
// predicate of WaitUntil, the callback of a nested routine): GCC 12 destroys such temporaries
// once too often, a use-after-free that the address sanitizer reports. Name it first:
//   const auto parsed = [job] { return job->done; };
//   co_await engine::WaitUntil(parsed);
#include <atomic>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// Anything with a done flag that a routine can wait for (a web request, a scene load).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

// An operation that something else completes, from any thread.
class ManualAsyncOperation : public AsyncOperation {
public:
    bool isDone() const override { return done_.load(std::memory_order_acquire); }
    void Complete() { done_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> done_{false};
};

enum class WaitKind {
    None,
    NextFrame,
    EndOfFrame,
    Seconds,
    RealSeconds,
    Predicate,
    Async
};

struct WaitState {
    WaitKind kind = WaitKind::None;
    long frame = 0; // frame in which the wait began
    bool atEndOfFrame = false; // began while the end-of-frame waits were being resumed
    double until = 0.0; // game or real time at which a timed wait ends
    std::function<bool()> predicate; // true when the wait is over
    std::shared_ptr<const AsyncOperation> operation;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        promise_type* parent = nullptr;
        promise_type* root = this;
        std::coroutine_handle<promise_type> leaf; // innermost running routine (root only)
        std::exception_ptr error;

        // Routine frames come from a recycling pool: starting a routine in steady play (a
        // hide timer per catch, the spawn window per track step) allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                promise_type& p = h.promise();
                if (p.parent) {
                    p.root->leaf = std::coroutine_handle<promise_type>::from_promise(*p.parent);
                    return std::coroutine_handle<promise_type>::from_promise(*p.parent);
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        // A failure inside a nested routine surfaces in its parent at the co_await.
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it as a nested routine, to its end.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        promise_type& child = handle_.promise();
        child.parent = &parent.promise();
        child.root = parent.promise().root;
        child.root->leaf = handle_;
        return handle_;
    }
    void await_resume() const {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

private:
    void Destroy() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

// Runs a routine to its end at once on the calling thread: asynchronous operations are
// waited for by polling, nested routines run the same way, every other wait is passed over.
void RunSync(Routine routine);

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
WaitAwaiter MakeTimedWait(WaitKind kind, float seconds);
} // namespace detail

inline detail::WaitAwaiter NextFrame() { return {WaitState{WaitKind::NextFrame}}; }
inline detail::WaitAwaiter EndOfFrame() { return {WaitState{WaitKind::EndOfFrame}}; }
inline detail::WaitAwaiter WaitForSeconds(float seconds) { return detail::MakeTimedWait(WaitKind::Seconds, seconds); }
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return detail::MakeTimedWait(WaitKind::RealSeconds, seconds);
}
inline detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    WaitState s{WaitKind::Predicate};
    s.predicate = std::move(predicate);
    return {std::move(s)};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}
inline detail::WaitAwaiter WaitForAsync(std::shared_ptr<const AsyncOperation> operation) {
    WaitState s{WaitKind::Async};
    s.operation = std::move(operation);
    return {std::move(s)};
}

} // namespace engine
