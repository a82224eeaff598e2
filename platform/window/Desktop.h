#pragma once
// The desktop game in one call: opens the window and its renderer, installs the rumble
// backend when a device offers one, and runs the frame loop until the window closes.
// When no window or GL context can be had it logs why and runs the same loop headless
// (the game still plays, nothing is drawn). Returns the process exit code.
#include "engine/Engine.h"
#include "platform/window/FrameDriver.h"
#include "platform/window/Window.h"

namespace platform::window {

int RunDesktop(engine::Engine& engine, const WindowConfig& config, const FrameOptions& options);

} // namespace platform::window
