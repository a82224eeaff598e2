#pragma once
// The intro scene's one component: plays the logo sequence while the level catalogue syncs
// with the content server and the caches start filling, then leaves for the consent screen
// the first time and for the level list afterwards.
//
// Lifecycle (main thread):
//   Awake   applies the target frame rate, starts the presets sync (a routine of this
//           component, so leaving the intro scene stops it) and StartDelayed(IntroDelay)
//   Start   sends "new_session", asks the caches for every blade's model and icon, and for the
//           covers from 15 levels before the last selected one to the end of the list
//   StartDelayed  0.5 s in: the jingle, the logo and the intro animation; IntroDelay in:
//           "MainScene" (consent passed on to the ads first) or "GDPR", as the only scene
// A scene that is not registered is not opened: the intro stays, with a "Can't" line.
#include "content/SceneNames.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace platform {
class AudioSource;
}

class IntroManager : public engine::Component {
public:
    static constexpr const char* TAG = "IntroManager";
    static constexpr const char* kConsentScene = scenes::kGdprScene;
    static constexpr const char* kMainScene = scenes::kMainScene;
    static constexpr float kLogoDelay = 0.5f; // seconds from start to the logo
    static constexpr int kCoverSize = 225;
    static constexpr int kBladeIconSize = 360;

    engine::Ref<engine::GameObject> Logo; // inactive in the scene until the logo shows
    engine::Ref<engine::GameObject> Intro; // carries the intro's engine::Animation
    float IntroDelay = 4.5f; // seconds from start until the intro scene is left
    engine::Ref<platform::AudioSource> Sound;

    // The presets sync has finished (whatever its outcome).
    bool syncDone() const { return syncDone_; }

    void Awake() override;
    void Start() override;

    engine::Routine StartDelayed(float delay);

    static void PrefetchBlades();
    static void PrefetchCovers();

private:
    engine::Routine SyncPresets();
    static void OpenScene(const char* name);

    bool syncDone_ = false;
};
