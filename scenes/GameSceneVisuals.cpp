// The level's look put on the objects of "GameScene" once it is built.
#include "scenes/GameSceneVisuals.h"

#include <string>
#include <vector>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/render/Renderers.h"
#include "scenes/StageDressing.h"

using engine::GameObject;

namespace scenes {
namespace {
constexpr const char* TAG = "GameSceneVisuals";
} // namespace

void AddGameSceneVisuals() {
    using namespace visuals;
    SetUpLighting();
    engine::Engine& engine = engine::Engine::Current();
    GameObject* light = nullptr;
    // No scene is passed in, so it is taken from the light that SetUpLighting has just provided,
    // inactive ones included; that call has to come first. Without the light the roots stay empty
    // and each search below ends in a log line.
    for (engine::render::Light* l : engine.FindObjectsOfType<engine::render::Light>(true))
        if (l->gameObject().name() == kLightName) light = &l->gameObject();
    engine::Scene* scene = light ? light->scene() : nullptr;
    std::vector<GameObject*> roots;
    if (scene) roots = engine.FindRoots(*scene);
    // Splits the path at the first slash: Templates/Cube gives the root Templates and the rest
    // Cube. A path without a slash is the root's name itself. If several roots share the name, the
    // search goes on until one has the child.
    auto find = [&](const char* path) -> GameObject* {
        const std::string p(path);
        const std::size_t slash = p.find('/');
        const std::string rootName = p.substr(0, slash);
        for (GameObject* root : roots) {
            if (root->name() != rootName) continue;
            if (slash == std::string::npos) return root;
            if (engine::Transform* t = root->transform().Find(p.substr(slash + 1))) return &t->gameObject();
        }
        Log::Debug(TAG, "Can't find '{0}' in the level scene: it stays undressed", p);
        return nullptr;
    };

    if (GameObject* camera = find("Main Camera")) DressCamera(*camera);
    GameObject* track = find("Track");
    BuildTrack(track);
    BuildScenery(track, &BuildStageEffects());
    if (GameObject* cube = find("Templates/Cube")) DressCube(*cube);
    if (GameObject* bomb = find("Templates/Bomb")) DressBomb(*bomb);
    if (GameObject* hull = find("Templates/LowerHull")) DressHull(*hull);
    if (GameObject* hull = find("Templates/UpperHull")) DressHull(*hull);
    // The runner needs the ninja; the holder and the slash may be null when not found.
    if (GameObject* ninja = find("Player/Ninja")) BuildRunner(*ninja, find("Player/Ninja/WeaponHolder"), find("Player/Ninja/Slash"));
}

} // namespace scenes
