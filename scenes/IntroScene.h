#pragma once
// Builds the intro scene, the application's first: the logo that lights up with a jingle half
// a second in, under the intro controller that starts the catalogue refresh and the caches and
// then opens the consent screen or the level list.
#include "content/SceneNames.h"

namespace engine {
class Scene;
}

namespace scenes {

constexpr const char* kLogoName = "Logo";

// How long the intro shows; a run that goes straight into a level holds it instead, until the
// start-up work is done (negative: hold).
struct IntroOptions {
    float delaySeconds = 4.5f;
    // Held for a run that goes straight into a level: silent (its jingle would still ring into
    // the level and sway what the level hears) and out of the level's trace.
    bool held = false;
};

void BuildIntroScene(engine::Scene& scene, const IntroOptions& options);
void RegisterIntroScene(IntroOptions options = {});

} // namespace scenes
