/*
 * Toggles the targets' interactable flag: a click handler clears it and sets a real-time deadline,
 * and Update sets it again once that deadline has passed.
 */
#include "shop/Locker.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace UI {

Locker::Locker(const Locker& other) : Cloneable(other), Timeout(other.Timeout) {}

void Locker::Start() {
    for (const auto& target : Targets) {
        if (!target) continue;
        handlers_.emplace_back(target, target->onClick.Subscribe([this] { Process(); }));
    }
}

void Locker::Process() {
    for (const auto& target : Targets)
        if (target) target->interactable = false;
    // Each further call moves the deadline: with Timeout 0.5, calls at 10.0 and 10.2 unlock at
    // 10.7.
    _thr = engine::Time::realtimeSinceStartup() + Timeout;
}

void Locker::Update() {
    if (_thr < 0.0f || engine::Time::realtimeSinceStartup() < _thr) return;
    _thr = -1.0f;
    for (const auto& target : Targets)
        if (target) target->interactable = true;
}

void Locker::OnDestroy() {
    for (auto& [button, id] : handlers_)
        if (button) button->onClick.Unsubscribe(id);
    handlers_.clear();
}

} // namespace UI
