#pragma once
#include "app/CommandLine.h"

namespace app {
// Plays a level without a display, as fast as the machine allows, at a fixed frame time:
// with the autoplay bot or a replayed input file. Prints one results line; returns the exit code.
int RunHeadlessLevel(const CommandLine& cl);
} // namespace app
