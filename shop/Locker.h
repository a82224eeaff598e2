#pragma once
// A guard against double taps on a group of buttons: a click on any of them makes the whole
// group non-interactive for `Timeout` seconds of real time, so the button that takes a claimed
// button's place can't catch the second tap of the same finger.
//
// Lifecycle (main thread):
//   first frame  adds Process as a click handler of every target
//   every frame  unlocks the group once real time reaches `_thr`
//   destroyed    removes its click handlers from the targets still alive
// Real time is unscaled time since start-up: a paused game (time scale 0) unlocks on time.
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Ui.h"

namespace UI {

class Locker : public engine::Cloneable<Locker> {
public:
    float Timeout = 0.5f; // seconds of real time
    std::vector<engine::Ref<engine::ui::Button>> Targets;
    static auto References() { return std::tuple(&Locker::Targets); }

    Locker() = default;
    // A copy guards its own copies of the targets, with no handlers or lock of the original.
    Locker(const Locker& other);

    // Locks the group: every target non-interactive until Timeout seconds from now.
    void Process();
    bool locked() const { return _thr >= 0.0f; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    float _thr = -1.0f; // real time at which to unlock; -1: not locked
    std::vector<std::pair<engine::Ref<engine::ui::Button>, engine::SubscriptionId>> handlers_;
};

} // namespace UI
