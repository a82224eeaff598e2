#pragma once
namespace app {
// A tiny scene that exercises the engine end to end (objects, routines, messages, the
// preference store) and reports whether it behaved. Returns the process exit code.
int RunSmokeScene(float dt);
} // namespace app
