#pragma once
#include "app/CommandLine.h"

namespace app {
// The game in its window: drawn, heard and played with the mouse or touch (or by the bot with
// --autoplay). Without a display it runs the same loop unseen. Returns the exit code.
int RunWindowed(const CommandLine& cl);
} // namespace app
