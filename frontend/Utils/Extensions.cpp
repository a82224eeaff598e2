#include "frontend/Utils/Extensions.h"

#include "engine/Engine.h"

namespace Utils {

void Extensions::Clear(engine::Transform& target) {
    // Holds its own list of the children, so the loop does not depend on the one inside `target`.
    const std::vector<engine::Transform*> children = target.children();
    for (engine::Transform* child : children) engine::Destroy(child->gameObject());
    target.DetachChildren();
}

} // namespace Utils
