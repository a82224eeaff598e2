#pragma once
// What the intro scene starts, until that scene exists: the long-lived services (task queue,
// ads, analytics), the level catalogue's refresh from the content server, and the prefetch of
// blade models, blade icons and covers into the caches. Runs before the level opens, stepping
// the engine at `dt` until the refresh and the queued downloads are done or `limitSeconds` of
// real time pass, so a first start fills the caches and a later one revalidates.
namespace engine {
class Engine;
}

namespace app {

struct StartupReport {
    long frames = 0;
    bool finished = false; // everything queued was done within the limit
};

StartupReport RunStartup(engine::Engine& engine, float dt, double limitSeconds);

} // namespace app
