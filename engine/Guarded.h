#pragma once
// Runs a component's callback for the engine: a failing callback is logged and the frame goes on.
#include <exception>
#include <string>

#include "diagnostics/Log.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace engine::detail {

template <class F>
void Guarded(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("Engine", std::string("Can't run ") + what + " of '" + c.gameObject().name() + "': " + e.what(), &e);
    }
}

} // namespace engine::detail
