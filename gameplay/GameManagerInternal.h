#pragma once
// What the GameManager*.cpp files share and nobody outside them needs.
#include "engine/GameObject.h"

namespace gamemanager {

template <class T>
bool Showing(const engine::Ref<T>& ref) {
    return ref && ref->activeSelf();
}

} // namespace gamemanager
