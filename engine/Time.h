#pragma once
// The engine's clocks, advanced by Engine::Step once per frame.
// Game time runs under the time scale; unscaled and real time do not.

namespace engine {

// Clock comparisons forgive float drift, so a wait or a step that sums to a time ends on it.
inline constexpr double kTimeEpsilon = 1e-6;

struct TimeState {
    double time = 0.0; // game time, scaled
    double unscaledTime = 0.0;
    double realtimeSinceStartup = 0.0;
    double sceneLoadTime = 0.0; // game time when the active scene was loaded
    float deltaTime = 0.0f; // frame time, scaled
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f; // a long frame runs at most this much game time of fixed steps
    double fixedTime = 0.0;
    long frameCount = 0;
};

// Static view of the current engine's clocks, as the game reads them.
class Time {
public:
    static float time();
    static double timeAsDouble();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float unscaledTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float step);
    static float realtimeSinceStartup();
    static float timeSinceLevelLoad();
    static long frameCount();
};

} // namespace engine
