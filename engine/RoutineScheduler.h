#pragma once
// The routines running on components, and when each one resumes. The engine owns one and
// drives it from its frame: ResumeWaiting(false) after Update, ResumeWaiting(true) after
// LateUpdate, Compact once the destroyed objects are reaped. Main thread only.
//
// Start runs a routine at once up to its first wait. A routine stopped, finished or failed
// has its frame destroyed at once (or, when stopped from inside itself, as soon as it
// suspends); its state goes back to a free list at the next Compact, so steady play
// allocates nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace engine {

class RoutineScheduler {
public:
    // Waits on game and real time are read from `time`, which must outlive the scheduler.
    explicit RoutineScheduler(const TimeState& time);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The caller checks that the owner may run routines; an empty routine gives none.
    RoutineHandle Start(Component& owner, Routine routine, std::string name);
    void Stop(RoutineHandle handle);
    void StopAll(const Component& owner, std::string_view name);
    void StopAll(const Component& owner);
    // Stops the owner's routines whose name passes `test` (a callable taking std::string_view).
    template <class NameTest>
    void StopAllNamed(const Component& owner, NameTest&& test);
    // Stops every routine, the owners' and all.
    void FinishAll();

    [[nodiscard]] bool IsRunning(RoutineHandle handle) const;
    [[nodiscard]] bool IsRunning(const Component& owner, std::string_view name) const;
    std::size_t runningCount() const;
    bool inEndOfFramePhase() const { return inEndOfFramePhase_; }

    // Resumes, in the order they started, the routines whose wait is over: the end-of-frame
    // waits when `endOfFrame`, every other wait when not.
    void ResumeWaiting(bool endOfFrame);
    // Takes the finished routines off the list, their states kept for the next ones.
    void Compact();

private:
    struct RoutineState {
        std::uint64_t id = 0;
        const Component* owner = nullptr;
        std::string name;
        Routine::Handle root;
        bool stopped = false;
        bool running = false;
    };

    bool WaitOver(const WaitState& wait, bool endOfFrame) const;
    void Resume(RoutineState& state);
    void Finish(RoutineState& state);
    void MakeState();

    const TimeState& time_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<RoutineState>> freeStates_; // reused, not reallocated
    // Made with the scheduler, so that the first routines of play find a state without allocating.
    static constexpr int kStatesMadeAhead = 16;
    std::size_t statesMade_ = 0;
    std::uint64_t nextId_ = 1;
    bool dirty_ = false; // a routine finished since the last Compact
    bool inEndOfFramePhase_ = false;
};

template <class NameTest>
void RoutineScheduler::StopAllNamed(const Component& owner, NameTest&& test) {
    for (const auto& state : routines_)
        if (state->owner == &owner && state->root && test(std::string_view(state->name))) Finish(*state);
}

} // namespace engine
