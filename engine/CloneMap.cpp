#include "engine/CloneMap.h"

#include <cstdint>
#include <cstring>

#include "engine/GameObject.h"

namespace engine {

GameObject* CloneMap::Find(const GameObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? nullptr : it->second;
}

Component* CloneMap::Find(const Component* original) const {
    auto it = components_.find(original);
    return it == components_.end() ? nullptr : it->second;
}

Transform* CloneMap::Find(const Transform* original) const {
    auto it = transforms_.find(original);
    return it == transforms_.end() ? nullptr : it->second;
}

// A transform is part of its object, so it is copied and found with it.
void CloneMap::Add(const GameObject* original, GameObject* copy) {
    objects_[original] = copy;
    transforms_[&original->transform()] = &copy->transform();
}

bool CloneMap::PointsIntoTemplate(const void* component, std::size_t size) const {
    // A Ref keeps its target's address as a plain pointer, aligned like one.
    const auto* bytes = static_cast<const unsigned char*>(component);
    for (std::size_t at = 0; at + sizeof(void*) <= size; at += alignof(void*)) {
        std::uintptr_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        const void* address = reinterpret_cast<const void*>(word);
        if (components_.contains(static_cast<const Component*>(address)) ||
            objects_.contains(static_cast<const GameObject*>(address)) ||
            transforms_.contains(static_cast<const Transform*>(address)))
            return true;
    }
    return false;
}

} // namespace engine
