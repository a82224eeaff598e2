#pragma once
#include <initializer_list>
#include <vector>

#include "tasks/ITask.h"

namespace TaskManager::Policies {

// Allows a task to start when none of its members says no; an empty composite always allows.
// Members are asked in the order added and the first "no" ends the asking.
class CompositeRestrictionPolicy : public IRestrictionPolicy {
public:
    CompositeRestrictionPolicy() = default;
    explicit CompositeRestrictionPolicy(std::vector<RestrictionPtr> policies) : _policies(std::move(policies)) {}
    CompositeRestrictionPolicy(std::initializer_list<RestrictionPtr> policies) : _policies(policies) {}

    bool IsEnabled() const override;
    void AddPolicy(RestrictionPtr policy) { _policies.push_back(std::move(policy)); }
    const std::vector<RestrictionPtr>& Policies() const { return _policies; }

private:
    std::vector<RestrictionPtr> _policies;
};

} // namespace TaskManager::Policies
