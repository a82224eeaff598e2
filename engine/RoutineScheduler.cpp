/*
 * Steps started coroutines and keeps a record for each one. Start runs a routine to its first
 * wait, and ResumeWaiting later resumes those whose wait is over, in either the ordinary or the
 * end-of-frame pass. Every ending goes through Finish, which destroys the frame but leaves the
 * record in place, so indexes hold while routines start and stop others. Compact then recycles the
 * emptied records and must not run during a pass or a resume.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "diagnostics/Log.h"

namespace engine {
namespace {
constexpr const char* TAG = "Engine";
} // namespace

RoutineScheduler::RoutineScheduler(const TimeState& time) : time_(time) {
    for (int i = 0; i < kStatesMadeAhead; ++i) MakeState();
}

RoutineScheduler::~RoutineScheduler() { FinishAll(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine, std::string name) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    // The root is its own innermost routine until it awaits a nested one, which then takes over
    // this field.
    handle.promise().leaf = handle;
    if (freeStates_.empty()) MakeState();
    std::unique_ptr<RoutineState> state = std::move(freeStates_.back());
    freeStates_.pop_back();
    *state = RoutineState{};
    state->id = nextId_++;
    state->owner = &owner;
    state->name = std::move(name);
    state->root = handle;
    // The record lives on the heap, so this reference survives the move below and growth of the
    // list while the routine runs.
    RoutineState& s = *state;
    routines_.push_back(std::move(state));
    Resume(s);
    return RoutineHandle{s.id};
}

// Both lists have room for every state made, so starting, finishing and compacting routines
// allocate nothing until more run at once than ever before.
void RoutineScheduler::MakeState() {
    ++statesMade_;
    // Doubling keeps reallocations rare: a fifth state with room for four asks for eight places,
    // not five.
    if (statesMade_ > freeStates_.capacity()) freeStates_.reserve(std::max(statesMade_, 2 * freeStates_.capacity()));
    if (statesMade_ > routines_.capacity()) routines_.reserve(std::max(statesMade_, 2 * routines_.capacity()));
    freeStates_.push_back(std::make_unique<RoutineState>());
}

// Resumes the innermost routine, not the root. A nested routine that ends passes control to its
// parent within the same call.
void RoutineScheduler::Resume(RoutineState& s) {
    s.running = true;
    Routine::Handle leaf = s.root.promise().leaf;
    leaf.resume();
    s.running = false;
    if (s.stopped || s.root.done()) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
    if (!s.root) return;
    if (s.running) { // stopped from inside itself: finish once it has suspended
        s.stopped = true;
        return;
    }
    // Only the root's error is looked at, because a nested routine's error is rethrown in its
    // parent.
    if (std::exception_ptr error = s.root.promise().error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error(TAG, "Can't finish routine '" + s.name + "': " + e.what(), &e);
        } catch (...) {
            Log::Error(TAG, "Can't finish routine '" + s.name + "'", nullptr);
        }
    }
    Routine::Handle root = s.root;
    // Cleared before the frame is destroyed: destructors of its locals may stop this routine
    // again, and that call must find nothing left to do.
    s.root = {};
    s.stopped = true;
    root.destroy();
    dirty_ = true;
}

void RoutineScheduler::FinishAll() {
    for (auto& state : routines_) Finish(*state);
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& s : routines_)
        if (s->id == handle.id && s->root) Finish(*s);
}

void RoutineScheduler::StopAll(const Component& owner, std::string_view name) {
    // Walks by index because destroying a frame can run code that starts a routine and reallocates
    // the list.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineState& s = *routines_[i];
        if (s.owner == &owner && s.root && s.name == name) Finish(s);
    }
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineState& s = *routines_[i];
        if (s.owner == &owner && s.root) Finish(s);
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (const auto& s : routines_)
        if (s->id == handle.id) return s->root && !s->stopped;
    return false;
}

bool RoutineScheduler::IsRunning(const Component& owner, std::string_view name) const {
    for (const auto& s : routines_)
        if (s->owner == &owner && s->name == name && s->root && !s->stopped) return true;
    return false;
}

std::size_t RoutineScheduler::runningCount() const {
    std::size_t n = 0;
    for (const auto& s : routines_)
        if (s->root && !s->stopped) ++n;
    return n;
}

bool RoutineScheduler::WaitOver(const WaitState& w, bool endOfFrame) const {
    const long frame = time_.frameCount;
    // A wait begun in frame 10's updates ends in frame 10's end-of-frame pass; one begun during
    // that pass holds until frame 11.
    if (w.kind == WaitKind::EndOfFrame) return endOfFrame && (w.frame < frame || !w.atEndOfFrame);
    if (endOfFrame) return false;
    switch (w.kind) {
    case WaitKind::Seconds:
        // The frame test makes even a zero-second wait last until a later frame.
        return w.frame < frame && time_.time + kTimeEpsilon >= w.until;
    case WaitKind::RealSeconds:
        return w.frame < frame && time_.realtimeSinceStartup + kTimeEpsilon >= w.until;
    case WaitKind::Predicate:
        return w.frame < frame && (!w.predicate || w.predicate());
    case WaitKind::Async:
        return w.frame < frame && (!w.operation || w.operation->isDone());
    default:
        return w.frame < frame;
    }
}

void RoutineScheduler::ResumeWaiting(bool endOfFrame) {
    inEndOfFramePhase_ = endOfFrame;
    // Routines started during the pass have already run to their first wait, so they are left for
    // a later pass.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineState& s = *routines_[i];
        if (!s.root || s.stopped) continue;
        bool over = false;
        try {
            over = WaitOver(s.root.promise().leaf.promise().wait, endOfFrame);
        } catch (const std::exception& e) {
            Log::Error(TAG, "Can't check the wait of routine '" + s.name + "': " + e.what(), &e);
            Finish(s);
            continue;
        }
        if (over) Resume(s);
    }
    inEndOfFramePhase_ = false;
}

void RoutineScheduler::Compact() {
    if (!dirty_) return;
    auto kept = routines_.begin();
    for (auto it = routines_.begin(); it != routines_.end(); ++it) {
        if ((*it)->root) {
            // Swapping keeps live routines in starting order and gathers finished records at the
            // end: A, finished B, C becomes A, C, B.
            if (kept != it) std::swap(*kept, *it);
            ++kept;
        }
    }
    for (auto it = kept; it != routines_.end(); ++it) freeStates_.push_back(std::move(*it));
    routines_.erase(kept, routines_.end());
    dirty_ = false;
}

} // namespace engine
