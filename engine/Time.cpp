/*
 * Serves the clocks from the current engine's TimeState, looked up again on every call. With no
 * current engine the getters read a constant default state (time 0, scale 1, fixed step 0.02) and
 * the setters do nothing.
 */
#include "engine/Time.h"

#include "engine/Engine.h"

namespace engine {
namespace {
const TimeState kStopped{};
const TimeState& State() {
    Engine* e = Engine::TryCurrent();
    return e ? e->time() : kStopped;
}
} // namespace

float Time::time() { return static_cast<float>(State().time); }
double Time::timeAsDouble() { return State().time; }
float Time::deltaTime() { return State().deltaTime; }
float Time::unscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::timeScale() { return State().timeScale; }
// A negative scale is stored as 0, so -1 gives the same result as 0.
void Time::SetTimeScale(float scale) {
    if (Engine* e = Engine::TryCurrent()) e->time().timeScale = scale < 0.0f ? 0.0f : scale;
}
float Time::fixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float step) {
    if (Engine* e = Engine::TryCurrent()) e->time().fixedDeltaTime = step;
}
float Time::realtimeSinceStartup() { return static_cast<float>(State().realtimeSinceStartup); }
// The subtraction is done in doubles and only the difference is narrowed, so a short interval
// keeps its precision late in a long session.
float Time::timeSinceLevelLoad() { return static_cast<float>(State().time - State().sceneLoadTime); }
long Time::frameCount() { return State().frameCount; }

} // namespace engine
