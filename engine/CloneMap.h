#pragma once
// Original-to-copy lookup handed to RemapReferences while an object is copied from a template.
// Built on the main thread by Instantiate and dropped when the copy is complete.
#include <array>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"

namespace engine {

class GameObject;
class Component;
class Transform;

class CloneMap {
public:
    GameObject* Find(const GameObject* original) const;
    Component* Find(const Component* original) const;
    Transform* Find(const Transform* original) const;
    // Re-points a reference into the copy when it pointed inside the template; a reference to
    // something outside the template is kept.
    template <class T>
    void operator()(Ref<T>& ref) const {
        T* target = ref.Get();
        if (!target) return;
        if constexpr (std::is_base_of_v<Component, T>) {
            if (Component* c = Find(static_cast<const Component*>(target))) ref = Ref<T>(static_cast<T*>(c));
        } else if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
            if (T* copy = Find(target)) ref = Ref<T>(copy);
        }
    }
    template <class T>
    void operator()(std::vector<Ref<T>>& refs) const {
        for (Ref<T>& ref : refs) (*this)(ref);
    }
    template <class T, std::size_t N>
    void operator()(std::array<Ref<T>, N>& refs) const {
        for (Ref<T>& ref : refs) (*this)(ref);
    }
    void Add(const GameObject* original, GameObject* copy);
    void Add(const Component* original, Component* copy) { components_[original] = copy; }

    // True when the `size` bytes of a copied component still hold the address of an object of
    // the template: a reference its class forgot to list (one kept in a std::vector escapes it).
    [[nodiscard]] bool PointsIntoTemplate(const void* component, std::size_t size) const;

private:
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
    std::unordered_map<const Transform*, Transform*> transforms_;
};

} // namespace engine
