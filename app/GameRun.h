#pragma once
#include "app/CommandLine.h"

namespace app {
// Runs the game without a display, as fast as the machine allows, at a fixed frame time: from
// its intro through the consent screen or the level list (the scene flow), or straight into
// the level of --level. The autoplay bot plays and taps through the screens; an input script
// leads it. Prints one results line ("level=..." for a level played, "scene=... result=none"
// when the run ended elsewhere); returns the exit code.
int RunHeadless(const CommandLine& cl);
} // namespace app
