#include "engine/Routine.h"

#include <chrono>
#include <thread>

#include "diagnostics/Log.h"
#include "engine/Engine.h"

namespace engine {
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
