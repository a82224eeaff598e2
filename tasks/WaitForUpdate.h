#pragma once
#include "engine/Routine.h"

namespace TaskManager {

// A wait that is over as soon as it is looked at: a routine that awaits it resumes on the
// next frame.
struct WaitForUpdate : engine::detail::WaitAwaiter {
    WaitForUpdate() : engine::detail::WaitAwaiter{engine::WaitState{engine::WaitKind::NextFrame}} {}
};

} // namespace TaskManager
