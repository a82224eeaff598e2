#pragma once
#include "tasks/ITask.h"

namespace TaskManager::Policies {

// Allows a task to start while the device reaches the internet (carrier data or local network).
class NetworkPolicy : public IRestrictionPolicy {
public:
    bool IsEnabled() const override;
};

} // namespace TaskManager::Policies
