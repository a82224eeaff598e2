#pragma once
#include "platform/device/Device.h"
#include "tasks/ITask.h"

namespace TaskManager::Policies {

// Allows a task to start once the device clock is strictly past the moment `timeOutSec`
// seconds after the policy was made.
class TimedPolicy : public IRestrictionPolicy {
public:
    explicit TimedPolicy(float timeOutSec);
    bool IsEnabled() const override;
    platform::Device::TimePoint ValidSince() const { return _validSince; }

private:
    platform::Device::TimePoint _validSince;
};

} // namespace TaskManager::Policies
